// The IDispatch half of a dual interface. Late binding goes through the type
// library, which the component registers with its class objects; until that
// is in place the objects answer vtable calls only, and every dispatch call
// reports that no type information is available.
#pragma once

#include "platform/com.h"

namespace zx {

template <class Interface>
class DualInterface : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return TYPE_E_LIBNOTREGISTERED;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return TYPE_E_LIBNOTREGISTERED;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return TYPE_E_LIBNOTREGISTERED;
  }
};

}  // namespace zx

template <class Interface>
struct zx::IidOf<zx::DualInterface<Interface>> : zx::IidOf<Interface> {};
template <class Interface>
struct zx::ParentOf<zx::DualInterface<Interface>> : zx::ParentOf<Interface> {};
