// A client of the registered module, as any program would be: it creates the
// catalogue by its ProgID, binds late by names, advises a dual event sink,
// aggregates a class, and sees the module unloaded once it has let go of
// everything. Nothing of the component is called directly here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component/class_table.h"
#include "component/connection_interfaces.h"
#include "objects/interfaces.h"
#include "platform/activation.h"
#include "platform/bstr.h"
#include "platform/com_object.h"
#include "platform/com_ptr.h"
#include "platform/module_count.h"
#include "platform/strings.h"
#include "platform/variant.h"
#include "tests/automation/component_module.h"
#include "tests/locks/event_sink.h"
#include "tests/support/object_helpers.h"
#include "tests/support/registry_seed.h"

namespace zx {
namespace {

// Late binding by name, as a script does: arguments in the caller's order.
HRESULT CallByName(IDispatch* object, const char* name, WORD flags, std::vector<Variant> arguments,
                   VARIANT* result) {
  std::u16string wide = platform::ToUtf16(name);
  LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(wide.data())};
  DISPID id = 0;
  const HRESULT found = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  if (FAILED(found)) return found;
  std::vector<VARIANT> args;
  // DISPPARAMS wants the last argument first: LockBase(1, LOCKSTATE_WRITE) goes over as the state,
  // then 1. The copies are shallow and are not cleared here; the Variants in arguments must live
  // until Invoke returns.
  for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) args.push_back(**it);
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params = {args.empty() ? nullptr : args.data(), nullptr, static_cast<UINT>(args.size()), 0};
  // IDispatch expects the new value of a property put as an argument named DISPID_PROPERTYPUT. The
  // flag is tested for equality, so a put combined with another flag would go without the name.
  if (flags == DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  return object->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, nullptr);
}

// Asks with both the method and the get flag, so the caller need not know which of the two a
// member is. A failure or a result that is no string becomes "<failed>", which then shows up in
// the test's comparison.
std::string TextByName(IDispatch* object, const char* name) {
  Variant result;
  const HRESULT status = CallByName(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, result.Get());
  if (FAILED(status) || result->vt != VT_BSTR) return "<failed>";
  return platform::FromBstr(result->bstrVal);
}

// The type is checked before punkVal is read, since the union may hold something else. An
// IDispatch pointer can be read through punkVal because IDispatch derives from IUnknown. For any
// other type the result is empty, so callers assert it before use.
ComPtr<IDispatch> ObjectResult(Variant& result) {
  if (result->vt != VT_UNKNOWN && result->vt != VT_DISPATCH) return {};
  return test::As<IDispatch>(result->punkVal);
}

// An object of the client's that aggregates one of the component's.
class Outer : public ComObject<Outer, IUnknown> {
 public:
  ~Outer() override {
    if (inner) inner->Release();
  }
  // The inner object's own IUnknown, which by the aggregation rules counts apart from the outer
  // object, so holding it makes no cycle. CreateInstance writes it directly, with the reference
  // that the destructor gives back.
  IUnknown* inner = nullptr;
};

// Each test starts with two seeded bases: the system base at position 0 with the one direction
// "One", and "Medecine" at position 1. The counts of 2 and the positions used in the tests rest on
// this seed.
class ClientTest : public test::RegisteredComponentTest {
 protected:
  void SetUp() override {
    RegisteredComponentTest::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function; without this test the seeding
    // would go on in a half-prepared registry.
    if (HasFatalFailure()) return;
    test::SeedSystemBase("System", "C:\\S", "C:\\S\\F", {{"1", "One", "on", "2A", "gen", 0}});
    test::SeedBase(true, "{11111111-2222-3333-4444-555555555555}", "Medecine", "C:\\B\\M", {});
  }
  void TearDown() override {
    // Whatever a test left, the module goes before the next test's machine.
    platform::FreeUnusedLibraries();
    RegisteredComponentTest::TearDown();
  }
};

