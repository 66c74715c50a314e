#include "core/win/WorkRoot.h"

#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <cwctype>

#include "core/win/FindFile.h"
#include "core/win/SafeFile.h"

namespace zel {
namespace {

const wchar_t kRootSddl[] =
    L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;GRGX;;;BU)";

bool SameName(const std::wstring& a, const wchar_t* b) { return lstrcmpiW(a.c_str(), b) == 0; }

bool IsAdminsOrSystem(PSID sid) {
  return sid != nullptr && (IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
                            IsWellKnownSid(sid, WinLocalSystemSid));
}

void EnablePrivilege(const wchar_t* name) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) return;
  THandle token(raw);
  TOKEN_PRIVILEGES tp{};
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (LookupPrivilegeValueW(nullptr, name, &tp.Privileges[0].Luid))
    AdjustTokenPrivileges(token.Get(), FALSE, &tp, 0, nullptr, nullptr);
}

// Makes the folder ours before it is removed: owner Administrators, our list, through a handle
// on the folder itself (a link is not followed).
void TakeOver(const std::wstring& path) {
  EnablePrivilege(SE_TAKE_OWNERSHIP_NAME);
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kRootSddl, SDDL_REVISION_1, &sd,
                                                            nullptr))
    return;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  BOOL present = FALSE, defaulted = FALSE;
  GetSecurityDescriptorOwner(sd, &owner, &defaulted);
  GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
  THandle h(CreateFileW(path.c_str(), WRITE_OWNER | WRITE_DAC | READ_CONTROL,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                        nullptr));
  if (h.IsValid()) {
    SetSecurityInfo(h.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner, nullptr, nullptr,
                    nullptr);
    SetSecurityInfo(h.Get(), SE_FILE_OBJECT,
                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                    nullptr, dacl, nullptr);
  }
  LocalFree(sd);
}

bool CreateSecured(const std::wstring& path) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kRootSddl, SDDL_REVISION_1, &sd,
                                                            nullptr))
    return false;
  SECURITY_ATTRIBUTES sa{sizeof(sa), sd, FALSE};
  BOOL made = CreateDirectoryW(path.c_str(), &sa);
  DWORD e = GetLastError();
  LocalFree(sd);
  SetLastError(e);
  return made != FALSE;
}

// True when the folder that exists at path may be used as it is.
bool Trustworthy(const std::wstring& path, const TFolderSecurityProbe& probe, std::wstring& why) {
  THandle h(CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                        nullptr));
  THandleFacts f;
  if (!h.IsValid() || !ReadHandleFacts(h.Get(), path, f)) {
    why = L"cannot be opened";
    return false;
  }
  if (IsReparse(path, f) || !(f.Attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    why = L"not a real folder";
    return false;
  }
  if (!f.FinalPath.empty() && lstrcmpiW(f.FinalPath.c_str(), path.c_str()) != 0) {
    why = L"leads to " + f.FinalPath;
    return false;
  }
  TFolderSecurity s;
  bool read = probe ? probe(h.Get(), path, s) : ReadFolderSecurity(h.Get(), s);
  if (!read || !s.Trusted()) {
    why = !read ? L"its security cannot be read"
          : !s.OwnerTrusted ? L"owned by someone else"
          : !s.ListProtected ? L"its access list is inherited"
                             : L"others may write it";
    return false;
  }
  return true;
}

// The folder at path (no trailing backslash) as the root needs it; Recreated when made anew.
bool EnsureFolder(const std::wstring& path, const TFolderSecurityProbe& probe,
                  TWorkRootResult& result) {
  if (CreateSecured(path)) {
    result.Recreated = true;
    return true;
  }
  if (GetLastError() != ERROR_ALREADY_EXISTS) {
    result.Why = path + L": cannot be created (" + std::to_wstring(GetLastError()) + L")";
    return false;
  }
  std::wstring why;
  if (Trustworthy(path, probe, why)) return true;
  TakeOver(path);
  DeleteNoFollow(path);
  if (!CreateSecured(path)) {
    result.Why = path + L": " + why + L", and it cannot be replaced (" +
                 std::to_wstring(GetLastError()) + L")";
    return false;
  }
  result.Recreated = true;
  return true;
}

template <typename TKeep>
void Sweep(const std::wstring& folder, TKeep keep, TWorkRootResult& result) {
  std::vector<std::wstring> doomed;
  for (TFindFile f(folder + L"\\*"); f.Found(); f.Next()) {
    if (f.IsDots()) continue;
    if (!keep(folder + L"\\" + f.Name(), f.Name())) doomed.push_back(folder + L"\\" + f.Name());
  }
  for (const std::wstring& p : doomed) {
    DeleteNoFollow(p);
    result.Removed.push_back(p);
  }
}

