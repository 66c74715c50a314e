// Tests use the bare API on purpose.
void Cleanup(HANDLE h) { CloseHandle(h); }
