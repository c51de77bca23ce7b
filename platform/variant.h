// An owned VARIANT, cleared when it goes.
#pragma once

#include "platform/com.h"

namespace zx {

// Sole owner of one VARIANT. It moves but does not copy, because two owners of the same bits would
// free the same BSTR or release the same object twice. v_ is initialised before anything else,
// since VariantClear acts on whatever type the tag names.
class Variant {
 public:
  Variant() { VariantInit(&v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant() { VariantClear(&v_); }

  static Variant I2(SHORT value) {
    Variant v;
    v.v_.vt = VT_I2;
    v.v_.iVal = value;
    return v;
  }
  static Variant I4(LONG value) {
    Variant v;
    v.v_.vt = VT_I4;
    v.v_.lVal = value;
    return v;
  }
  static Variant R8(DOUBLE value) {
    Variant v;
    v.v_.vt = VT_R8;
    v.v_.dblVal = value;
    return v;
  }
  // Takes ownership of the BSTR.
  static Variant AdoptBstr(BSTR value) {
    Variant v;
    v.v_.vt = VT_BSTR;
    v.v_.bstrVal = value;
    return v;
  }

  // The bits are taken over as they are; resetting the source to VT_EMPTY leaves its destructor
  // nothing to free.
  Variant(Variant&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }
  Variant& operator=(Variant&& other) noexcept {
    // Without this test a move onto itself would clear the value before copying it.
    if (this != &other) {
      VariantClear(&v_);
      v_ = other.v_;
      VariantInit(&other.v_);
    }
    return *this;
  }

  VARIANT* Get() { return &v_; }
  const VARIANT* Get() const { return &v_; }
  VARIANT& operator*() { return v_; }
  const VARIANT& operator*() const { return v_; }
  VARIANT* operator->() { return &v_; }
  const VARIANT* operator->() const { return &v_; }

 private:
  VARIANT v_;
};

}  // namespace zx
