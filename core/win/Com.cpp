#include "core/win/Com.h"

#include <objbase.h>

namespace zel {

TComApartment::TComApartment(DWORD model) {
  HRESULT hr = CoInitializeEx(nullptr, model);
  FUninit = hr == S_OK || hr == S_FALSE;
}

TComApartment::~TComApartment() {
  if (FUninit) CoUninitialize();
}

}  // namespace zel
