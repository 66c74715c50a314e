#pragma once
// Owner of an icon handle (DestroyIcon), counted in the live-object counts.
#include <windows.h>

namespace zel {

class TIcon {
 public:
  TIcon() = default;
  explicit TIcon(HICON icon);
  ~TIcon() { Destroy(); }
  TIcon(const TIcon&) = delete;
  TIcon& operator=(const TIcon&) = delete;
  TIcon(TIcon&& other) noexcept;
  TIcon& operator=(TIcon&& other) noexcept;

  HICON Get() const { return FIcon; }
  explicit operator bool() const { return FIcon != nullptr; }
  void Destroy();

 private:
  HICON FIcon = nullptr;
};

}  // namespace zel
