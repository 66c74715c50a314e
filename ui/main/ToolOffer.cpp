#include "ui/main/ToolOffer.h"

#include <windows.h>

#include "core/win/Registry.h"
#include "service/Digest.h"
#include "service/HttpRequest.h"

namespace zel::ui {

std::wstring ToolFileNameOf(const std::wstring& uri) {
  std::wstring path = uri.substr(0, uri.find_first_of(L"?#"));
  const size_t slash = path.find_last_of(L'/');
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  if (name.empty() || name[0] == L'.') return L"";
  for (wchar_t c : name) {
    const bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
                    c == L'.' || c == L'-' || c == L'_';
    if (!ok) return L"";
  }
  return name;
}

bool ToolFileMatches(const std::wstring& path, const std::wstring& size, const std::wstring& md5) {
  if (size.empty() || size.size() > 12 || md5.size() != 32) return false;
  uint64_t expected = 0;
  for (wchar_t c : size) {
    if (c < L'0' || c > L'9') return false;
    expected = expected * 10 + static_cast<uint64_t>(c - L'0');
  }
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  const uint64_t actual = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  if (actual != expected) return false;
  std::wstring digest;
  try {
    digest = MD5DigestToStr(MD5File(path));
  } catch (...) {
    return false;
  }
  if (digest.size() != md5.size()) return false;
  for (size_t i = 0; i < md5.size(); ++i)
    if (towupper(md5[i]) != towupper(digest[i])) return false;
  return true;
}

bool ToolInstalled(const std::wstring& guid) {
  if (guid.empty()) return false;
  const std::wstring path = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + guid;
  const struct {
    HKEY Root;
    REGSAM View;
  } places[] = {{HKEY_CURRENT_USER, 0},
                {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
                {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY}};
  for (const auto& p : places) {
    TRegKey key;
    if (key.Open(p.Root, path, KEY_READ | p.View)) return true;
  }
  return false;
}

void TToolDownload::Execute() {
  // Always a fresh copy: a file left by an earlier run is never started unchecked.
  DeleteFileW(FFile.FileName.c_str());
  DeleteFileW((FFile.FileName + L".part").c_str());
  THTTPRequest req;
  req.SetReqURL(FFile.Url);
  req.SetReqMethod(rmGET);
  req.SetSaveToFile(true);
  req.SetFileName(FFile.FileName);
  req.SetProxy(FFile.Proxy);
  req.SetLowSpeed(kLowSpeedBytes, kLowSpeedWindowMs);
  int64_t announced = 0;
  for (wchar_t c : FFile.Size)
    if (c >= L'0' && c <= L'9' && announced < kMaxArchiveBytes) announced = announced * 10 + (c - L'0');
  if (announced > 0) req.SetAnnouncedSize(announced);
  req.SetOnProgress([this](THTTPRequest& sender, uint64_t done, uint64_t total) {
    if (Terminated()) sender.SetTerminate(true);
    if (total == 0) return;
    const int percent = static_cast<int>(done * 100 / total);
    PostCoalesced(0, [this, percent] {
      if (OnProgress) OnProgress(percent);
    });
  });
  try {
    req.RunQuery();
  } catch (...) {
    Outcome = TToolOutcome::WriteError;
    Detail = L"the installer could not be written";
    return;
  }
  if (req.ReqErrCode() != 0 || Terminated()) {
    Outcome = TToolOutcome::NetworkError;
    Detail = L"download failed: " + std::to_wstring(req.ReqErrCode()) + L" (HTTP " +
             std::to_wstring(req.HttpAnswCode()) + L")";
    DeleteFileW((FFile.FileName + L".part").c_str());
    return;
  }
  if (FFile.Size.empty() || FFile.MD5.empty()) {
    Outcome = TToolOutcome::NoCheckValues;
    Detail = L"no size or MD5 to check the installer against";
  } else if (!ToolFileMatches(FFile.FileName, FFile.Size, FFile.MD5)) {
    Outcome = TToolOutcome::Mismatch;
    Detail = L"size or MD5 differ from the expected ones";
  } else {
    Outcome = TToolOutcome::Verified;
    return;
  }
  DeleteFileW(FFile.FileName.c_str());
}

}  // namespace zel::ui
