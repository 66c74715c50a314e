#pragma once
// The backup window: asks for a target folder, runs the backup worker into it, shows which
// device is being saved, lets the user stop, and says how the run ended and where the files
// are. Made once by the main window and reused.
#include <functional>
#include <string>

#include "core/worker/Worker.h"
#include "install/backup/BackupThread.h"
#include "ui/forms/FormFrame.h"
#include "ui/widgets/Form.h"

namespace zel::ui {

// Asks the user for a folder; empty when the choice was cancelled.
using TFolderChooser = std::function<std::wstring(HWND owner, const std::wstring& title)>;
// The shell's folder chooser (new dialog style, file-system folders only).
std::wstring ChooseFolderWithShell(HWND owner, const std::wstring& title);

class TDrvBkpForm : public TForm, public TBackupView {
 public:
  static constexpr int kWidth = 500;
  static constexpr int kHeight = 146;

  explicit TDrvBkpForm(HWND owner);
  ~TDrvBkpForm() override;

  // What a run needs of the program (the device list, paths), asked at each start.
  std::function<TBackupEnv()> MakeEnv;
  TFolderChooser ChooseFolder = ChooseFolderWithShell;
  HWND CenterWindow = nullptr;
  // The device tree's root of the main window, handed to the worker as it is.
  void* FRootNode = nullptr;

  // Prepares the texts, starts the backup and shows the window modally while it runs. False
  // when no backup ran (folder choice cancelled, folder not made, worker not started).
  bool ShowBkp();
  bool StartBackup();

  bool BkpThreadWork = false;
  std::wstring FBkpSaveDir;
  int FCurDP = 0;

  // The stop request of the button and the close image.
  void BtnCancelImClick();
  HWND StopButton() const { return BtnCancelIm.Hwnd(); }
  bool StopEnabled() const { return BtnCancelIm.Enabled(); }
  HWND CloseImage() { return FHeader.CloseImage().Hwnd(); }
  TGauge& DownProg() { return FDownProg; }
  std::wstring DeviceText() const { return Label10.Text(); }
  // How the last run ended, and the message it showed.
  TBackupOutcome LastOutcome() const { return FLastOutcome; }
  const std::wstring& LastMessage() const { return FLastMessage; }

  // TBackupView
  void ResetBackupProgress() override;
  void ShowBackupProgress(int max, int pos, const std::wstring& devName) override;

 protected:
  bool CanClose() override;
  void BeforeShow() override;

 private:
  void ApplyTexts();
  void BackupThreadDone(TBackupThread& t);

  TFormHeader FHeader;
  TLabel Label8, Label10;
  TGauge FDownProg;
  TCancelButton BtnCancelIm;
  TWorkerLink FLink;
  TBackupOutcome FLastOutcome = TBackupOutcome::NotRun;
  std::wstring FLastMessage;
  bool FStopRequested = false;
};

}  // namespace zel::ui
