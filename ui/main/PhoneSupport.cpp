// Phone support in the main window's header: the pictures the service sends with a scan answer,
// kept in the private temporary folder between runs, the first of them shown at 15,10 with the
// answer's phone number beside it.
#include <algorithm>

#include "core/DebugLog.h"
#include "core/win/Handle.h"
#include "service/formats/Base64.h"
#include "ui/main/MainForm.h"

namespace zel::ui {

namespace {

constexpr wchar_t kShowPhSupp[] = L"ShowPhSupp";
// The picture stays above the page strip (at y 50) and clear of the window buttons.
constexpr int kMaxPictureWidth = 400;
constexpr int kMaxPictureHeight = 38;

// Writes through a temporary name, so a cut-off write never leaves half a picture behind.
bool WritePicture(const std::wstring& path, const std::string& bytes) {
  const std::wstring temp = path + L".part";
  bool ok = false;
  {
    THandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    ok = file.IsValid() && WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
  }
  ok = ok && MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

}  // namespace

std::wstring TMainForm::PhoneSupportFile(int i) const {
  return FVars.PTmpDir + L"\\phsp" + std::to_wstring(i) + L".png";
}

void TMainForm::TakePhoneSupport(const TServerAnswHeader& answer) {
  FStore.WriteFlag(kShowPhSupp, answer.ShowPhSupp ? 1 : 0);
  if (!answer.PhSuppNumber.empty()) FSettings.PhSuppNumber = answer.PhSuppNumber;
  // The pictures are bytes from the network: a run with administrator rights neither writes
  // them where an unelevated run reads them nor decodes what an unelevated run left there.
  if (answer.ShowPhSupp && !Distrusted()) {
    for (int i = 1; i <= 2; ++i) {
      const std::wstring& text = answer.PhSuppImgDataArr[i];
      if (text.empty()) continue;
      const std::string bytes = Base64Decode(std::string(text.begin(), text.end()));
      if (!WritePicture(PhoneSupportFile(i), bytes)) DebugLog(L"Phone support picture not written: " + PhoneSupportFile(i));
    }
  }
  LoadPhoneSupport();
}

void TMainForm::LoadPhoneSupport() {
  const std::wstring file = PhoneSupportFile(1);
  const bool wanted = FStore.ReadFlag(kShowPhSupp) == 1 && !Distrusted() &&
                      GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (wanted) {
    // A file that does not decode leaves the picture shown before.
    TPicture picture = LoadPictureFile(file);
    if (!picture.Empty()) {
      const int w = std::min(picture.Width(), kMaxPictureWidth);
      const int h = std::min(picture.Height(), kMaxPictureHeight);
      FPhSupp.SetPicture(std::move(picture));
      FPhSupp.SetBounds(15, 10, w, h);
      FPhSuppNumber.SetBounds(15 + w + 8, 10 + (h - 22) / 2, 320, 22);
    } else {
      DebugLog(L"Phone support picture not decoded: " + file);
    }
  }
  const bool shown = wanted && !FPhSupp.Picture().Empty();
  FPhSupp.Show(shown);
  FPhSuppNumber.SetText(FSettings.PhSuppNumber);
  FPhSuppNumber.Show(shown && !FSettings.PhSuppNumber.empty());
}

}  // namespace zel::ui
