#pragma once
// The language chooser: eighteen flags and language names in three columns, on a dark
// translucent window cut to the outline of its mask picture.
#include <functional>
#include <memory>
#include <vector>

#include "ui/widgets/Form.h"
#include "ui/widgets/PictureBox.h"

namespace zel::ui {

class TSetLangForm : public TForm {
 public:
  static constexpr int kWidth = 365;
  static constexpr int kHeight = 197;
  explicit TSetLangForm(HWND owner);
  ~TSetLangForm() override;

  // Places the chooser so its corner button lies over the main window's language button
  // (given in screen coordinates) and shows it.
  void ShowAt(const RECT& languageButton);
  // Chooses language n (1..18) as a click on its name does.
  void Choose(int id);
  TLabel& LanguageLabel(int id) { return *FLabels[static_cast<size_t>(id - 1)]; }
  TPictureBox& Flag(int id) { return *FFlags[static_cast<size_t>(id - 1)]; }
  TPictureBox& CornerFlag() { return FCornerFlag; }
  bool HasRegion() const { return FHasRegion; }

  // After the language changed (the main window re-applies its page).
  std::function<void(int id)> OnLanguageChosen;
  // When the chooser closes, chosen or not (the main window shows its language button again).
  std::function<void()> OnLeave;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void PaintBackground(HDC dc, const RECT& client) override;
  void Closed() override;

 private:
  std::vector<std::unique_ptr<TPictureBox>> FFlags;
  std::vector<std::unique_ptr<TLabel>> FLabels;
  TPictureBox FCornerButton;
  TPictureBox FCornerFlag;
  TRegion FOutline;  // a copy of the window's region, for the outline line
  bool FHasRegion = false;
};

}  // namespace zel::ui
