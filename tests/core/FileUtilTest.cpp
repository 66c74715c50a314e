#include <gtest/gtest.h>

#include "core/CommandLine.h"
#include "core/FileUtil.h"
#include "core/Resources.h"
#include "core/text/Convert.h"
#include "core/win/Error.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

TEST(FileHelpers, WriteResourceToFileCreatesFolderAndReplacesFile) {
  test::TTempDir dir;
  const std::wstring folder = dir.Path() + L"\\BinUtils\\deep";
  std::wstring path = WriteResourceToFile(L"SYSINTAPI_PUB", L".blob", folder);
  EXPECT_EQ(path, folder + L"\\SYSINTAPI_PUB.blob");
  EXPECT_EQ(test::ReadFileBytes(path), *ReadRcData(nullptr, L"SYSINTAPI_PUB"));
  test::WriteFileBytes(path, std::string(1000, 'x'));
  WriteResourceToFile(L"SYSINTAPI_PUB", L".blob", folder + L"\\");
  EXPECT_EQ(test::ReadFileBytes(path).size(), 148u);
  try {
    WriteResourceToFile(L"NO_SUCH_RES", L".bin", folder);
    FAIL() << "a missing resource was written";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Code(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  }
}

TEST(FileHelpers, TextFileSizeAndFreeSpace) {
  test::TTempDir dir;
  EXPECT_EQ(WriteTextFile(dir.File(L"t.txt"), L"x=1"), 0);
  EXPECT_EQ(test::ReadFileBytes(dir.File(L"t.txt")), "x=1\r\n");
  EXPECT_EQ(WriteTextFile(dir.File(L"t.txt"), L"y"), 0);
  EXPECT_EQ(test::ReadFileBytes(dir.File(L"t.txt")), "y\r\n");
  EXPECT_EQ(WriteTextFile(dir.File(L"missing\\t.txt"), L"y"), 1);

  EXPECT_EQ(GetFileSizeByName(dir.File(L"t.txt")), 3);
  test::WriteFileBytes(dir.File(L"big.bin"), std::string(70000, 'b'));
  EXPECT_EQ(GetFileSizeByName(dir.File(L"big.bin")), 70000);
  EXPECT_EQ(GetFileSizeByName(dir.File(L"none.bin")), -1);

  EXPECT_GT(GetFreeDiskSpaceMB(dir.Path()), 0);
  EXPECT_THROW(GetFreeDiskSpaceMB(L"Q:\\no\\such\\volume"), EOSError);
}

TEST(FileHelpers, SpoolerFoldersHaveNoTrailingZero) {
  for (const std::wstring& dir : {GetPrinterDriverDir(), GetPrintProcessorDir()}) {
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), L'\0');
    DWORD attr = GetFileAttributesW(dir.c_str());
    EXPECT_NE(attr, INVALID_FILE_ATTRIBUTES) << WideToUtf8(dir);
  }
  EXPECT_NE(GetPrinterDriverDir(), GetPrintProcessorDir());
}

struct TBrowse {
  std::wstring Result = L"unset";
};

DWORD WINAPI BrowseThread(void* p) {
  static_cast<TBrowse*>(p)->Result = BrowseForFolder(L"Pick a backup folder");
  return 0;
}

BOOL CALLBACK FindDialog(HWND wnd, LPARAM lp) {
  wchar_t cls[16] = L"";
  GetClassNameW(wnd, cls, 16);
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  if (pid == GetCurrentProcessId() && std::wstring(cls) == L"#32770" && IsWindowVisible(wnd)) {
    *reinterpret_cast<HWND*>(lp) = wnd;
    return FALSE;
  }
  return TRUE;
}

TEST(FileHelpers, BrowseForFolderCancelledGivesNothing) {
  TBrowse browse;
  HANDLE thread = CreateThread(nullptr, 0, BrowseThread, &browse, 0, nullptr);
  HWND dialog = nullptr;
  for (int i = 0; i < 200 && dialog == nullptr; ++i) {
    EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&dialog));
    if (dialog == nullptr) Sleep(50);
  }
  ASSERT_NE(dialog, nullptr);
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(WaitForSingleObject(thread, 20000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(thread);
  EXPECT_EQ(browse.Result, L"");
}

TEST(CommandLine, SwitchNeedsPrefixAndIgnoresCase) {
  const std::vector<std::wstring> args = {
      L"C:\\x\\Zelmarine.exe", L"-OT", L"/As", L"ss", L"/lr=1", L"--ai"};
  struct Case {
    const wchar_t* name;
    bool present;
  } cases[] = {{L"ot", true},  {L"as", true},  {L"ss", false},
               {L"lr", false}, {L"ai", false}, {L"x\\zelmarine.exe", false},
               {L"", false}};
  for (const Case& c : cases) EXPECT_EQ(HasSwitchIn(args, c.name), c.present) << c.name;
  EXPECT_FALSE(HasSwitchIn({L"/ot"}, L"ot"));  // the program's own name is no parameter
  EXPECT_FALSE(HasSwitch(L"no_such_switch"));
}

}  // namespace
}  // namespace zel
