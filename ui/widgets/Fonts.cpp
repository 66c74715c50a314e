#include "ui/widgets/Fonts.h"

#include <windows.h>

#include "core/DebugLog.h"
#include "core/win/Handle.h"

namespace zel::ui {

namespace {

const wchar_t* const kFonts[] = {L"segoeui", L"segoeuib"};

std::wstring FontsDir(const std::wstring& pTmpDir) {
  std::wstring dir = pTmpDir;
  if (!dir.empty() && dir.back() == L'\\') dir.pop_back();
  return dir + L"\\Fonts\\";
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Writes through a temporary name, so a cut-off write never leaves a broken font behind.
bool WriteFontResource(const wchar_t* name, const std::wstring& path) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(module, name, MAKEINTRESOURCEW(10));
  HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) {
    DebugLog(std::wstring(L"Resource ") + name + L" not found");
    return false;
  }
  const DWORD size = SizeofResource(module, info);
  const std::wstring temp = path + L".part";
  bool ok = false;
  {
    THandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    ok = file.IsValid() && WriteFile(file.Get(), bytes, size, &written, nullptr) && written == size;
  }
  ok = ok && MoveFileW(temp.c_str(), path.c_str());
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

void TellWindows() { PostMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0); }

}  // namespace

std::wstring InstallFonts(const std::wstring& windowsProductName, const std::wstring& pTmpDir) {
  if (windowsProductName != L"Windows XP") return L"Segoe UI";
  const std::wstring dir = FontsDir(pTmpDir);
  CreateDirectoryW(dir.c_str(), nullptr);
  bool all = true;
  for (const wchar_t* name : kFonts) {
    const std::wstring path = dir + name + L".ttf";
    if (!Exists(path) && !WriteFontResource(name, path)) all = false;
  }
  if (!all) return L"Segoe UI";
  int added = 0;
  for (const wchar_t* name : kFonts) added += AddFontResourceW((dir + name + L".ttf").c_str()) > 0 ? 1 : 0;
  TellWindows();
  return added == 2 ? kEmbeddedFontFamily : L"Segoe UI";
}

bool RemoveFonts(const std::wstring& windowsProductName, const std::wstring& pTmpDir) {
  if (windowsProductName != L"Windows XP") return false;
  const std::wstring dir = FontsDir(pTmpDir);
  int removed = 0;
  for (const wchar_t* name : kFonts) removed += RemoveFontResourceW((dir + name + L".ttf").c_str()) ? 1 : 0;
  TellWindows();
  return removed == 2;
}

std::wstring InputFontForLanguage(const std::wstring& code, bool vistaOrLater) {
  if (code == L"ja") return vistaOrLater ? L"Meiryo UI" : L"MS UI Gothic";
  if (code == L"ko") return vistaOrLater ? L"Malgun Gothic" : L"Gulim";
  if (code == L"cn") return vistaOrLater ? L"Microsoft YaHei" : L"SimSun";
  return L"";
}

}  // namespace zel::ui
