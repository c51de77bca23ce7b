// Objects made with the COM template for the tests: they count their own
// destructions, so that a test sees a double delete or a leak.
#pragma once

#include "platform/com_object.h"
#include "tests/com/test_interfaces.h"

namespace zx::test {

// What the tests observe of an object's life.
struct LifeLog {
  int destroyed = 0;
};

// The methods both interfaces need, shared by the objects below.
template <class Derived, class... Interfaces>
class TestObjectBase : public ComObject<Derived, Interfaces...> {
 public:
  explicit TestObjectBase(LifeLog* log, LONG label = 0) : log_(log), label_(label) {}
  ~TestObjectBase() override { ++log_->destroyed; }

  HRESULT STDMETHODCALLTYPE Label(LONG* value) {
    if (!value) return E_POINTER;
    *value = label_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Increment(LONG by, LONG* total) {
    total_ += by;
    if (total) *total = total_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    return E_NOTIMPL;
  }

 private:
  LifeLog* log_;
  LONG label_;
  LONG total_ = 0;
};

// The dual-like interface first: IUnknown and IDispatch come from the first vtable.
class CounterFirst : public TestObjectBase<CounterFirst, IZxTestCounter, IZxTestLabel> {
 public:
  using TestObjectBase::TestObjectBase;
};

// The plain interface first: IUnknown from the first vtable, IDispatch only
// through the second interface's parent chain.
class LabelFirst : public TestObjectBase<LabelFirst, IZxTestLabel, IZxTestCounter> {
 public:
  using TestObjectBase::TestObjectBase;
};

// An object with a single interface.
class LabelOnly : public TestObjectBase<LabelOnly, IZxTestLabel> {
 public:
  using TestObjectBase::TestObjectBase;
};

// The reference count as the object reports it, left unchanged.
inline ULONG RefCount(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

}  // namespace zx::test