// Goes from the ProgID to a base and a direction through IDispatch alone, then checks a late-bound
// change through the vtable.
TEST_F(ClientTest, CreatesTheCatalogueByProgIdAndBindsLate) {
  CLSID clsid = GUID_NULL;
  ASSERT_EQ(platform::ClassIdFromProgId("ZexEDBase.ZexEDBases", &clsid), S_OK);
  EXPECT_TRUE(IsEqualGUID(clsid, CLSID_ZexEDBases));
  ComPtr<IDispatch> catalogue;
  ASSERT_EQ(platform::CreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, catalogue.PutVoid()), S_OK);
  // Shows that the object came from the registered module, and not from code linked into the test.
  EXPECT_TRUE(platform::ModuleIsLoaded(test::ComponentModulePath()));

  Variant count;
  ASSERT_EQ(CallByName(catalogue.Get(), "Count", DISPATCH_PROPERTYGET, {}, count.Get()), S_OK);
  ASSERT_EQ(count->vt, VT_I2);
  EXPECT_EQ(count->iVal, 2);

  std::vector<Variant> byName;
  // The lower-case spelling finds "Medecine", so the lookup by name ignores case.
  byName.push_back(Variant::AdoptBstr(platform::ToBstr("medecine")));
  Variant base;
  ASSERT_EQ(CallByName(catalogue.Get(), "Base", DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(byName),
                       base.Get()),
            S_OK);
  ComPtr<IDispatch> medicine = ObjectResult(base);
  ASSERT_TRUE(medicine);
  EXPECT_EQ(TextByName(medicine.Get(), "Name"), "Medecine");
  EXPECT_EQ(TextByName(medicine.Get(), "path"), "C:\\B\\M");

  std::vector<Variant> first;
  first.push_back(Variant::I2(0));
  Variant system;
  ASSERT_EQ(CallByName(catalogue.Get(), "Base", DISPATCH_PROPERTYGET, std::move(first), system.Get()), S_OK);
  ComPtr<IDispatch> systemBase = ObjectResult(system);
  ASSERT_TRUE(systemBase);
  std::vector<Variant> byId;
  // The direction was seeded with the identifier text "2A", read as hexadecimal: 42.
  byId.push_back(Variant::I4(0x2A));
  Variant direction;
  ASSERT_EQ(CallByName(systemBase.Get(), "Direction", DISPATCH_PROPERTYGET, std::move(byId), direction.Get()), S_OK);
  ComPtr<IDispatch> one = ObjectResult(direction);
  ASSERT_TRUE(one);
  EXPECT_EQ(TextByName(one.Get(), "Name"), "One");
  EXPECT_EQ(TextByName(one.Get(), "GetGenDict"), "gen");

  // A vtable call on the same object sees the late-bound rename.
  std::vector<Variant> newName;
  newName.push_back(Variant::AdoptBstr(platform::ToBstr("Medicine")));
  ASSERT_EQ(CallByName(medicine.Get(), "Name", DISPATCH_PROPERTYPUT, std::move(newName), nullptr), S_OK);
  ComPtr<IEDBase> early = test::As<IEDBase>(medicine.Get());
  ASSERT_TRUE(early);
  EXPECT_EQ(test::Text(early.Get(), &IEDBase::get_Name), "Medicine");
}

TEST_F(ClientTest, DualEventSinkReceivesLockEvents) {
  ComPtr<IZexEDBases> catalogue;
  ASSERT_EQ(platform::CreateInstance(CLSID_ZexEDBases, nullptr, CLSCTX_INPROC_SERVER, IID_IZexEDBases,
                                     catalogue.PutVoid()),
            S_OK);
  ComPtr<IConnectionPointContainer> container = test::As<IConnectionPointContainer>(catalogue.Get());
  ASSERT_TRUE(container);
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(IID_DZexEDBasesEvents, point.Put()), S_OK);
  ComPtr<test::EventSink> sink = test::EventSink::Make();
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink->Unknown(), &cookie), S_OK);

  ComPtr<IDispatch> late = test::As<IDispatch>(catalogue.Get());
  std::vector<Variant> lock;
  lock.push_back(Variant::I2(1));
  lock.push_back(Variant::I4(LOCKSTATE_WRITE));
  EXPECT_EQ(CallByName(late.Get(), "LockBase", DISPATCH_METHOD, std::move(lock), nullptr), S_OK);
  std::vector<Variant> unlock;
  unlock.push_back(Variant::AdoptBstr(platform::ToBstr("Medecine")));
  EXPECT_EQ(CallByName(late.Get(), "UnlockBase", DISPATCH_METHOD, std::move(unlock), nullptr), S_OK);
  // Both events give the base by its position 1, although the unlock was asked for by name.
  EXPECT_EQ(sink->events, (std::vector<std::string>{"lock 1 2", "unlock 1"}));

  // A sink that answers only IDispatch cannot be advised.
  ComPtr<test::DispatchOnlySink> dispatchOnly = test::DispatchOnlySink::Make();
  DWORD none = 0;
  EXPECT_EQ(point->Advise(dispatchOnly->Unknown(), &none), CONNECT_E_CANNOTCONNECT);
  // The refused Advise leaves the first connection in place, so its cookie still works.
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
}

