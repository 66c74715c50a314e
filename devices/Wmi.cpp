#include "devices/Wmi.h"

#include <windows.h>
// needs the Windows types declared first
#include <wbemidl.h>

#include "core/DebugLog.h"
#include "core/win/Error.h"
#include "devices/DevText.h"

namespace zel {
namespace {

// Releases one COM interface.
template <class T>
class TComPtr {
 public:
  TComPtr() = default;
  ~TComPtr() {
    if (FPtr) FPtr->Release();
  }
  TComPtr(const TComPtr&) = delete;
  TComPtr& operator=(const TComPtr&) = delete;
  T** Out() { return &FPtr; }
  T* operator->() const { return FPtr; }
  T* Get() const { return FPtr; }

 private:
  T* FPtr = nullptr;
};

class TBstr {
 public:
  explicit TBstr(const std::wstring& s) : FStr(SysAllocString(s.c_str())) {}
  ~TBstr() { SysFreeString(FStr); }
  TBstr(const TBstr&) = delete;
  TBstr& operator=(const TBstr&) = delete;
  BSTR Get() const { return FStr; }

 private:
  BSTR FStr;
};

class TVariant {
 public:
  TVariant() { VariantInit(&FVar); }
  ~TVariant() { VariantClear(&FVar); }
  TVariant(const TVariant&) = delete;
  TVariant& operator=(const TVariant&) = delete;
  VARIANT* Get() { return &FVar; }

 private:
  VARIANT FVar;
};

// COM for this thread while a connection lives; a thread that already runs COM in another
// model keeps it.
class TComInit {
 public:
  TComInit() {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    FUninit = hr == S_OK || hr == S_FALSE;
  }
  ~TComInit() {
    if (FUninit) CoUninitialize();
  }
  TComInit(const TComInit&) = delete;
  TComInit& operator=(const TComInit&) = delete;

 private:
  bool FUninit;
};

void Check(HRESULT hr, const wchar_t* what) {
  if (FAILED(hr)) RaiseOSError(what, static_cast<DWORD>(hr));
}

std::wstring VariantText(VARIANT* v) {
  if (v->vt == VT_EMPTY || v->vt == VT_NULL) return L"";
  if (v->vt != VT_BSTR) Check(VariantChangeType(v, v, 0, VT_BSTR), L"VariantChangeType");
  return v->bstrVal ? std::wstring(v->bstrVal, SysStringLen(v->bstrVal)) : std::wstring();
}

class TWmiConnection : public TWmiQuery {
 public:
  TWmiConnection() {
    Check(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                           reinterpret_cast<void**>(FLocator.Out())),
          L"CoCreateInstance(WbemLocator)");
    TBstr ns(L"root\\cimv2");
    Check(FLocator->ConnectServer(ns.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                  FServices.Out()),
          L"IWbemLocator::ConnectServer");
    Check(CoSetProxyBlanket(FServices.Get(), RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_NONE, nullptr,
                            RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                            EOAC_NONE),
          L"CoSetProxyBlanket");
  }

  std::vector<std::vector<std::wstring>> Select(const std::wstring& wql,
                                                const std::vector<std::wstring>& props) override {
    TBstr lang(L"WQL"), query(wql);
    TComPtr<IEnumWbemClassObject> rows;
    Check(FServices->ExecQuery(lang.Get(), query.Get(),
                               WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                               rows.Out()),
          L"IWbemServices::ExecQuery");
    std::vector<std::vector<std::wstring>> out;
    for (;;) {
      TComPtr<IWbemClassObject> row;
      ULONG got = 0;
      HRESULT hr = rows->Next(static_cast<LONG>(WBEM_INFINITE), 1, row.Out(), &got);
      Check(hr, L"IEnumWbemClassObject::Next");
      if (got == 0) break;
      std::vector<std::wstring> values;
      for (const std::wstring& p : props) {
        TVariant v;
        Check(row->Get(p.c_str(), 0, v.Get(), nullptr, nullptr), L"IWbemClassObject::Get");
        values.push_back(TrimText(VariantText(v.Get())));
      }
      out.push_back(std::move(values));
    }
    return out;
  }

 private:
  TComInit FCom;  // first member: released last, after the interfaces
  TComPtr<IWbemLocator> FLocator;
  TComPtr<IWbemServices> FServices;
};

}  // namespace

std::unique_ptr<TWmiQuery> ConnectWmi() {
  try {
    return std::make_unique<TWmiConnection>();
  } catch (const EOSError& e) {
    DebugLog(L"WMI not available: " + e.Text());
    return nullptr;
  }
}

}  // namespace zel
