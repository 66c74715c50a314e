// The language store under Wine: fallback to language 1, change hooks, the start-up choice of
// language from the program's real enciphered resource, and the translators' override files.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "core/Settings.h"
#include "core/SysVars.h"
#include "tests/support/TestSupport.h"
#include "ui/lang/Lang.h"
#include "ui/lang/formats/LangData.h"

using namespace zel;
using namespace zel::lang;

namespace {

const char kSmall[] =
    "@language 1 en\n"
    "[Messages]\n"
    "strrsError = Error\n"
    "strrsWarning = Warning\n"
    "[TInfoForm]\n"
    "BtnOK.Caption = OK\n"
    "BtnRetry.Caption = Retry\n"
    "[TMainForm]\n"
    "BtnLbAbout.Left = 690\n"
    "@language 3 de\n"
    "[Messages]\n"
    "strrsError = Fehler\n"
    "[TInfoForm]\n"
    "BtnRetry.Caption = Wiederholen\n"
    "[TMainForm]\n"
    "BtnLbAbout.Left = 671\n";

class LangStore : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLangText(kSmall);
    SetActiveLanguage(1);
  }
};

}  // namespace

TEST_F(LangStore, MissingTextsComeFromLanguageOne) {
  ASSERT_TRUE(SetActiveLanguage(3));
  EXPECT_EQ(Msg(L"strrsError"), L"Fehler");
  EXPECT_EQ(Msg(L"strrsWarning"), L"Warning");
  EXPECT_EQ(Text(L"TInfoForm", L"BtnRetry.Caption"), L"Wiederholen");
  EXPECT_EQ(Text(L"TInfoForm", L"BtnOK.Caption"), L"OK");
  EXPECT_EQ(Number(L"TMainForm", L"BtnLbAbout.Left", 0), 671);
  EXPECT_EQ(Number(L"TMainForm", L"Nothing.Left", 5), 5);
  EXPECT_EQ(Number(L"TInfoForm", L"BtnOK.Caption", 7), 7);
  EXPECT_EQ(Msg(L"strrsNowhere"), L"");
  // Language 5 has no texts at all here: everything is English.
  ASSERT_TRUE(SetActiveLanguage(5));
  EXPECT_EQ(Msg(L"strrsError"), L"Error");
  EXPECT_EQ(ActiveLanguageCode(), L"fr");
}

TEST_F(LangStore, NumbersOutsideTheTableChangeNothing) {
  ASSERT_TRUE(SetActiveLanguage(3));
  int runs = 0;
  int hook = AddChangeHook([&] { ++runs; });
  for (int bad : {0, 19, -1}) EXPECT_FALSE(SetActiveLanguage(bad));
  EXPECT_EQ(ActiveLanguage(), 3);
  EXPECT_EQ(runs, 0);
  RemoveChangeHook(hook);
}

TEST_F(LangStore, HooksRunInOrderAndMayRemoveEachOther) {
  std::vector<std::wstring> seen;
  int second = 0;
  int first = AddChangeHook([&] {
    seen.push_back(L"1:" + Msg(L"strrsError"));
    RemoveChangeHook(second);
  });
  second = AddChangeHook([&] { seen.push_back(L"2"); });
  int third = AddChangeHook([&] { seen.push_back(L"3:" + ActiveLanguageCode()); });
  SetActiveLanguage(3);
  // The texts are the new language's when the hooks run; the removed hook stays silent.
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"1:Fehler", L"3:de"}));
  RemoveChangeHook(first);
  RemoveChangeHook(third);
  seen.clear();
  SetActiveLanguage(1);
  EXPECT_TRUE(seen.empty());
}

