// The IDispatch half of a dual interface: late binding through the type
// library (Windows) or our own dispatch over the same table of members
// (Linux), each available while the type library is registered. A call
// reaches the member through the interface's own table of members, so an
// aggregated object's calls go through the same boundary as vtable calls.
#pragma once

#include "objects/interface_tables.h"
#include "platform/com.h"
#include "platform/com_boundary.h"
#include "platform/dispatch.h"

namespace zx {

template <class Interface>
class DualInterface : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return platform::DispatchGetTypeInfoCount(TypeLibrary(), count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    return platform::DispatchGetTypeInfo(TypeLibrary(), DispatchTableOf<Interface>(), index, lcid, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override {
    return platform::DispatchGetIDsOfNames(TypeLibrary(), DispatchTableOf<Interface>(), riid, names, count, lcid,
                                           ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override {
    return platform::DispatchInvoke(TypeLibrary(), DispatchTableOf<Interface>(), static_cast<Interface*>(this), id,
                                    riid, lcid, flags, params, result, exception, argumentError);
  }
};

}  // namespace zx

template <class Interface>
struct zx::IidOf<zx::DualInterface<Interface>> : zx::IidOf<Interface> {};
template <class Interface>
struct zx::ParentOf<zx::DualInterface<Interface>> : zx::ParentOf<Interface> {};
// The IDispatch members are implemented here, yet a boundary layer covers
// them too.
template <class Interface>
struct zx::PureInterface<zx::DualInterface<Interface>> {
  using type = Interface;
};
