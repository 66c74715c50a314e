// The owners release by hand: allowed here.
inline void Close(HANDLE h) { CloseHandle(h); }
