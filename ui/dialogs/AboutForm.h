#pragma once
// The about window: version, project link, description, legal notice and publisher.
#include <functional>

#include "ui/dialogs/DialogHeader.h"
#include "ui/widgets/Form.h"

namespace zel::ui {

class TAboutForm : public TForm {
 public:
  static constexpr int kWidth = 500;
  // projUrl: the project's address; version: the program's short version text; appDir: the
  // program's folder with its closing backslash (where translators put override files).
  TAboutForm(HWND owner, const std::wstring& projUrl, const std::wstring& version, const std::wstring& appDir);
  ~TAboutForm() override;

  TLabel& LinkLabel() { return FLink; }
  TLabel& DescriptionLabel() { return FDescription; }
  TLabel& VersionLabel() { return FVersion; }
  TDialogHeader& Header() { return FHeader; }
  // The address the link opens: the project address with the language and the page.
  std::wstring LinkTarget() const;
  // Lays the window out and fits its height, as before it is shown.
  void Prepare();

  // A plain message box; tests replace it.
  std::function<void(const std::wstring& text)> ShowPlainMessage;
  // Opens an address; tests replace it.
  std::function<void(const std::wstring& url)> OpenAddress;

 protected:
  void BeforeShow() override;
  void Closed() override;

 private:
  void ApplyTexts();
  void ReloadTranslations();
  std::wstring FProjUrl, FAppDir;
  TDialogHeader FHeader;
  TLabel FLink, FDescription, FVersion, FNotice, FPublisher;
  TFader FFader;
  int FHook = 0;
};

}  // namespace zel::ui