// The program's own LANGUAGES resource, made and enciphered by the build.
TEST(LangResource, StartsInTheStoredLanguageElseWindowsOne) {
  struct {
    int Stored;
    const wchar_t* OSLang;
    int Expected;
  } cases[] = {{5, L"RUS", 5}, {0, L"UKR", 18}, {0, L"HUN", 12}, {0, L"DAN", 1}, {0, L"XYZ", 1}};
  for (const auto& c : cases) {
    TSettings settings;
    settings.IDLang = c.Stored;
    TSysVars vars;
    vars.OSLang = c.OSLang;
    int hookRuns = 0;
    int hook = AddChangeHook([&] { ++hookRuns; });
    LoadSiLangData(settings, vars);
    RemoveChangeHook(hook);
    EXPECT_EQ(settings.IDLang, c.Expected);
    EXPECT_EQ(ActiveLanguage(), c.Expected);
    EXPECT_EQ(hookRuns, 1);
  }
  TSettings settings;
  settings.IDLang = 5;
  LoadSiLangData(settings, TSysVars());
  EXPECT_EQ(Msg(L"strrsError"), L"Erreur");
}

TEST(LangResource, EveryLanguageHasEveryMessageAndItsPlaceholders) {
  TSettings settings;
  LoadSiLangData(settings, TSysVars());
  for (int lang = 1; lang <= kLanguageCount; ++lang) {
    SetActiveLanguage(lang);
    for (const auto& id : MessageIds())
      EXPECT_FALSE(Msg(id).empty()) << lang << " " << EncodeUtf8(id);
    EXPECT_NE(Msg(L"strrsStepOf").find(L"[NUM]"), std::wstring::npos) << lang;
    EXPECT_NE(Msg(L"strrsUnknownErrorEx").find(L"[CODE]"), std::wstring::npos) << lang;
    EXPECT_FALSE(Text(L"TInfoForm", L"BtnOK.Caption").empty()) << lang;
  }
  // Language 1 and 2 quote the texts the program is known by.
  SetActiveLanguage(2);
  EXPECT_EQ(Text(L"TMainForm", L"TrayMenuExit.Caption"), L"Exit");
  EXPECT_EQ(Text(L"TAboutForm", L"LabelVersion.Caption"), L"Version:");
  // Scripts beyond Latin-1 survive the build, the cipher and the decoding.
  SetActiveLanguage(9);
  EXPECT_EQ(Msg(L"strrsWarning"), L"Upozorn\u011Bn\u00ED");
  EXPECT_EQ(Text(L"TMainForm", L"ts7ComboBox1.Item11"), L"My\u0161");
  SetActiveLanguage(17);
  EXPECT_EQ(Msg(L"strrsError"), L"\u30A8\u30E9\u30FC");
  SetActiveLanguage(18);
  EXPECT_EQ(Msg(L"strrsError"), L"\u041E\u0448\u0438\u0431\u043A\u0430");
  EXPECT_EQ(Number(L"TMainForm", L"ts6SgDrvList.CaptionTop", 0), 1);
  SetActiveLanguage(17);
  EXPECT_EQ(Number(L"TMainForm", L"ts6SgDrvList.CaptionTop", 1), 0);
}

namespace {

class LangOverride : public LangStore {
 protected:
  test::TTempDir FDir;
  std::wstring Dir() const { return FDir.Path() + L"\\"; }
};

BOOL CALLBACK LongestStaticText(HWND child, LPARAM out) {
  wchar_t cls[32] = {}, text[2048] = {};
  GetClassNameW(child, cls, 32);
  GetWindowTextW(child, text, 2048);
  auto* best = reinterpret_cast<std::wstring*>(out);
  if (lstrcmpiW(cls, L"Static") == 0 && wcslen(text) > best->size()) *best = text;
  return TRUE;
}

// Answers the first plain message box of this process: its text, then OK.
DWORD WINAPI AnswerMessageBox(void* textOut) {
  for (int i = 0; i < 500; ++i) {
    HWND box = FindWindowW(L"#32770", nullptr);
    DWORD pid = 0;
    if (box) GetWindowThreadProcessId(box, &pid);
    if (box && pid == GetCurrentProcessId()) {
      // The text control's id differs between Windows and Wine: take the longest static text.
      // The box exists before its controls have their texts: wait for them.
      EnumChildWindows(box, LongestStaticText, reinterpret_cast<LPARAM>(textOut));
      if (!static_cast<std::wstring*>(textOut)->empty()) {
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return 0;
      }
    }
    Sleep(20);
  }
  return 1;
}

}  // namespace

