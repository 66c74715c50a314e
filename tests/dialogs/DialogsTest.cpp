// The message dialog, the wait, about and language windows, driven by window messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/dialogs/LanguagesText.h"
#include "tests/support/TestSupport.h"
#include "tests/widgets/WidgetTestKit.h"
#include "ui/dialogs/AboutForm.h"
#include "ui/dialogs/InfoForm.h"
#include "ui/dialogs/SetLangForm.h"
#include "ui/dialogs/WaitForm.h"
#include "ui/lang/Lang.h"

namespace zel::ui {
namespace {

// Queued before the modal loop starts, run by it.
void PostClick(HWND window) {
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
}

class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::LoadBuiltLanguages());
    SetDialogOwner(FHost.Hwnd());
  }
  void TearDown() override {
    DestroyDialogs();
    DestroyWaitForm();
  }
  test::THost FHost{750, 585};
};

TEST_F(DialogsTest, VariantsAnswerTheirButtonsEnterAndTheCloseButton) {
  using V = TInfoForm::TVariant;
  enum TAction { Ok, Cancel, Retry, Close, EnterThenCancel, Enter };
  struct {
    V Variant;
    TAction Action;
    int Result;
  } cases[] = {
      {V::Error, Ok, kMrOk},           {V::Error, Enter, kMrOk},           {V::Error, Close, kMrCancel},
      {V::Info, Ok, kMrOk},            {V::Info, Enter, kMrOk},            {V::Warning, Retry, kMrRetry},
      {V::Warning, Cancel, kMrCancel}, {V::Warning, Close, kMrCancel},     {V::Warning, EnterThenCancel, kMrCancel},
      {V::RebootPrompt, Ok, kMrOk},    {V::RebootPrompt, Cancel, kMrCancel}, {V::RebootPrompt, Enter, kMrOk},
      // A question's default is no: Enter answers it as Cancel does.
      {V::Question, Ok, kMrOk},        {V::Question, Enter, kMrCancel},      {V::Question, Close, kMrCancel},
  };
  int (*const show[])(const std::wstring&) = {
      ShowCommonError, ShowCommonInfo, ShowCommonWarning, ShowRebootPrompt,
      [](const std::wstring& m) { return ShowCommonQuestion(m) ? kMrOk : kMrCancel; }};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "variant " << static_cast<int>(c.Variant) << " action " << c.Action);
    TInfoForm& form = InfoForm();
    switch (c.Action) {
      case Ok: PostClick(form.BtnOK().Hwnd()); break;
      case Cancel: PostClick(form.BtnCancel().Hwnd()); break;
      case Retry: PostClick(form.BtnRetry().Caption().Hwnd()); break;  // the caption is the button too
      case Close: PostClick(form.Header().CloseButton().Hwnd()); break;
      case EnterThenCancel:
        PostMessageW(form.Hwnd(), WM_KEYDOWN, VK_RETURN, 0);
        PostClick(form.BtnCancel().Hwnd());
        break;
      case Enter: PostMessageW(form.BtnOK().Hwnd(), WM_KEYDOWN, VK_RETURN, 0); break;
    }
    EXPECT_EQ(c.Result, show[static_cast<int>(c.Variant)](L"Message"));
    EXPECT_FALSE(form.Visible());
    EXPECT_TRUE(IsWindowEnabled(FHost.Hwnd()));
  }
}

TEST_F(DialogsTest, EachVariantShowsItsTitleIconAndButtons) {
  using V = TInfoForm::TVariant;
  struct {
    V Variant;
    const wchar_t* Title;
    const wchar_t* Icon;
    int OkLeft, CancelLeft, RetryLeft;  // -1: hidden
  } cases[] = {
      {V::Error, L"Error", L"ico_error", 199, -1, -1},
      {V::Info, L"Information", L"ico_info", 199, -1, -1},
      {V::Warning, L"Warning", L"ico_warning", -1, 297, 99},
      {V::RebootPrompt, L"Warning", L"ico_warning", 99, 297, -1},
      {V::Question, L"Warning", L"ico_warning", 99, 297, -1},
  };
  TInfoForm& form = InfoForm();
  for (const auto& c : cases) {
    form.Prepare(c.Variant, L"Text");
    EXPECT_EQ(c.Title, form.Header().Title());
    EXPECT_EQ(c.Icon, form.Header().IconName());
    auto left = [](TSkinButton& b) {
      return IsWindowVisible(b.Hwnd()) || (GetWindowLongW(b.Hwnd(), GWL_STYLE) & WS_VISIBLE)
                 ? static_cast<int>(b.Bounds().left)
                 : -1;
    };
    EXPECT_EQ(c.OkLeft, left(form.BtnOK())) << c.Title;
    EXPECT_EQ(c.CancelLeft, left(form.BtnCancel())) << c.Title;
    EXPECT_EQ(c.RetryLeft, left(form.BtnRetry())) << c.Title;
    EXPECT_EQ(L"OK", form.BtnOK().Text());
  }
}

