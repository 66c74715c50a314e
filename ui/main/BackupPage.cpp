// The backup page: every device of the local list as a tree under its class, the
// installed driver of the device under the mouse, and the backup button.
#include <algorithm>

#include "core/DebugLog.h"
#include "core/win/Gdi.h"
#include "ui/lang/Lang.h"
#include "ui/main/BackupPage.h"
#include "ui/main/ControlIds.h"

namespace zel::ui {

namespace {

constexpr COLORREF kDetailGrey = Rgb(0x888888);
// The class whose picture stands in for classes without one of their own.
const wchar_t kSystemClass[] = L"{4D36E97D-E325-11CE-BFC1-08002BE10318}";

// Node data: the device position in the low word, the class position in the high word.
LPARAM NodeData(int device, int cls) { return static_cast<LPARAM>((static_cast<DWORD>(cls) << 16) | (device & 0xFFFF)); }
int NodeDevice(LPARAM data) { return static_cast<int>(data & 0xFFFF); }

// The program's own 16-pixel picture of a class (its class icon resource), premultiplied.
TGdiObject SmallClassBitmap(const std::wstring& guid) {
  std::wstring name;
  for (wchar_t c : guid)
    if (c != L'{' && c != L'}' && c != L'-') name += c;
  TPicture picture = LoadPngResource(name + L"_ICO32");
  if (picture.Empty()) return {};
  TDib dib = CreateDib(16, 16);
  TMemoryDC dc;
  if (!dib.Bitmap.IsValid() || !dc.Get()) return {};
  {
    TSelectObject select(dc.Get(), dib.Bitmap.Get());
    picture.Draw(dc.Get(), 0, 0, 16, 16);
    GdiFlush();
  }
  return std::move(dib.Bitmap);
}

}  // namespace

void TBackupPage::SetClassImages(TImageList list) {
  // The tree points at the new list before the old one goes.
  TImageList old = std::move(FClassImages);
  FClassImages = std::move(list);
  FTree.SetImageList(FClassImages.Get());
}

void TBackupPage::Build(TPanel& page) {
  HWND p = page.Hwnd();
  MakeTitle(FTitle, p, 30, 20, 690);
  ids::SetId(FTitle.Hwnd(), ids::kPageTitle + 1);
  FLabelInfo.Create(p, 31, 48, 690, 18, L"");
  FLabelInfo.SetColor(Rgb(0x606870));
  FTree.Create(p, 31, 72, 476, 356);
  FTree.SetBorderColor(Rgb(0xD0D8E0));
  TFontSpec f;
  f.Points = 8;
  FTree.SetFont(f);
  FTree.SetItemHeight(17);
  FTree.OnHotChange = [this](LPARAM data) { ShowDetails(data); };
  // The system's class pictures may have come with the device count, before the page was built.
  if (FClassImages) FTree.SetImageList(FClassImages.Get());
  for (int i = 0; i < 4; ++i) {
    FCaptions[i].Create(p, 527, 80 + 58 * i, 200, 18, L"");
    TFontSpec bold;
    bold.Bold = true;
    FCaptions[i].SetFont(bold);
    // Three lines: the hint is long in some languages.
    FValues[i].Create(p, 527, 98 + 58 * i, 210, 40, L"");
    FValues[i].SetWordWrap(true);
    ids::SetId(FValues[i].Hwnd(), ids::kDriverDetail + i);
  }
  FBtnBackup.Create(p, 527, 398, 200, 30, L"btn_200_30_blue", L"");
  FBtnBackup.OnClick = [this] { FHost.BackUp(); };
  ids::SetId(FTree.Control(), ids::kDeviceTree);
  ids::SetId(FBtnBackup.Hwnd(), ids::kBackupNow);
  ShowDetails(0);
}

void TBackupPage::Show(bool listsRead, int listGeneration) {
  FBtnBackup.Reset();
  if (!listsRead) return;
  DebugLog(L"RootNodeCount: " + std::to_wstring(FTree.Count() > 0 ? 1 : 0));
  // Also refilled after a scan rewrote the lists: the nodes point into them.
  if ((FTree.Count() == 0 || FTreeGeneration != listGeneration) && !FHost.Busy()) Fill(listGeneration);
}

void TBackupPage::ApplyTexts() {
  auto t = [](const wchar_t* id) { return lang::Text(L"TMainForm", id); };
  FTitle.SetText(t(L"ts2LabelTitle.Caption"));
  FitTitle(FTitle);
  FLabelInfo.SetText(t(L"ts2LabelInfo.Caption"));
  static const wchar_t* const kBackup[4] = {L"ts2Label5.Caption", L"ts2Label7.Caption", L"ts2Label9.Caption",
                                            L"ts2Label11.Caption"};
  for (int i = 0; i < 4; ++i) FCaptions[i].SetText(t(kBackup[i]));
  FBtnBackup.SetCaption(t(L"ts2BtnBackupLb.Caption"));
  if (FValues[1].Text() == L"-") ShowDetails(0);
}

void TBackupPage::Fill(int listGeneration) {
  DebugLog(L"Init backup tree");
  const TGUIDList& classes = FHost.Classes();
  const TDrvList& devices = FHost.Devices();
  FTreeGeneration = listGeneration;
  FTree.BeginUpdate();
  FTree.Clear();
  int systemIm = 0;
  for (int i = 1; i <= classes.Count(); ++i)
    if (classes[i].ClassGUID == kSystemClass) {
      systemIm = classes[i].ClassIm;
      break;
    }
  // Without the system's class pictures (Wine has none) the tree takes the program's own.
  std::vector<int> own;
  if (!FClassImages) {
    TImageList images(ImageList_Create(16, 16, ILC_COLOR32, classes.Count() + 1, 4));
    own.assign(static_cast<size_t>(classes.Count()) + 1, -1);
    for (int i = 1; i <= classes.Count() && images; ++i) {
      TGdiObject bmp = SmallClassBitmap(classes[i].ClassGUID);
      if (bmp.IsValid()) own[static_cast<size_t>(i)] = ImageList_Add(images.Get(), bmp.Bitmap(), nullptr);
    }
    for (int i = 1; i <= classes.Count(); ++i)
      if (classes[i].ClassGUID == kSystemClass && own[static_cast<size_t>(i)] >= 0) own[0] = own[static_cast<size_t>(i)];
    // The tree points at the new list before the old one goes.
    FTree.SetImageList(images.Get());
    FTreeImages = std::move(images);
  }
  auto image = [&](int cls) {
    if (!own.empty()) {
      int im = cls >= 1 && cls <= classes.Count() ? own[static_cast<size_t>(cls)] : -1;
      return im >= 0 ? im : std::max(own[0], 0);
    }
    int im = cls >= 1 && cls <= classes.Count() ? classes[cls].ClassIm : 0;
    return im != 0 ? im : systemIm;
  };
  HTREEITEM root = FTree.Add(TVI_ROOT, FHost.Info().SysUserName, image(0), NodeData(0, 0));
  for (int i = 1; i <= classes.Count(); ++i) {
    const TGUIDRec& c = classes[i];
    HTREEITEM cls = FTree.Add(root, c.ClassName, image(i), NodeData(0, i));
    // The same GUID text exactly: a record spelt in another letter case is not of this class.
    for (int j = 1; j <= devices.Count(); ++j)
      if (devices[j].ClassGUID == c.ClassGUID) FTree.Add(cls, devices[j].DevName, image(i), NodeData(j, i));
  }
  FTree.ExpandAll();
  FTree.EndUpdate();
  ShowDetails(0);
  DebugLog(L"Init backup completed");
}

void TBackupPage::ShowDetails(LPARAM data) {
  const TDrvList& devices = FHost.Devices();
  const int device = NodeDevice(data);
  if (device >= 1 && device <= devices.Count()) {
    const TDrvRec& d = devices[device];
    const TWindowsTypeEx& win = FHost.Info().WindowsTypeEx;
    const std::wstring windows = win.Product.empty() ? win.FullName : win.Product;
    const std::wstring values[4] = {d.ProviderName, d.DriverVersion, d.DriverDate, windows};
    for (int i = 0; i < 4; ++i) {
      FValues[i].SetText(values[i]);
      FValues[i].SetColor(GetSysColor(COLOR_WINDOWTEXT));
    }
    return;
  }
  FValues[0].SetText(lang::Msg(L"strrsPleaseSelectDriver"));
  for (int i = 1; i < 4; ++i) FValues[i].SetText(L"-");
  for (TLabel& v : FValues) v.SetColor(kDetailGrey);
}

}  // namespace zel::ui