TEST_F(LangOverride, WithoutFilesTheUserIsToldBothPaths) {
  const std::wstring expected = L"Language file not found\r\n" + Dir() + L"forms.sib\r\n" + Dir() +
                                L"forms.sil";
  EXPECT_EQ(LoadOverrideFiles(Dir()), expected);
  EXPECT_EQ(LoadOverrideFiles(FDir.Path()), expected);  // with or without the closing backslash

  std::wstring shown;
  HANDLE answer = CreateThread(nullptr, 0, AnswerMessageBox, &shown, 0, nullptr);
  ReloadTranslations(Dir(), nullptr);
  ASSERT_EQ(WaitForSingleObject(answer, 15000), WAIT_OBJECT_0);
  CloseHandle(answer);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(Msg(L"strrsError"), L"Error");  // nothing lost
}

TEST_F(LangOverride, TextFileReplacesOnlyWhatItNamesAndRefreshesWindows) {
  test::WriteFileBytes(FDir.File(L"forms.sil"),
                       "@language 3 de\n[Messages]\nstrrsError = Fehlermeldung\nbroken line\n"
                       "[TInfoForm]\nBtnOK.Caption = Gut\n");
  SetActiveLanguage(3);
  int hookRuns = 0;
  int hook = AddChangeHook([&] { ++hookRuns; });
  EXPECT_EQ(LoadOverrideFiles(Dir()), L"");
  RemoveChangeHook(hook);
  EXPECT_EQ(hookRuns, 1);
  EXPECT_EQ(ActiveLanguage(), 3);
  EXPECT_EQ(Msg(L"strrsError"), L"Fehlermeldung");
  EXPECT_EQ(Text(L"TInfoForm", L"BtnOK.Caption"), L"Gut");
  EXPECT_EQ(Text(L"TInfoForm", L"BtnRetry.Caption"), L"Wiederholen");
  EXPECT_EQ(Msg(L"strrsWarning"), L"Warning");
}

// Languages are decoded when chosen: a translator's texts for another language, or for one left
// and chosen again, must still be there.
TEST_F(LangOverride, TextsOfTheFileOutliveChangesOfLanguage) {
  test::WriteFileBytes(FDir.File(L"forms.sil"),
                       "@language 3 de\n[Messages]\nstrrsError = Fehlermeldung\n"
                       "@language 1 en\n[TInfoForm]\nBtnOK.Caption = Fine\n");
  EXPECT_EQ(LoadOverrideFiles(Dir()), L"");
  EXPECT_EQ(Text(L"TInfoForm", L"BtnOK.Caption"), L"Fine");
  ASSERT_TRUE(SetActiveLanguage(3));
  EXPECT_EQ(Msg(L"strrsError"), L"Fehlermeldung");
  EXPECT_EQ(Text(L"TInfoForm", L"BtnRetry.Caption"), L"Wiederholen");
  EXPECT_EQ(Text(L"TInfoForm", L"BtnOK.Caption"), L"Fine");  // language 1's, as the fallback
  ASSERT_TRUE(SetActiveLanguage(1));
  EXPECT_EQ(Text(L"TInfoForm", L"BtnOK.Caption"), L"Fine");
  EXPECT_EQ(Msg(L"strrsError"), L"Error");
  // New data replaces the file's texts too.
  LoadLangText(kSmall);
  EXPECT_EQ(Text(L"TInfoForm", L"BtnOK.Caption"), L"OK");
}

TEST_F(LangOverride, BinaryNameIsPreferred) {
  test::WriteFileBytes(FDir.File(L"forms.sib"), "@language 1 en\n[Messages]\nstrrsError = B\n");
  test::WriteFileBytes(FDir.File(L"forms.sil"), "@language 1 en\n[Messages]\nstrrsError = L\n");
  EXPECT_EQ(LoadOverrideFiles(Dir()), L"");
  EXPECT_EQ(Msg(L"strrsError"), L"B");
}
