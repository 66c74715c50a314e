#include "devices/Wmi.h"

#include <windows.h>
// needs the Windows types declared first
#include <wbemidl.h>

#include "core/DebugLog.h"
#include "core/win/Com.h"
#include "core/win/Error.h"
#include "devices/DevText.h"

namespace zel {
namespace {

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
  TComApartment FCom;  // first member: released last, after the interfaces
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
