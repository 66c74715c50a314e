#include <gtest/gtest.h>
#include <shlobj.h>

#include "core/SysVars.h"
#include "core/VersionInfo.h"
#include "tests/support/TestSupport.h"

namespace zel {
namespace {

TEST(SysVars, AppNameNeedsLowerCaseExe) {
  struct Case {
    const wchar_t* file;
    const wchar_t* name;
  } cases[] = {{L"Zelmarine.exe", L"Zelmarine"},
               {L"ZELMARINE.EXE", L""},
               {L"Zel.exe.bak.exe", L"Zel"},
               {L"Zelmarine", L""}};
  for (const Case& c : cases) EXPECT_EQ(AppNameFromFileName(c.file), c.name) << c.file;
}

TEST(SysVars, TimeZoneTextDropsMinutesAndIgnoresSign) {
  struct Case {
    long bias;
    const wchar_t* text;
  } cases[] = {{-180, L"GMT+3"}, {300, L"GMT-5"}, {-330, L"GMT+5"},
               {0, L"GMT-0"},    {-45, L"GMT+0"}, {570, L"GMT-9"}};
  for (const Case& c : cases) EXPECT_EQ(GetTimeZoneText(c.bias), c.text) << c.bias;
}

TEST(SysVars, PathsDeriveFromTempFolderAndProgramFile) {
  TSysVars v;
  FillSysVars(v, L"C:\\Program Files\\Zel\\Zelmarine.exe");
  EXPECT_FALSE(v.TmpDir.empty());
  for (const std::wstring* dir : {&v.TmpDir, &v.WinDir, &v.SysDir, &v.FontsDir, &v.AppDir,
                                  &v.PTmpDir, &v.DrvSaveDir, &v.DrvUnzippedDir})
    EXPECT_EQ(dir->back(), L'\\') << *dir;
  EXPECT_EQ(v.AppDir, L"C:\\Program Files\\Zel\\");
  EXPECT_EQ(v.AppName, L"Zelmarine");
  EXPECT_EQ(v.PTmpDir, v.TmpDir + L"zel\\");
  EXPECT_EQ(v.DrvSaveDir, v.PTmpDir + L"drivers\\");
  EXPECT_EQ(v.DrvUnzippedDir, v.PTmpDir + L"drivers\\unzip\\");
  EXPECT_EQ(v.InstRepFile, v.PTmpDir + L"\\instreport.txt");
  wchar_t common[MAX_PATH] = L"";
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common), S_OK);
  EXPECT_EQ(v.WorkDir, std::wstring(common) + L"\\Zelmarine\\work\\");
  EXPECT_EQ(v.UTimeZone.compare(0, 3, L"GMT"), 0);
  EXPECT_EQ(v.OSLang.size(), 3u);
  EXPECT_TRUE(v.devconx86.empty());
  EXPECT_FALSE(v.ExtInstDebug);
  // That file does not exist, so it has no version block.
  EXPECT_EQ(v.LVers, L"");
  EXPECT_EQ(v.SVers, L"");
}

TEST(VersionTexts, FlagsAppendInFixedOrder) {
  struct Case {
    WORD flags;
    const wchar_t* text;
  } cases[] = {{0x00, L"2.5.0.412"},
               {0x02, L"2.5.0.412 Prerelease Build"},
               {0x01 | 0x08, L"2.5.0.412 Debug Build Private Build"},
               {0x3F, L"2.5.0.412 Debug Build Prerelease Build Private Build Special Build"},
               {0x04 | 0x10, L"2.5.0.412"}};
  for (const Case& c : cases) {
    TLongVersion v{2, 5, 0, 412, c.flags};
    EXPECT_EQ(LongVersionToStr(v), c.text) << c.flags;
    EXPECT_EQ(LongVersionToShortStr(v), L"2.5 build 412");
  }
}

// This test program is stamped with product version 2.5.0.412, pre-release and private.
TEST(VersionTexts, ComeFromOwnVersionResource) {
  TSysVars v;
  FillSysVars(v);
  EXPECT_EQ(v.LVers, L"2.5.0.412 Prerelease Build Private Build");
  EXPECT_EQ(v.SVers, L"2.5 build 412");
  auto info = GetOwnVersionInfo();
  ASSERT_TRUE(info->Valid());
  EXPECT_EQ(info->Translations().size(), 1u);
  EXPECT_EQ(info->GetString(L"ProductName"), L"Zelmarine");
  EXPECT_EQ(info->GetString(L"ProductVersion"), L"2.5.0.412");
  EXPECT_EQ(info->GetString(L"NoSuchKey"), L"");
  TVersionInfo none(test::EnvPath(L"ZEL_CONSTANTS_SOURCE"));
  EXPECT_FALSE(none.Valid());
  EXPECT_EQ(none.GetString(L"ProductName"), L"");
}

}  // namespace
}  // namespace zel
