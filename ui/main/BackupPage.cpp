// Page 3 of the main window: every device of the local list as a tree under its class, the
// installed driver of the device under the mouse, and the backup button.
#include <algorithm>

#include "core/DebugLog.h"
#include "ui/lang/Lang.h"
#include "ui/main/MainForm.h"

namespace zel::ui {

namespace {

constexpr COLORREF kDetailGrey = Rgb(0x888888);
// The class whose picture stands in for classes without one of their own.
const wchar_t kSystemClass[] = L"{4D36E97D-E325-11CE-BFC1-08002BE10318}";

// Node data: the device position in the low word, the class position in the high word.
LPARAM NodeData(int device, int cls) { return static_cast<LPARAM>((static_cast<DWORD>(cls) << 16) | (device & 0xFFFF)); }
int NodeDevice(LPARAM data) { return static_cast<int>(data & 0xFFFF); }

// The program's own 16-pixel picture of a class (its class icon resource), premultiplied.
HBITMAP SmallClassBitmap(const std::wstring& guid) {
  std::wstring name;
  for (wchar_t c : guid)
    if (c != L'{' && c != L'}' && c != L'-') name += c;
  TPicture picture = LoadPngResource(name + L"_ICO32");
  if (picture.Empty()) return nullptr;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = 16;
  bi.bmiHeader.biHeight = -16;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  if (!bmp || !dc) {
    if (dc) DeleteDC(dc);
    if (bmp) DeleteObject(bmp);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bmp);
  picture.Draw(dc, 0, 0, 16, 16);
  GdiFlush();
  SelectObject(dc, old);
  DeleteDC(dc);
  return bmp;
}

}  // namespace

void TMainForm::SetClassImageList(TImageList list) {
  // The tree points at the new list before the old one goes.
  TImageList old = std::move(FClassImages);
  FClassImages = std::move(list);
  ts2tvDevList.SetImageList(FClassImages.Get());
}

void TMainForm::BuildBackupPage(TPanel& page) {
  HWND p = page.Hwnd();
  ts2LabelInfo.Create(p, 31, 48, 690, 18, L"");
  ts2LabelInfo.SetColor(Rgb(0x606870));
  ts2tvDevList.Create(p, 31, 72, 476, 356);
  ts2tvDevList.SetBorderColor(Rgb(0xD0D8E0));
  TFontSpec f;
  f.Points = 8;
  ts2tvDevList.SetFont(f);
  ts2tvDevList.SetItemHeight(17);
  ts2tvDevList.OnHotChange = [this](LPARAM data) { ts2ShowDetails(data); };
  for (int i = 0; i < 4; ++i) {
    ts2Captions[i].Create(p, 527, 80 + 58 * i, 200, 18, L"");
    TFontSpec bold;
    bold.Bold = true;
    ts2Captions[i].SetFont(bold);
    // Three lines: the hint is long in some languages.
    ts2Values[i].Create(p, 527, 98 + 58 * i, 210, 40, L"");
    ts2Values[i].SetWordWrap(true);
  }
  ts2BtnBackup.Create(p, 527, 398, 200, 30, L"btn_200_30_blue", L"");
  ts2BtnBackup.OnClick = [this] { BackupButtonClick(); };
  ts2ShowDetails(0);
}

void TMainForm::ShowBackupPage(bool) {
  ts2BtnBackup.Reset();
  if (!DevListEmpty) {
    DebugLog(L"RootNodeCount: " + std::to_wstring(ts2tvDevList.Count() > 0 ? 1 : 0));
    // Also refilled after a scan rewrote the lists: the nodes point into them.
    if ((ts2tvDevList.Count() == 0 || FTreeGeneration != FListGeneration) && !FScanThreadWork) Fillts2sgDevList();
  }
}

void TMainForm::Fillts2sgDevList() {
  DebugLog(L"Init backup tree");
  FTreeGeneration = FListGeneration;
  ts2tvDevList.BeginUpdate();
  ts2tvDevList.Clear();
  int systemIm = 0;
  for (int i = 1; i <= FGuidList.Count(); ++i)
    if (FGuidList[i].ClassGUID == kSystemClass) {
      systemIm = FGuidList[i].ClassIm;
      break;
    }
  // Without the system's class pictures (Wine has none) the tree takes the program's own.
  std::vector<int> own;
  if (!FClassImages) {
    TImageList images(ImageList_Create(16, 16, ILC_COLOR32, FGuidList.Count() + 1, 4));
    own.assign(static_cast<size_t>(FGuidList.Count()) + 1, -1);
    for (int i = 1; i <= FGuidList.Count(); ++i) {
      HBITMAP bmp = images ? SmallClassBitmap(FGuidList[i].ClassGUID) : nullptr;
      if (!bmp) continue;
      own[static_cast<size_t>(i)] = ImageList_Add(images.Get(), bmp, nullptr);
      DeleteObject(bmp);
    }
    for (int i = 1; i <= FGuidList.Count(); ++i)
      if (FGuidList[i].ClassGUID == kSystemClass && own[static_cast<size_t>(i)] >= 0) own[0] = own[static_cast<size_t>(i)];
    // The tree points at the new list before the old one goes.
    ts2tvDevList.SetImageList(images.Get());
    FTreeImages = std::move(images);
  }
  auto image = [&](int cls) {
    if (!own.empty()) {
      int im = cls >= 1 && cls <= FGuidList.Count() ? own[static_cast<size_t>(cls)] : -1;
      return im >= 0 ? im : std::max(own[0], 0);
    }
    int im = cls >= 1 && cls <= FGuidList.Count() ? FGuidList[cls].ClassIm : 0;
    return im != 0 ? im : systemIm;
  };
  HTREEITEM root = ts2tvDevList.Add(TVI_ROOT, FInfo.SysUserName, image(0), NodeData(0, 0));
  for (int i = 1; i <= FGuidList.Count(); ++i) {
    const TGUIDRec& c = FGuidList[i];
    HTREEITEM cls = ts2tvDevList.Add(root, c.ClassName, image(i), NodeData(0, i));
    // The same GUID text exactly: a record spelt in another letter case is not of this class.
    for (int j = 1; j <= FDrvList.Count(); ++j)
      if (FDrvList[j].ClassGUID == c.ClassGUID) ts2tvDevList.Add(cls, FDrvList[j].DevName, image(i), NodeData(j, i));
  }
  ts2tvDevList.ExpandAll();
  ts2tvDevList.EndUpdate();
  ts2ShowDetails(0);
  DebugLog(L"Init backup completed");
}

void TMainForm::ts2ShowDetails(LPARAM data) {
  const int device = NodeDevice(data);
  if (device >= 1 && device <= FDrvList.Count()) {
    const TDrvRec& d = FDrvList[device];
    const std::wstring windows =
        FInfo.WindowsTypeEx.Product.empty() ? FInfo.WindowsTypeEx.FullName : FInfo.WindowsTypeEx.Product;
    const std::wstring values[4] = {d.ProviderName, d.DriverVersion, d.DriverDate, windows};
    for (int i = 0; i < 4; ++i) {
      ts2Values[i].SetText(values[i]);
      ts2Values[i].SetColor(GetSysColor(COLOR_WINDOWTEXT));
    }
    return;
  }
  ts2Values[0].SetText(lang::Msg(L"strrsPleaseSelectDriver"));
  for (int i = 1; i < 4; ++i) ts2Values[i].SetText(L"-");
  for (TLabel& v : ts2Values) v.SetColor(kDetailGrey);
}

}  // namespace zel::ui
