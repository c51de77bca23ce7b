// Small helpers of the VARIANT tests: making VARIANTs of any type and
// writing one as text ("I4 2", "BSTR 1.5") so that tables can state results.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com.h"
#include "platform/variant.h"

namespace zx::test {

template <class Setter>
Variant Make(VARTYPE vt, Setter set) {
  Variant v;
  v->vt = vt;
  set(*v);
  return v;
}

inline Variant Text(const OLECHAR* text) { return Variant::AdoptBstr(SysAllocString(text)); }

std::string Describe(const VARIANT& v);

}  // namespace zx::test
