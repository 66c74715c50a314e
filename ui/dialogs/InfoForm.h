#pragma once
// The program's message dialog in its four variants, and the functions that show them.
#include "ui/dialogs/DialogHeader.h"
#include "ui/widgets/Form.h"

namespace zel::ui {

class TInfoForm : public TForm {
 public:
  static constexpr int kWidth = 498;
  explicit TInfoForm(HWND owner);
  ~TInfoForm() override;

  // Question: OK and Cancel, where Enter and Escape both answer Cancel (the safe answer).
  enum class TVariant { Error, Info, Warning, RebootPrompt, Question };
  // Sets up the variant and the message, shows the dialog modally, returns kMrOk, kMrCancel or
  // kMrRetry.
  int ShowVariant(TVariant variant, const std::wstring& message);
  // Sets up without showing (tests and screenshots look at a dialog as it would be shown).
  void Prepare(TVariant variant, const std::wstring& message);

  TSkinButton& BtnOK() { return FBtnOK; }
  TSkinButton& BtnCancel() { return FBtnCancel; }
  TSkinButton& BtnRetry() { return FBtnRetry; }
  TDialogHeader& Header() { return FHeader; }
  TLabel& Message() { return FMessage; }

  // The full error text of the last scan; cleared when the dialog closes.
  std::wstring ErrMsgFull;
  std::wstring InfoText;
  std::wstring InfoURL;

 protected:
  bool KeyPreview(WPARAM key) override;
  void BeforeShow() override;
  void Closed() override;

 private:
  void ApplyTexts();
  void FitHeight();
  TDialogHeader FHeader;
  TLabel FMessage;
  TLabel FLinkRow;
  TSkinButton FBtnOK, FBtnCancel, FBtnRetry;
  TFader FFader;
  TVariant FVariant = TVariant::Info;
  int FHook = 0;
};

// The dialogs' owner (the main window); dialogs made before it is known have none.
void SetDialogOwner(HWND owner);
HWND DialogOwner();
// The one message dialog of the program, made on first use.
TInfoForm& InfoForm();
// Frees the program's dialogs (at exit, and in tests).
void DestroyDialogs();

int ShowCommonError(const std::wstring& message);
int ShowCommonInfo(const std::wstring& message);
int ShowCommonWarning(const std::wstring& message);
int ShowRebootPrompt(const std::wstring& message);
// True only when the user pressed OK.
bool ShowCommonQuestion(const std::wstring& message);

}  // namespace zel::ui
