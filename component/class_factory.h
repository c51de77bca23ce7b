// The class object of one class: a standard class factory. A live class
// object and each of its server locks keep the module loaded.
#pragma once

#include "component/class_table.h"
#include "component/factory_boundary.h"
#include "platform/com_object.h"

namespace zx::component {

class ClassFactory : public ComObject<ClassFactory, IClassFactory> {
 public:
  explicit ClassFactory(const ClassEntry& entry) : entry_(entry) {}

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    return entry_.create(outer, riid, object);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      ModuleCount::Lock();
    } else {
      ModuleCount::Unlock();
    }
    return S_OK;
  }

 private:
  const ClassEntry& entry_;
};

}  // namespace zx::component