TEST_F(DialogsTest, LongMessageMakesTheDialogTallerNeverWider) {
  TInfoForm& form = InfoForm();
  form.Prepare(TInfoForm::TVariant::Error, L"Short.");
  const int shortHeight = form.Height();
  std::wstring longText;
  for (int i = 0; i < 40; ++i) longText += L"The driver service could not be reached. ";
  form.Prepare(TInfoForm::TVariant::Error, longText);
  EXPECT_GT(form.Height(), shortHeight + 60);
  EXPECT_EQ(498, form.Width());
  // The buttons stay below the message.
  EXPECT_GE(form.BtnOK().Bounds().top, form.Message().Bounds().bottom);
  // The full error text lives until the dialog closes.
  form.ErrMsgFull = L"detail";
  PostClick(form.BtnOK().Hwnd());
  ShowCommonError(longText);
  EXPECT_EQ(L"", form.ErrMsgFull);
}

TEST_F(DialogsTest, WaitWindowCoversFadesFullyAndRefusesOtherCloses) {
  ShowWait(FHost.Hwnd(), false);
  TWaitForm& wait = WaitForm();
  EXPECT_TRUE(wait.Visible());
  EXPECT_FALSE(wait.AnimationVisible());
  RECT r = wait.Bounds();
  EXPECT_EQ(40, r.left);
  EXPECT_EQ(40, r.top);
  EXPECT_EQ(750, r.right - r.left);
  EXPECT_EQ(585, r.bottom - r.top);
  EXPECT_LT(Opacity(wait.Hwnd()), TWaitForm::kMaxOpacity);
  // Anyone else closing it is refused while it is in use.
  SendMessageW(wait.Hwnd(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(wait.Visible());
  // Closed at once, it still fades in fully first (steps of 15: 135).
  EXPECT_TRUE(CloseWait());
  EXPECT_EQ(135, Opacity(wait.Hwnd()));
  EXPECT_FALSE(wait.Visible());

  // The frame counter runs 1..12 and starts again at 1.
  ShowWait(FHost.Hwnd(), true);
  EXPECT_TRUE(wait.AnimationVisible());
  for (int i = 0; i < 13; ++i) SendMessageW(wait.Hwnd(), WM_TIMER, TWaitForm::kFrameTimer, 0);
  EXPECT_EQ(1, wait.Frame());
  CloseWait();
}

// Nested uses of the cover (a dialog over a dialog) close it with the last close only.
TEST_F(DialogsTest, NestedWaitsCloseTheCoverAtTheLastClose) {
  TWaitForm& wait = WaitForm();
  ShowWait(FHost.Hwnd(), false);
  ShowWait(FHost.Hwnd(), false);
  CloseWait();
  EXPECT_TRUE(wait.Visible()) << "the inner close took the outer's cover away";
  CloseWait();
  EXPECT_FALSE(wait.Visible());
  // An extra close is harmless and the next cover is whole again.
  CloseWait();
  ShowWait(FHost.Hwnd(), false);
  EXPECT_TRUE(wait.Visible());
  CloseWait();
  EXPECT_FALSE(wait.Visible());
}

// What a thread timer sees of the message the user faces, and how it answers it.
struct TNested {
  std::vector<std::wstring> Shown;  // each message text as it first came up
  int InnerResult = -1;
  bool InnerRaised = false;
  bool OuterAnswered = false;
  bool InnerBeforeOuterAnswered = false;
};
TNested gNested;

void CALLBACK NestedTick(HWND, UINT, UINT_PTR, DWORD) {
  TInfoForm& up = InfoForm();
  if (!up.InModal() || !up.Visible()) return;
  const std::wstring text = up.Message().Text();
  if (gNested.Shown.empty() || gNested.Shown.back() != text) gNested.Shown.push_back(text);
  if (text == L"outer" && !gNested.InnerRaised) {
    // Raised while the outer one is up: from inside the outer's modal loop.
    gNested.InnerRaised = true;
    gNested.InnerResult = ShowCommonInfo(L"inner");
    return;
  }
  if (text == L"outer" && !gNested.OuterAnswered) {
    gNested.OuterAnswered = true;
    PostClick(up.BtnCancel().Hwnd());
  } else if (text == L"inner") {
    if (!gNested.OuterAnswered) gNested.InnerBeforeOuterAnswered = true;
    PostClick(up.BtnOK().Hwnd());
  }
}

TEST_F(DialogsTest, MessageRaisedUnderAnotherShowsAfterItAndEachGetsItsOwnAnswer) {
  gNested = TNested();
  const UINT_PTR timer = SetTimer(nullptr, 0, 30, NestedTick);
  const int outer = ShowCommonWarning(L"outer");
  KillTimer(nullptr, timer);
  EXPECT_TRUE(gNested.InnerRaised);
  EXPECT_EQ(kMrCancel, outer) << "the outer call returned another answer than its own";
  EXPECT_EQ(kMrOk, gNested.InnerResult);
  // None dropped, the inner one only once the outer one was answered.
  EXPECT_EQ((std::vector<std::wstring>{L"outer", L"inner"}), gNested.Shown);
  EXPECT_FALSE(gNested.InnerBeforeOuterAnswered) << "the inner message covered the unanswered outer one";
  EXPECT_TRUE(IsWindowEnabled(FHost.Hwnd()));
}

// A message queued by a caller that does not wait (a worker's question, a scan's end) while
// another is open.
struct TQueuedRun {
  std::vector<std::wstring> Shown;
  bool Queued = false, OuterAnswered = false, QueuedBeforeOuterAnswered = false;
  int QueuedResult = -1;
};
TQueuedRun gQueued;

void CALLBACK QueuedTick(HWND, UINT, UINT_PTR, DWORD) {
  TInfoForm& up = InfoForm();
  if (!up.InModal() || !up.Visible()) return;
  const std::wstring text = up.Message().Text();
  if (gQueued.Shown.empty() || gQueued.Shown.back() != text) gQueued.Shown.push_back(text);
  if (text == L"outer" && !gQueued.Queued) {
    gQueued.Queued = true;
    QueueMessage(TInfoForm::TVariant::Warning, L"queued", [](int r) { gQueued.QueuedResult = r; });
  } else if (text == L"outer" && !gQueued.OuterAnswered) {
    gQueued.OuterAnswered = true;
    PostClick(up.BtnOK().Hwnd());
  } else if (text == L"queued") {
    if (!gQueued.OuterAnswered) gQueued.QueuedBeforeOuterAnswered = true;
    PostClick(up.BtnRetry().Caption().Hwnd());
  }
}

TEST_F(DialogsTest, QueuedMessageShowsOnceTheOpenOneIsAnsweredAndCancelAnswersTheRest) {
  gQueued = TQueuedRun();
  const UINT_PTR timer = SetTimer(nullptr, 0, 30, QueuedTick);
  const int outer = ShowCommonInfo(L"outer");
  for (int i = 0; i < 500 && gQueued.QueuedResult == -1; ++i) test::PumpFor(20);
  KillTimer(nullptr, timer);
  EXPECT_EQ(kMrOk, outer);
  EXPECT_EQ(kMrRetry, gQueued.QueuedResult);
  EXPECT_EQ((std::vector<std::wstring>{L"outer", L"queued"}), gQueued.Shown);
  EXPECT_FALSE(gQueued.QueuedBeforeOuterAnswered);
  EXPECT_FALSE(MessagePending());

  // The program ends: what is queued is answered with cancel, never shown.
  std::vector<int> answers;
  QueueMessage(TInfoForm::TVariant::Info, L"a", [&](int r) { answers.push_back(r); });
  QueueMessage(TInfoForm::TVariant::Error, L"b", [&](int r) { answers.push_back(r); });
  EXPECT_TRUE(MessagePending());
  CancelMessages();
  test::Pump();
  EXPECT_EQ((std::vector<int>{kMrCancel, kMrCancel}), answers);
  EXPECT_FALSE(InfoForm().Visible());
  EXPECT_TRUE(IsWindowEnabled(FHost.Hwnd()));
}

TEST_F(DialogsTest, AboutLinkCarriesTheLanguageAndDescriptionReloadsOverrides) {
  test::TTempDir dir;
  TAboutForm about(FHost.Hwnd(), L"http://zelmarine.test/", L"2.5.0", dir.Path() + L"\\");
  std::vector<std::wstring> messages, opened;
  about.ShowPlainMessage = [&](const std::wstring& m) { messages.push_back(m); };
  about.OpenAddress = [&](const std::wstring& u) { opened.push_back(u); };
  EXPECT_EQ(L"Version: 2.5.0", about.VersionLabel().Text());
  EXPECT_EQ(L"http://zelmarine.test/", about.LinkLabel().Text());

  lang::SetActiveLanguage(18);
  SendMessageW(about.LinkLabel().Hwnd(), BM_CLICK, 0, 0);
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ(L"http://zelmarine.test/?setlang=ru&redir=/", opened[0]);

  // The Russian texts as built, then a translator's override file read over them.
  EXPECT_EQ(lang::Text(L"TAboutForm", L"Caption"), about.Header().Title());
  EXPECT_NE(L"About Zelmarine", about.Header().Title());
  const std::wstring sib = dir.File(L"forms.sib"), sil = dir.File(L"forms.sil");
  SendMessageW(about.DescriptionLabel().Hwnd(), BM_CLICK, 0, 0);
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ(L"Language file not found\r\n" + sib + L"\r\n" + sil, messages[0]);
  test::WriteFileBytes(sil, "@language 18 ru\n[TAboutForm]\nCaption = Proba\n");
  SendMessageW(about.DescriptionLabel().Hwnd(), BM_CLICK, 0, 0);
  EXPECT_EQ(1u, messages.size());
  EXPECT_EQ(L"Proba", about.Header().Title());

  // Closing from its close button.
  PostClick(about.Header().CloseButton().Hwnd());
  EXPECT_EQ(kMrCancel, about.ShowModal());
  test::LoadBuiltLanguages();
}

TEST_F(DialogsTest, LanguageChooserPlacesEighteenLanguagesAndChooses) {
  TSetLangForm chooser(FHost.Hwnd());
  struct {
    int Id;
    int FlagX, X, Y;
    const wchar_t* Name;
  } cases[] = {{1, 6, 39, 5, L"English (US)"}, {6, 6, 39, 155, L"Italiano"}, {7, 125, 158, 5, L"Polski"},
               {12, 125, 158, 155, L"Suomi"}, {13, 245, 278, 5, L"Norsk"},
               {17, 245, 278, 125, L"\u65E5\u672C\u8A9E"},
               {18, 245, 278, 155, L"\u0420\u0443\u0441\u0441\u043A\u0438\u0439"}};
  for (const auto& c : cases) {
    RECT label = chooser.LanguageLabel(c.Id).Bounds();
    EXPECT_EQ(c.X, label.left) << c.Id;
    EXPECT_EQ(c.Y, label.top) << c.Id;
    EXPECT_EQ(c.Name, chooser.LanguageLabel(c.Id).Text());
    RECT flag = chooser.Flag(c.Id).Bounds();
    EXPECT_EQ(c.FlagX, flag.left) << c.Id;
    EXPECT_EQ(c.Y, flag.top) << c.Id;
    EXPECT_EQ(L"flag_" + std::to_wstring(c.Id), chooser.Flag(c.Id).Text());
  }
  // Over the main window's language button: right edges meet, bottom 20 below its top.
  chooser.ShowAt(RECT{600, 560, 638, 580});
  RECT r = chooser.Bounds();
  EXPECT_EQ(600 + 38 - 365, r.left);
  EXPECT_EQ(560 - 197 + 20, r.top);

  int chosen = 0, left = 0;
  chooser.OnLanguageChosen = [&](int id) { chosen = id; };
  chooser.OnLeave = [&] { ++left; };
  test::SendMouse(chooser.LanguageLabel(18).Hwnd(), WM_LBUTTONDOWN, 2, 2);
  test::SendMouse(chooser.LanguageLabel(18).Hwnd(), WM_LBUTTONUP, 2, 2);
  EXPECT_EQ(18, chosen);
  EXPECT_EQ(18, lang::ActiveLanguage());
  EXPECT_EQ(1, left);
  EXPECT_FALSE(chooser.Visible());
  EXPECT_EQ(L"flag_18", chooser.CornerFlag().Text());
}

// Every dialog made and freed a hundred times leaves the owner counts as they were.
TEST_F(DialogsTest, EveryDialogAHundredTimesLeavesTheCountsAsTheyWere) {
  auto once = [&] {
    TInfoForm info(FHost.Hwnd());
    info.Prepare(TInfoForm::TVariant::Warning, L"Message");
    TAboutForm about(FHost.Hwnd(), L"http://x.test/", L"1.0", L"C:\\");
    about.Prepare();
    TSetLangForm chooser(FHost.Hwnd());
    TWaitForm wait;
    wait.DoWait(RECT{0, 0, 50, 50}, true);
    // Cut short: it never waits past its time limit, and closes all the same.
    EXPECT_FALSE(wait.CloseWait(0));
    EXPECT_FALSE(wait.Visible());
    test::Pump();
  };
  once();
  const auto before = test::TLiveSnapshot::Take();
  for (int i = 0; i < 100; ++i) once();
  EXPECT_EQ("", test::TLiveSnapshot::Take().DiffFrom(before));
}

}  // namespace
}  // namespace zel::ui
