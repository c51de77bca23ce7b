/*
 * Maps class identifiers to creation functions and makes class objects from that map.
 * GetClassObject finds the entry and wraps it in a ClassFactory, whose CreateInstance calls the
 * entry's create function, an instance of the Create template for that class. The factory keeps a
 * reference to its entry, which works because the table is static.
 */
#include "component/class_table.h"

#include "component/catalogue_object.h"
#include "component/class_factory.h"
#include "objects/base_object.h"
#include "objects/direction_object.h"

namespace zx::component {
namespace {

// A plain instance answers riid; an aggregated one hands the outer object
// its inner unknown, and only that.
template <class Object>
HRESULT Create(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // An outer object needs the inner unknown to control the instance, so a request for another
  // interface is refused before anything is made.
  if (outer && !IsEqualGUID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  if (outer) {
    IUnknown* inner = nullptr;
    const HRESULT status = Object::MakeAggregated(outer, &inner);
    *object = inner;
    return status;
  }
  ComPtr<Object> made = Object::Make();
  if (!made) return E_OUTOFMEMORY;
  // The query takes the caller's own reference and made drops its one on return, so an instance
  // without riid is destroyed here.
  return made->QueryInterface(riid, object);
}

const ClassEntry kClasses[] = {
    {&CLSID_ZexEDBases, "ZexEDBase.ZexEDBases.1", "ZexEDBase.ZexEDBases", "ZexEDBases Class",
     &Create<CatalogueObject>},
    {&CLSID_EDBase, "ZexEDBase.EDBase.1", "ZexEDBase.EDBase", "EDBase Class", &Create<objects::BaseObject>},
    {&CLSID_EDBaseDirection, "ZexEDBase.EDBaseDirection.1", "ZexEDBase.EDBaseDirection", "EDBaseDirection Class",
     &Create<objects::DirectionObject>},
};

}  // namespace

std::span<const ClassEntry> ClassTable() { return kClasses; }

const ClassEntry* FindClass(REFCLSID clsid) {
  // The pointer returned refers into the static table; the caller must not free it.
  for (const ClassEntry& entry : kClasses)
    if (IsEqualGUID(*entry.clsid, clsid)) return &entry;
  return nullptr;
}

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  const ClassEntry* entry = FindClass(clsid);
  if (!entry) return CLASS_E_CLASSNOTAVAILABLE;
  ComPtr<ClassFactory> factory = ClassFactory::Make(*entry);
  if (!factory) return E_OUTOFMEMORY;
  // An unsupported riid fails here, and the factory goes with its ComPtr.
  return factory->QueryInterface(riid, object);
}

}  // namespace zx::component
