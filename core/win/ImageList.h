#pragma once
// Owner of an image list, counted in the live-object counts. A list made with ImageList_Create
// is destroyed with ImageList_Destroy; a list another API hands out together with its own
// release call (the setup API's class image list) carries that call instead.
#include <windows.h>
// needs the Windows types declared first
#include <commctrl.h>

#include <functional>

namespace zel {

class TImageList {
 public:
  using TRelease = std::function<void(HIMAGELIST)>;

  TImageList() = default;
  // Released with ImageList_Destroy.
  explicit TImageList(HIMAGELIST list);
  TImageList(HIMAGELIST list, TRelease release);
  ~TImageList() { Destroy(); }
  TImageList(const TImageList&) = delete;
  TImageList& operator=(const TImageList&) = delete;
  TImageList(TImageList&& other) noexcept;
  TImageList& operator=(TImageList&& other) noexcept;

  HIMAGELIST Get() const { return FList; }
  explicit operator bool() const { return FList != nullptr; }
  void Destroy();

 private:
  HIMAGELIST FList = nullptr;
  TRelease FRelease;
};

}  // namespace zel
