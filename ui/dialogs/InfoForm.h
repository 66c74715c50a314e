#pragma once
// The program's message dialog in its four variants, and the functions that show them.
#include <functional>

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
// The message dialog the user faces: the one open on top, else the one the next message uses
// (made on first use).
TInfoForm& InfoForm();
// Frees the program's dialogs (at exit, and in tests).
void DestroyDialogs();

// One message at a time faces the user. A message raised while another is open waits until
// that one is answered and shows then; each call returns its own answer. Nothing is dropped:
// only CancelMessages answers the waiting and open ones with cancel.
int ShowCommonError(const std::wstring& message);
int ShowCommonInfo(const std::wstring& message);
int ShowCommonWarning(const std::wstring& message);
int ShowRebootPrompt(const std::wstring& message);
// True only when the user pressed OK.
bool ShowCommonQuestion(const std::wstring& message);

// For callers that must not wait for the answer (a worker's question, a worker's end): the
// message is queued, shown once no other is open, and done gets its answer on this thread
// (cancel when CancelMessages comes first). errMsgFull is kept with the dialog while it shows.
void QueueMessage(TInfoForm::TVariant variant, const std::wstring& message, std::function<void(int)> done,
                  const std::wstring& errMsgFull = L"");
// A message is open or waiting to be shown.
bool MessagePending();
// Answers every open, waiting and queued message with cancel (the program ends; a scan ended
// and its result replaces them).
void CancelMessages();

}  // namespace zel::ui
