// The texts of pages 2 to 5 in the current language.
#include <algorithm>

#include "ui/lang/Lang.h"
#include "ui/main/MainForm.h"

namespace zel::ui {

namespace {
std::wstring T(const wchar_t* id) { return lang::Text(L"TMainForm", id); }
}  // namespace

void TMainForm::ApplyPageTexts() {
  // Driver request.
  ts7LabelInfo.SetText(T(L"ts7LabelInfo.Caption"));
  static const wchar_t* const kRequest[5] = {L"ts7Label1.Caption", L"ts7Label2.Caption", L"ts7Label3.Caption",
                                             L"ts7Label4.Caption", L"ts7Label5.Caption"};
  for (int i = 0; i < 5; ++i) ts7Captions[i].SetText(T(kRequest[i]));
  ts7BtnRequest.SetCaption(T(L"ts7BtnRequestLb.Caption"));
  // The device groups are translated; what the user typed or chose stays as it is.
  const std::wstring group = ts7ComboBox1.Text();
  std::vector<std::wstring> groups;
  for (int i = 1; i <= 24; ++i) groups.push_back(T((L"ts7ComboBox1.Item" + std::to_wstring(i)).c_str()));
  ts7ComboBox1.SetItems(groups);
  ts7ComboBox1.SetText(group);

  // Backup.
  ts2LabelInfo.SetText(T(L"ts2LabelInfo.Caption"));
  static const wchar_t* const kBackup[4] = {L"ts2Label5.Caption", L"ts2Label7.Caption", L"ts2Label9.Caption",
                                            L"ts2Label11.Caption"};
  for (int i = 0; i < 4; ++i) ts2Captions[i].SetText(T(kBackup[i]));
  ts2BtnBackup.SetCaption(T(L"ts2BtnBackupLb.Caption"));
  if (ts2Values[1].Text() == L"-") ts2ShowDetails(0);

  // Tools.
  ts3LabelInfo.SetText(T(L"ts3LabelInfo.Caption"));
  ts3BtnTool[0].SetCaption(T(L"ts3BtnTool1Lb.Caption"));
  ts3BtnTool[1].SetCaption(T(L"ts3BtnTool2Lb.Caption"));
  for (int i = 0; i < 2; ++i) ts3LabelName[i].SetText(i == 0 ? FSettings.DTool1Name : FSettings.DTool2Name);
  ts3UpdateInstalled();

  // Settings.
  static const wchar_t* const kSettings[7] = {L"ts8Label2.Caption", L"ts8Label3.Caption", L"ts8Label4.Caption",
                                              L"ts8Label5.Caption", L"ts8Label6.Caption", L"ts8Label7.Caption",
                                              L"ts8Label8.Caption"};
  for (int i = 0; i < 7; ++i) ts8Labels[i].SetText(T(kSettings[i]));
  ts8BtnOK.SetCaption(T(L"ts8BtnOKLb.Caption"));
  ts8BtnCancel.SetCaption(T(L"ts8BtnCancelLb.Caption"));
  ts8LabelHidden.SetText(T(L"ts8LabelHidden.Caption"));
  ts8BtnShowAgain.SetCaption(T(L"ts8BtnShowAgainLb.Caption"));
  if (ts8HiddenList) ts8FillHiddenList();
}

}  // namespace zel::ui
