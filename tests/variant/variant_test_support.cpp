/*
 * Writes a VARIANT as its type and value in one string, so that a test compares both at once and a
 * right value under a wrong type still fails.
 */
#include "tests/variant/variant_test_support.h"

#include <cstdio>

#include "platform/strings.h"

namespace zx::test {

std::string Describe(const VARIANT& v) {
  char number[64] = "";
  switch (v.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "NULL";
    case VT_I1: std::snprintf(number, sizeof number, "I1 %d", v.cVal); break;
    case VT_UI1: std::snprintf(number, sizeof number, "UI1 %u", v.bVal); break;
    case VT_I2: std::snprintf(number, sizeof number, "I2 %d", v.iVal); break;
    case VT_UI2: std::snprintf(number, sizeof number, "UI2 %u", v.uiVal); break;
    // LONG need not be the C++ long, and %ld must get exactly that type.
    case VT_I4: std::snprintf(number, sizeof number, "I4 %ld", static_cast<long>(v.lVal)); break;
    case VT_UI4: std::snprintf(number, sizeof number, "UI4 %lu", static_cast<unsigned long>(v.ulVal)); break;
    case VT_INT: std::snprintf(number, sizeof number, "INT %d", v.intVal); break;
    case VT_UINT: std::snprintf(number, sizeof number, "UINT %u", v.uintVal); break;
    case VT_I8: std::snprintf(number, sizeof number, "I8 %lld", static_cast<long long>(v.llVal)); break;
    case VT_UI8: std::snprintf(number, sizeof number, "UI8 %llu", static_cast<unsigned long long>(v.ullVal)); break;
    case VT_R4: std::snprintf(number, sizeof number, "R4 %.9g", v.fltVal); break;
    // Seventeen digits keep different doubles apart: 0.1 prints as 0.10000000000000001.
    case VT_R8: std::snprintf(number, sizeof number, "R8 %.17g", v.dblVal); break;
    case VT_BOOL: std::snprintf(number, sizeof number, "BOOL %d", v.boolVal); break;
    // A null pointer gets a text of its own, so that tests can tell it from an allocated empty
    // string, which prints as "BSTR ".
    case VT_BSTR: return v.bstrVal ? "BSTR " + platform::FromBstr(v.bstrVal) : "BSTR (null)";
    default: std::snprintf(number, sizeof number, "vt 0x%x", v.vt); break;
  }
  return number;
}

}  // namespace zx::test
