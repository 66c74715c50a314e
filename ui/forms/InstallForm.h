#pragma once
// The install window: a modal window an installation run is shown in. It starts the install
// worker, shows the step, the archive or device at hand, sizes, speed and the gauge while the
// worker feeds it, lets the user cancel while downloading and unpacking, and ends with the
// message the run's outcome calls for. Made once by the main window and reused for every run.
#include <functional>
#include <string>

#include "core/worker/Worker.h"
#include "install/InstallThread.h"
#include "install/InstallView.h"
#include "install/SpeedMeter.h"
#include "ui/forms/FormFrame.h"
#include "ui/widgets/Form.h"

namespace zel::ui {

class TDrvInstallForm : public TForm, public TInstallView {
 public:
  static constexpr int kWidth = 500;
  static constexpr int kHeight = 204;
  static constexpr UINT_PTR kProgAnimTimer = 1;

  explicit TDrvInstallForm(HWND owner);
  ~TDrvInstallForm() override;

  // What a run needs of the program, asked at each start (the device list, paths, proxy...).
  std::function<TInstallEnv()> MakeEnv;
  // The question before a cancel (tests answer it themselves).
  TConfirmFn Confirm = ConfirmYesNo;
  // Restarts Windows after the user accepted the restart prompt; true when Windows accepted.
  std::function<bool()> RestartWindowsFn;
  // Ends the program after an accepted restart.
  std::function<void()> EndProgram;
  // The window the run is centred on.
  HWND CenterWindow = nullptr;
  // Driver save and unpack folders; 32-bit Windows.
  std::wstring SavePath, UnzippedPath;
  bool Isx86System = true;

  // The run: prepares the texts, starts the worker and shows the window modally until the
  // worker has ended and its outcome was shown. Returns false when the worker could not start.
  bool DoInstall();

  std::wstring DrvInstUID;         // the device to install; empty: every offer
  bool DrvInstThreadWork = false;  // a run is going on
  bool InstCancelled = false;      // the user confirmed a cancel
  bool NeedRescan = false;         // the main window should scan again

  // The cancel request of the button and the close image.
  void BtnCancelImClick();
  // The program ends: a run going on is cancelled as a confirmed cancel would (an open cancel
  // question counts as its "Yes" and closes), and waited for, a helper under way included.
  void CancelForExit();
  bool CancelEnabled() const { return BtnCancelIm.Enabled(); }
  HWND CancelButton() const { return BtnCancelIm.Hwnd(); }
  HWND CloseImage() { return FHeader.CloseImage().Hwnd(); }
  TGauge& DownProg() { return FDownProg; }
  // Texts as shown (tests and screenshots).
  std::wstring TitleText() { return FHeader.Title().Text(); }
  std::wstring DeviceText() const { return Label10.Text(); }
  std::wstring ArchiveText() const { return Label1.Text(); }
  std::wstring SizeText() const { return Label3.Text(); }
  std::wstring BytesText() const { return Label5.Text(); }
  std::wstring SpeedText() const { return Label4.Text(); }
  // What each device's helper run came to in the last run ("uid=text").
  const std::vector<std::wstring>& DeviceResults() const { return FResults; }
  // The message the last run ended with (empty: none).
  const std::wstring& LastMessage() const { return FLastMessage; }

  // TInstallView
  void ShowStepTitle(int step) override;
  void ResetProgressTexts() override;
  void StartGaugeAnimation() override;
  void ShowRestorePointText() override;
  void StopGaugeAnimation() override;
  void EnableCancel() override;
  void DisableCancel() override;
  void ShowArchiveProgress(const TInstallProgress& p) override;
  void ShowDownloadProgress(const TInstallProgress& p) override;
  void ShowUnpackProgress(const TInstallProgress& p) override;
  void ShowInstallProgress(const TInstallProgress& p) override;
  void ShowDeviceResult(const std::wstring& deviceUID, const std::wstring& devName, uint32_t code,
                        const std::wstring& text, bool needReboot) override;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool CanClose() override;
  void BeforeShow() override;

 private:
  void ApplyTexts();
  void ShowStepLabels(bool downloading);
  std::wstring ArchiveLine(const TInstallProgress& p) const;
  std::wstring FitLabelText(const std::wstring& text) const;
  void ProgAnimTimerTimer();
  void InstallThreadDone(TDrvInstallThread& t);

  TFormHeader FHeader;
  TLabel Label8, Label10, Label6, Label1, Label2, Label3, Label5, Label7, Label4;
  TGauge FDownProg;
  TCancelButton BtnCancelIm;
  TWorkerLink FLink;
  TDrvInstallThread* DrvInstallThread = nullptr;  // the running worker, not owned
  int FCurrProgBg = 0;
  bool FEnding = false;  // the end handler runs
  bool FAsking = false;  // the cancel question is open
  bool FExitCancel = false;  // the program ends: the open question's answer is "Yes"
  std::wstring FLastProgrText;
  TSpeedMeter FSpeed;
  std::vector<std::wstring> FResults;
  std::wstring FLastMessage;
};

}  // namespace zel::ui
