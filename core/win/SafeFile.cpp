#include "core/win/SafeFile.h"

#include <vector>

#include "core/win/FindFile.h"
#include "core/win/Module.h"

namespace zel {
namespace {

THandleFactsProbe& Probe() {
  static THandleFactsProbe probe;
  return probe;
}

std::wstring Trimmed(const std::wstring& path) {
  std::wstring p = path;
  while (p.size() > 3 && p.back() == L'\\') p.pop_back();
  return p;
}

std::wstring Upper(std::wstring s) {
  if (!s.empty()) CharUpperBuffW(&s[0], static_cast<DWORD>(s.size()));
  return s;
}

// Doubled separators (past a network path's leading pair) name the same file.
std::wstring Collapsed(const std::wstring& path) {
  std::wstring out;
  for (size_t i = 0; i < path.size(); ++i)
    if (!(i > 1 && path[i] == L'\\' && out.back() == L'\\')) out += path[i];
  return out;
}

// The long form of an existing folder's path (a short 8.3 name as the temporary folder may
// give it would never match a final path).
std::wstring LongPath(const std::wstring& path) {
  wchar_t buf[MAX_PATH * 2];
  DWORD n = GetLongPathNameW(path.c_str(), buf, MAX_PATH * 2);
  return n == 0 || n >= MAX_PATH * 2 ? path : std::wstring(buf, n);
}

// The part of path below root ("a\b"); false when path is not strictly below root or climbs.
bool RelativeBelow(const std::wstring& root, const std::wstring& path, std::wstring& rel) {
  std::wstring r = Trimmed(Collapsed(root)), p = Trimmed(Collapsed(path));
  if (r.empty() || p.size() <= r.size() + 1 || p[r.size()] != L'\\' ||
      Upper(p.substr(0, r.size())) != Upper(r))
    return false;
  rel = p.substr(r.size() + 1);
  size_t start = 0;
  for (;;) {
    size_t end = rel.find(L'\\', start);
    std::wstring part = rel.substr(start, end == std::wstring::npos ? end : end - start);
    if (part.empty() || part == L"." || part == L".." || part.find(L'/') != std::wstring::npos)
      return false;
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}

bool Refuse(std::wstring* why, const std::wstring& text) {
  if (why) *why = text;
  return false;
}

THandle OpenNoFollow(const std::wstring& path, DWORD access, DWORD share, DWORD disposition) {
  return THandle(CreateFileW(path.c_str(), access, share, nullptr, disposition,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Before Vista: every folder from root down to the parent of path is a real folder, on root's
// volume as the handle is.
bool PathHoldsNoLink(const std::wstring& root, const std::wstring& rel, DWORD volume) {
  std::wstring at = Trimmed(root);
  size_t start = 0;
  for (;;) {
    THandle h = OpenNoFollow(at, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             OPEN_EXISTING);
    THandleFacts f;
    if (!h.IsValid() || !ReadHandleFacts(h.Get(), at, f) || IsReparse(at, f) ||
        !(f.Attributes & FILE_ATTRIBUTE_DIRECTORY) || f.Volume != volume)
      return false;
    size_t end = rel.find(L'\\', start);
    if (end == std::wstring::npos) return true;
    at += L"\\" + rel.substr(start, end - start);
    start = end + 1;
  }
}

bool CheckHandle(const std::wstring& root, const std::wstring& path, HANDLE h, TCheckedKind kind,
                 std::wstring* why) {
  std::wstring rel;
  if (!RelativeBelow(root, path, rel)) return Refuse(why, L"not below " + root + L": " + path);
  THandleFacts f;
  if (!ReadHandleFacts(h, path, f)) return Refuse(why, L"cannot be read: " + path);
  if (IsReparse(path, f)) return Refuse(why, L"a link: " + path);
  bool folder = (f.Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (folder != (kind == TCheckedKind::Folder))
    return Refuse(why, std::wstring(folder ? L"a folder: " : L"not a folder: ") + path);
  if (!folder && f.Links != 1) return Refuse(why, L"a file with more than one name: " + path);
  THandle r = OpenNoFollow(Trimmed(root), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  THandleFacts rf;
  if (!r.IsValid() || !ReadHandleFacts(r.Get(), Trimmed(root), rf))
    return Refuse(why, L"cannot be read: " + root);
  if (!f.FinalPath.empty() || !rf.FinalPath.empty()) {
    // The root itself, or a folder above it, may be a link too.
    if (Upper(Trimmed(rf.FinalPath)) != Upper(Trimmed(LongPath(Trimmed(Collapsed(root))))))
      return Refuse(why, L"leads elsewhere: " + root + L" is " + rf.FinalPath);
    if (Upper(Trimmed(rf.FinalPath) + L"\\" + rel) != Upper(f.FinalPath))
      return Refuse(why, L"leads elsewhere: " + path + L" is " + f.FinalPath);
  } else if (!PathHoldsNoLink(root, rel, f.Volume)) {
    return Refuse(why, L"a link on the way to " + path);
  }
  return true;
}

}  // namespace

void SetHandleFactsProbe(THandleFactsProbe probe) { Probe() = std::move(probe); }

std::wstring FinalPathOfHandle(HANDLE handle) {
  using TGetFinal = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
  // Bound by name: XP lacks it.
  static const auto getFinal = KernelEntry<TGetFinal>("GetFinalPathNameByHandleW");
  if (getFinal == nullptr) return L"";
  std::vector<wchar_t> buf(MAX_PATH + 8);
  DWORD n = getFinal(handle, buf.data(), static_cast<DWORD>(buf.size()), 0);
  if (n >= buf.size()) {
    buf.resize(n + 1);
    n = getFinal(handle, buf.data(), static_cast<DWORD>(buf.size()), 0);
  }
  if (n == 0 || n >= buf.size()) return L"";
  std::wstring p(buf.data(), n);
  if (p.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + p.substr(8);
  if (p.compare(0, 4, L"\\\\?\\") == 0) return p.substr(4);
  return p;
}

bool ReadHandleFacts(HANDLE handle, const std::wstring& path, THandleFacts& facts) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return false;
  facts.Attributes = info.dwFileAttributes;
  facts.Links = info.nNumberOfLinks;
  facts.Volume = info.dwVolumeSerialNumber;
  facts.FileId = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  facts.FinalPath = FinalPathOfHandle(handle);
  if (Probe()) Probe()(path, facts);
  return true;
}

bool IsReparse(const std::wstring& path, const THandleFacts& facts) {
  if (facts.Attributes & FILE_ATTRIBUTE_REPARSE_POINT) return true;
  DWORD byName = GetFileAttributesW(path.c_str());
  return byName != INVALID_FILE_ATTRIBUTES && (byName & FILE_ATTRIBUTE_REPARSE_POINT);
}

THandle OpenChecked(const std::wstring& root, const std::wstring& path, DWORD access,
                    DWORD share, TCheckedKind kind, std::wstring* why) {
  THandle h = OpenNoFollow(path, access | FILE_READ_ATTRIBUTES, share, OPEN_EXISTING);
  if (!h.IsValid()) {
    Refuse(why, L"cannot be opened: " + path);
    return h;
  }
  if (!CheckHandle(root, path, h.Get(), kind, why)) h.Close();
  return h;
}

THandle CreateChecked(const std::wstring& root, const std::wstring& path, DWORD access,
                      DWORD share, std::wstring* why) {
  std::wstring rel;
  if (!RelativeBelow(root, path, rel)) {
    Refuse(why, L"not below " + root + L": " + path);
    return THandle();
  }
  // The folder it goes into is checked first and held (it cannot be renamed or swapped for a
  // link meanwhile): a link on the way would have the file made somewhere else.
  const std::wstring p = Trimmed(Collapsed(path)), r = Trimmed(Collapsed(root));
  const std::wstring parent = p.substr(0, p.find_last_of(L'\\'));
  THandle held;
  if (Upper(parent) == Upper(r)) {
    held = OpenNoFollow(r, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    THandleFacts f;
    if (!held.IsValid() || !ReadHandleFacts(held.Get(), r, f) || IsReparse(r, f) ||
        (!f.FinalPath.empty() && Upper(Trimmed(f.FinalPath)) != Upper(Trimmed(LongPath(r))))) {
      Refuse(why, L"not a real folder: " + root);
      return THandle();
    }
  } else {
    held = OpenChecked(root, parent, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       TCheckedKind::Folder, why);
    if (!held.IsValid()) return held;
  }
  DeleteNoFollow(path);
  // A new name only: whatever appears there meanwhile is not opened.
  THandle h(CreateFileW(path.c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.IsValid()) {
    Refuse(why, L"cannot be created: " + path);
    return h;
  }
  if (!CheckHandle(root, path, h.Get(), TCheckedKind::File, why)) h.Close();
  return h;
}

bool ForceFoldersChecked(const std::wstring& root, const std::wstring& path, std::wstring* why) {
  std::wstring rel;
  if (Upper(Trimmed(root)) == Upper(Trimmed(path))) return true;
  if (!RelativeBelow(root, path, rel)) return Refuse(why, L"not below " + root + L": " + path);
  std::wstring at = Trimmed(root);
  size_t start = 0;
  for (;;) {
    size_t end = rel.find(L'\\', start);
    at += L"\\" + rel.substr(start, end == std::wstring::npos ? end : end - start);
    CreateDirectoryW(at.c_str(), nullptr);
    if (!OpenChecked(root, at, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     TCheckedKind::Folder, why)
             .IsValid())
      return false;
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}

bool DeleteNoFollow(const std::wstring& path) {
  const std::wstring p = Trimmed(path);
  // Held without delete sharing while the folder is emptied, so it cannot be swapped for a
  // link meanwhile.
  THandle h = OpenNoFollow(p, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           OPEN_EXISTING);
  if (!h.IsValid()) {
    DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
  }
  THandleFacts f;
  if (!ReadHandleFacts(h.Get(), p, f)) return false;
  bool folder = (f.Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  bool link = IsReparse(p, f);
  // A handle opened on a link itself resolves to the link's own name. One that resolves
  // elsewhere was opened through a link the handle does not show (Wine's view of a Unix
  // symbolic link, whose delete removes what it points at): it is left alone.
  size_t slash = p.find_last_of(L'\\');
  THandle parent = OpenNoFollow(p.substr(0, slash), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                OPEN_EXISTING);
  std::wstring parentFinal = parent.IsValid() ? FinalPathOfHandle(parent.Get()) : L"";
  if (!parentFinal.empty() && !f.FinalPath.empty() &&
      Upper(Trimmed(parentFinal) + p.substr(slash)) != Upper(f.FinalPath))
    return false;
  if (f.Attributes & FILE_ATTRIBUTE_READONLY)
    SetFileAttributesW(p.c_str(), f.Attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!folder) {
    h.Close();
    // Moved aside first: a file still open elsewhere (a helper whose process is ending) is
    // only deleted when that handle closes, and its name must be free for the new file now.
    const std::wstring aside =
        p + L".del" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(GetTickCount());
    if (MoveFileExW(p.c_str(), aside.c_str(), 0)) {
      // Gone from its name; a copy still in use goes when it is closed, or with the next sweep.
      DeleteFileW(aside.c_str());
      return true;
    }
    return DeleteFileW(p.c_str()) != 0;
  }
  if (!link) {
    for (TFindFile f(p + L"\\*"); f.Found(); f.Next())
      if (!f.IsDots()) DeleteNoFollow(p + L"\\" + f.Name());
  }
  h.Close();
  // A link is removed as itself: RemoveDirectoryW does not follow it.
  return RemoveDirectoryW(p.c_str()) != 0;
}

}  // namespace zel