// A real folder or a file with one name, as the handle shows it.
bool Plain(const std::wstring& path, bool folder) {
  THandle h(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                        nullptr));
  THandleFacts f;
  if (!h.IsValid() || !ReadHandleFacts(h.Get(), path, f) || IsReparse(path, f)) return false;
  if (!f.FinalPath.empty() && lstrcmpiW(f.FinalPath.c_str(), path.c_str()) != 0) return false;
  bool isFolder = (f.Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return isFolder == folder && (folder || f.Links == 1);
}

}  // namespace

std::wstring WorkRootPath() {
  wchar_t common[MAX_PATH] = L"";
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                              common)) ||
      common[0] == 0)
    return L"";
  std::wstring root = common;
  if (root.back() != L'\\') root += L'\\';
  return root + L"Zelmarine\\work\\";
}

bool ReadFolderSecurity(HANDLE folder, TFolderSecurity& s) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetSecurityInfo(folder, SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                      &dacl, nullptr, &sd) != ERROR_SUCCESS)
    return false;
  s.OwnerTrusted = IsAdminsOrSystem(owner);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  s.ListProtected = GetSecurityDescriptorControl(sd, &control, &revision) &&
                    (control & SE_DACL_PROTECTED) != 0;
  // No list at all lets everyone in.
  s.OnlyAdminsWrite = dacl != nullptr;
  const DWORD kChanges = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                         FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                         WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) {
      s.OnlyAdminsWrite = false;
      break;
    }
    auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      // Deny entries take nothing away from us; any other allowing kind is not ours.
      if (header->AceType != ACCESS_DENIED_ACE_TYPE) s.OnlyAdminsWrite = false;
      continue;
    }
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    if ((allowed->Mask & kChanges) != 0 && !IsAdminsOrSystem(&allowed->SidStart))
      s.OnlyAdminsWrite = false;
  }
  LocalFree(sd);
  return true;
}

TWorkRootResult PrepareWorkRoot(const std::wstring& rootIn, const TFolderSecurityProbe& probe) {
  TWorkRootResult r;
  std::wstring root = rootIn;
  while (!root.empty() && root.back() == L'\\') root.pop_back();
  size_t slash = root.find_last_of(L'\\');
  if (root.empty() || slash == std::wstring::npos) {
    r.Why = L"no work folder";
    return r;
  }
  // The parent first: whoever owns it could swap the root itself.
  if (!EnsureFolder(root.substr(0, slash), probe, r) || !EnsureFolder(root, probe, r)) return r;

  Sweep(root, [](const std::wstring& p, const std::wstring& name) {
    if (SameName(name, L"BinUtils") || SameName(name, L"drivers")) return Plain(p, true);
    return SameName(name, L"instreport.txt") && Plain(p, false);
  }, r);
  const std::wstring bin = root + L"\\BinUtils", drivers = root + L"\\drivers",
                     unzip = drivers + L"\\unzip";
  Sweep(bin, [](const std::wstring&, const std::wstring&) { return false; }, r);
  Sweep(drivers, [](const std::wstring& p, const std::wstring& name) {
    return Plain(p, SameName(name, L"unzip"));
  }, r);
  Sweep(unzip, [](const std::wstring&, const std::wstring&) { return false; }, r);
  std::wstring why;
  if (!ForceFoldersChecked(root, bin, &why) || !ForceFoldersChecked(root, unzip, &why)) {
    r.Why = why;
    return r;
  }
  r.Ok = true;
  return r;
}

TWorkRootLock::TWorkRootLock(const std::wstring& root, DWORD timeoutMs) {
  std::wstring name = L"Global\\Zelmarine.WorkRoot.";
  for (wchar_t c : root) name += c == L'\\' ? L'/' : static_cast<wchar_t>(towupper(c));
  while (!name.empty() && name.back() == L'/') name.pop_back();
  FMutex.Attach(CreateMutexW(nullptr, FALSE, name.c_str()));
  if (!FMutex.IsValid()) return;
  DWORD w = WaitForSingleObject(FMutex.Get(), timeoutMs);
  FHeld = w == WAIT_OBJECT_0 || w == WAIT_ABANDONED;
}

TWorkRootLock::~TWorkRootLock() {
  if (FHeld) ReleaseMutex(FMutex.Get());
}

}  // namespace zel
