// Reading the component's objects in tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "objects/interfaces.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/variant.h"

namespace zx::test {

template <class Interface>
ComPtr<Interface> As(IUnknown* unknown) {
  // A null input or a refused QueryInterface gives an empty pointer. The status is dropped, so
  // callers have to test the pointer.
  ComPtr<Interface> result;
  if (unknown) unknown->QueryInterface(IidOf<Interface>::Get(), result.PutVoid());
  return result;
}

// The base object a selector picks; empty on failure, with the status.
template <class Catalogue>
ComPtr<IEDBase> BaseAt(Catalogue& catalogue, Variant selector, HRESULT* status = nullptr) {
  ComPtr<IUnknown> unknown;
  const HRESULT hr = catalogue.get_Base(*selector, unknown.Put());
  // This is the status of get_Base alone: an object that is found but has no IEDBase gives success
  // together with an empty pointer.
  if (status) *status = hr;
  return As<IEDBase>(unknown.Get());
}

inline ComPtr<IEDBaseDirection> DirectionOf(IEDBase* base, Variant selector, HRESULT* status = nullptr) {
  ComPtr<IUnknown> unknown;
  // The base is used unchecked, so a result of BaseAt must be tested before it is passed in.
  const HRESULT hr = base->get_Direction(*selector, unknown.Put());
  if (status) *status = hr;
  return As<IEDBaseDirection>(unknown.Get());
}

template <class Object, class Getter>
std::string Text(Object* object, Getter getter) {
  Bstr text;
  const HRESULT status = (object->*getter)(text.Put());
  // The marker keeps a failed getter apart from a property that is an empty string.
  if (FAILED(status)) return "<failed>";
  return text.Text();
}

}  // namespace zx::test