TEST_F(ClientTest, ClassesAggregate) {
  ComPtr<Outer> outer = Outer::Make();
  IUnknown* refused = nullptr;
  // At creation an aggregated object may be asked only for IUnknown, because the outer object
  // needs the inner one's own unknown; asking for IEDBase is refused.
  EXPECT_EQ(platform::CreateInstance(CLSID_EDBase, outer->Unknown(), CLSCTX_INPROC_SERVER, IID_IEDBase,
                                     reinterpret_cast<void**>(&refused)),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(refused, nullptr);

  ASSERT_EQ(platform::CreateInstance(CLSID_EDBase, outer->Unknown(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(&outer->inner)),
            S_OK);
  ASSERT_NE(outer->inner, nullptr);
  // Were the two the same, the outer object would have no way to reach the component's interfaces.
  ASSERT_NE(outer->inner, outer->Unknown());
  ComPtr<IEDBase> base;
  // Asked of inner, since Outer itself implements nothing but IUnknown.
  ASSERT_EQ(outer->inner->QueryInterface(IID_IEDBase, base.PutVoid()), S_OK);
  // The aggregated object's interfaces answer for the outer object.
  ComPtr<IUnknown> identity;
  ASSERT_EQ(base->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
  EXPECT_EQ(identity.Get(), outer->Unknown());
  identity.Reset();
  // Made through its class object, a base object stands for no base.
  Bstr name;
  EXPECT_EQ(base->get_Name(name.Put()), RPC_E_DISCONNECTED);
  SHORT count = -1;
  EXPECT_EQ(base->get_Count(&count), RPC_E_DISCONNECTED);

  // The same for the catalogue and the direction class: aggregated, each
  // reaches its own members through the inner unknown.
  for (REFCLSID clsid : {CLSID_ZexEDBases, CLSID_EDBaseDirection}) {
    // An Outer holds one inner object, so each class gets a new one.
    ComPtr<Outer> another = Outer::Make();
    ASSERT_EQ(platform::CreateInstance(clsid, another->Unknown(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                                       reinterpret_cast<void**>(&another->inner)),
              S_OK);
    ComPtr<IDispatch> dispatch;
    EXPECT_EQ(another->inner->QueryInterface(IID_IDispatch, dispatch.PutVoid()), S_OK);
  }
  ComPtr<Outer> holder = Outer::Make();
  ASSERT_EQ(platform::CreateInstance(CLSID_ZexEDBases, holder->Unknown(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(&holder->inner)),
            S_OK);
  ComPtr<IZexEDBases> catalogue;
  ASSERT_EQ(holder->inner->QueryInterface(IID_IZexEDBases, catalogue.PutVoid()), S_OK);
  // Unlike the base object, an aggregated catalogue works at once and sees the two seeded bases.
  EXPECT_EQ(catalogue->get_Count(&count), S_OK);
  EXPECT_EQ(count, 2);
}

// Only IDispatch depends on the registered type library: the name lookup and Invoke fail without
// it, vtable calls do not.
TEST_F(ClientTest, LateBindingNeedsTheTypeLibrary) {
  // The classes stay registered; only the type library's entries go.
  platform::FreeUnusedLibraries();
  // Deleted after unused libraries are freed, so that nothing an earlier use of the module kept
  // loaded can answer in place of these entries.
  test::DeleteTree(HKEY_CLASSES_ROOT, "TypeLib\\{76D710D1-4666-4506-B09F-5ADCA3445E89}");
  ComPtr<IZexEDBases> catalogue;
  ASSERT_EQ(platform::CreateInstance(CLSID_ZexEDBases, nullptr, CLSCTX_INPROC_SERVER, IID_IZexEDBases,
                                     catalogue.PutVoid()),
            S_OK);
  ComPtr<IDispatch> late = test::As<IDispatch>(catalogue.Get());
  ASSERT_TRUE(late);
  Variant count;
  EXPECT_EQ(CallByName(late.Get(), "Count", DISPATCH_PROPERTYGET, {}, count.Get()), TYPE_E_LIBNOTREGISTERED);
  // CallByName returns as soon as the name lookup fails, so Invoke is called directly to show that
  // it fails by itself.
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  EXPECT_EQ(late->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, count.Get(), nullptr, nullptr),
            TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(count->vt, VT_EMPTY);
  // Calls through the table of members go on working.
  SHORT bases = 0;
  EXPECT_EQ(catalogue->get_Count(&bases), S_OK);
  EXPECT_EQ(bases, 2);
}

// Lets go of the module's holders step by step, trying to unload it in between: the module must
// stay while a base object or a server lock is left, and go after the last.
TEST_F(ClientTest, ModuleIsUnloadedOnceEverythingIsReleased) {
  const std::string module = test::ComponentModulePath();
  platform::FreeUnusedLibraries();
  ASSERT_FALSE(platform::ModuleIsLoaded(module));

  ComPtr<IClassFactory> factory;
  ASSERT_EQ(platform::GetClassObject(CLSID_ZexEDBases, CLSCTX_INPROC_SERVER, IID_IClassFactory, factory.PutVoid()),
            S_OK);
  ComPtr<IZexEDBases> catalogue;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IZexEDBases, catalogue.PutVoid()), S_OK);
  ComPtr<IUnknown> base;
  ASSERT_EQ(catalogue->get_Base(*Variant::I2(0), base.Put()), S_OK);
  // The lock is taken before the factory goes, leaving the base object and the lock as the test's
  // only holds after the two resets.
  ASSERT_EQ(factory->LockServer(TRUE), S_OK);
  factory.Reset();
  catalogue.Reset();

  // A base object outlives its catalogue object, and keeps the module.
  platform::FreeUnusedLibraries();
  EXPECT_TRUE(platform::ModuleIsLoaded(module));
  base.Reset();
  // The server lock still does.
  platform::FreeUnusedLibraries();
  EXPECT_TRUE(platform::ModuleIsLoaded(module));

  // The first factory is gone; the lock belongs to the module and not to one class object, so a
  // newly fetched one can undo it.
  ASSERT_EQ(platform::GetClassObject(CLSID_ZexEDBases, CLSCTX_INPROC_SERVER, IID_IClassFactory, factory.PutVoid()),
            S_OK);
  ASSERT_EQ(factory->LockServer(FALSE), S_OK);
  factory.Reset();
  platform::FreeUnusedLibraries();
  EXPECT_FALSE(platform::ModuleIsLoaded(module));
}

// The module's class objects, reached through its table of classes: any
// other class identifier is not available.
TEST(ClassObjectTest, OnlyTheThreeClasses) {
  for (const component::ClassEntry& entry : component::ClassTable()) {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(component::GetClassObject(*entry.clsid, IID_IClassFactory, factory.PutVoid()), S_OK)
        << entry.description;
    EXPECT_TRUE(factory);
  }
  // An interface, a library and the null identifier: well-formed GUIDs, but of no class in the
  // table.
  const CLSID others[] = {IID_IZexEDBases, LIBID_ZEXEDBASELib, GUID_NULL};
  for (REFCLSID other : others) {
    // Starts as a non-null value that is not dereferenced, to show that the refusal itself writes
    // null.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(component::GetClassObject(other, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
  }
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(component::GetClassObject(CLSID_EDBaseDirection, IID_IClassFactory, factory.PutVoid()), S_OK);
  ComPtr<IEDBaseDirection> direction;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IEDBaseDirection, direction.PutVoid()), S_OK);
  LONG id = 0;
  EXPECT_EQ(direction->get_DirID(&id), RPC_E_DISCONNECTED);
  // No extended error information.
  void* errorInfo = reinterpret_cast<void*>(1);
  const IID supportErrorInfo = {0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
  EXPECT_EQ(direction->QueryInterface(supportErrorInfo, &errorInfo), E_NOINTERFACE);
  EXPECT_EQ(errorInfo, nullptr);

  // Class objects and their locks count on the module.
  const long before = ModuleCount::Current();
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  // The factory and the direction are still held here, so the count is compared with its earlier
  // value and not with a fixed number.
  EXPECT_EQ(ModuleCount::Current(), before + 1);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(ModuleCount::Current(), before);
}

}  // namespace
}  // namespace zx
