// Running out of memory inside an interface member: for every allocation
// the member makes, in turn, that one allocation fails. The member answers
// E_OUTOFMEMORY (or the status its behaviour names for an exhausted
// resource) instead of letting the exception out, and the same member then
// succeeds on the same objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "component/catalogue_object.h"
#include "component/class_table.h"
#include "platform/bstr.h"
#include "platform/com_object.h"
#include "platform/strings.h"
#include "platform/variant.h"
#include "tests/boundary/allocation_sweep.h"
#include "tests/support/edit_machine.h"
#include "tests/support/object_helpers.h"

namespace zx::test {
namespace {

// A sink of lock events that allocates nothing, so that the failing
// allocation is always the component's own.
class CountingSink : public ComObject<CountingSink, DualInterface<DZexEDBasesEvents>> {
 public:
  HRESULT STDMETHODCALLTYPE LockBase(SHORT, SHORT) override {
    ++events;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UnlockBase(SHORT) override {
    ++events;
    return S_OK;
  }
  int events = 0;
};

class AllocationFailureTest : public EditMachine {
 protected:
  static constexpr const char* kUuid = "{C0C0C0C0-1111-2222-3333-000000000001}";
  // Longer than any string kept inside the string object, so that copies allocate.
  static constexpr const char* kName = "A public base with a name too long for short strings";

  void SetUp() override {
    EditMachine::SetUp();
    SeedBaseWithFolder(true, kUuid, kName);
    catalogue_ = NewCatalogue();
    ASSERT_TRUE(catalogue_);
    EnterEditMode(*catalogue_);
    base_ = BaseAt(*catalogue_, Variant::AdoptBstr(Bstr(kName).Detach()));
    ASSERT_TRUE(base_);
    direction_ = DirectionOf(base_.Get(), Variant::I2(0));
    ASSERT_TRUE(direction_);
  }

  void Sweep(const Member& member) { SweepAllocations(member); }

  // Every base of the catalogue named like this one, removed.
  void RemoveBasesNamed(const std::string& prefix) {
    for (long i = static_cast<long>(catalogue_->State().bases.size()) - 1; i > 0; --i) {
      const catalogue::BaseRecord& base = catalogue_->State().bases[static_cast<std::size_t>(i)];
      if (base.name.rfind(prefix, 0) == 0) {
        ASSERT_EQ(catalogue_->RemoveBase(*Variant::I2(static_cast<SHORT>(i))), S_OK);
      }
    }
  }

  ComPtr<component::CatalogueObject> catalogue_;
  ComPtr<IEDBase> base_;
  ComPtr<IEDBaseDirection> direction_;
};

// A BSTR out-argument read and freed.
template <class Interface>
HRESULT ReadText(Interface* object, HRESULT (STDMETHODCALLTYPE Interface::*getter)(BSTR*)) {
  Bstr text;
  return (object->*getter)(text.Put());
}

TEST_F(AllocationFailureTest, ReadingMembersAnswerOutOfMemoryAndGoOnAnswering) {
  // Arguments are made before the allocations are counted.
  const Variant byName = Variant::AdoptBstr(Bstr(kName).Detach());
  const Variant first = Variant::I2(0);
  const Member members[] = {
      {"catalogue Base by name",
       [&] {
         ComPtr<IUnknown> found;
         return catalogue_->get_Base(*byName, found.Put());
       }},
      {"base Name", [&] { return ReadText(base_.Get(), &IEDBase::get_Name); }},
      {"base Path", [&] { return ReadText(base_.Get(), &IEDBase::get_Path); }},
      {"base RegKey", [&] { return ReadText(base_.Get(), &IEDBase::get_RegKey); }},
      {"base Direction by position",
       [&] {
         ComPtr<IUnknown> found;
         return base_->get_Direction(*first, found.Put());
       }},
      {"direction Name", [&] { return ReadText(direction_.Get(), &IEDBaseDirection::get_Name); }},
      {"direction RegKey", [&] { return ReadText(direction_.Get(), &IEDBaseDirection::get_RegKey); }},
  };
  for (const Member& member : members) Sweep(member);
}

TEST_F(AllocationFailureTest, ChangingMembersAnswerOutOfMemoryAndGoOnWorking) {
  constexpr LONG kRusEng = 0x1B;
  // Arguments are made before the allocations are counted.
  const Bstr renamed(std::string(kName) + ", renamed");
  const Bstr newBase("New base with a long enough name");
  const Bstr victim("Victim base");
  const Variant victimByName = Variant::AdoptBstr(Bstr("Victim base").Detach());
  const auto hasRusEng = [&] {
    ComPtr<IUnknown> found;
    return SUCCEEDED(base_->get_Direction(*Variant::I4(kRusEng), found.Put()));
  };
  const auto addRusEng = [&] {
    ComPtr<IUnknown> added;
    return base_->AddDirection(kRusEng, nullptr, 0, added.Put());
  };
  Bstr directionPath;
  ASSERT_EQ(direction_->get_Path(directionPath.Put()), S_OK);
  const std::string dictionary = platform::FromBstr(directionPath.Get()) + "\\gendict.er";
  const Member members[] = {
      // Some steps of these members are not reported when they fail (the
      // record keeps what it was given, a copied file may be missing), and
      // a registry store short of memory fails such a step: S_OK is also an
      // answer there.
      {"base Name put", [&] { return base_->put_Name(renamed.Get()); }, {S_OK}},
      {"direction NeedRebuild put", [&] { return direction_->put_NeedRebuild(1); }, {S_OK}},
      {"direction SetGenDict back to the default",
       [&] { return direction_->SetGenDict(nullptr, 0); },
       {S_OK},
       [&] {
         // A failed change leaves a dictionary in place: the one before, or
         // the new one.
         if (!platform::SystemFileSystem().FileExists(dictionary)) return E_FAIL;
         return direction_->SetGenDict(nullptr, 0);
       },
       nullptr,
       [&] {
         // The default general dictionary of the direction's prefix, beside the base's folder.
         platform::SystemFileSystem().MakeFolder(BasesFolder() + "\\er");
         WriteFile(BasesFolder() + "\\er\\gendict.er", "default dictionary");
       }},
      {"base AddDirection",
       addRusEng,
       {S_OK},
       nullptr,
       [&] {
         if (hasRusEng()) {
           ASSERT_EQ(base_->RemoveDirection(kRusEng), S_OK);
         }
       }},
      {"base RemoveDirection",
       [&] { return base_->RemoveDirection(kRusEng); },
       {S_OK},
       [&] { return hasRusEng() ? base_->RemoveDirection(kRusEng) : S_OK; },
       nullptr,
       [&] {
         if (!hasRusEng()) {
           ASSERT_EQ(addRusEng(), S_OK);
         }
       }},
      {"catalogue AddBase",
       [&] {
         ComPtr<IUnknown> added;
         return catalogue_->AddBase(newBase.Get(), 1, added.Put());
       },
       {S_OK},
       nullptr,
       [&] { RemoveBasesNamed("New base"); }},
      {"catalogue RemoveBase",
       [&] { return catalogue_->RemoveBase(*victimByName); },
       {S_OK},
       [&] {
         const HRESULT status = catalogue_->RemoveBase(*victimByName);
         return status == E_INVALIDARG ? S_OK : status;  // already gone
       },
       nullptr,
       [&] {
         ComPtr<IUnknown> added;
         ASSERT_EQ(catalogue_->AddBase(victim.Get(), 0, added.Put()), S_OK);
       }},
  };
  for (const Member& member : members) {
    SetUp();  // each on a machine of its own
    Sweep(member);
  }
}

TEST_F(AllocationFailureTest, LocksAndConnectionsAnswerOutOfMemoryAndGoOnWorking) {
  ComPtr<CountingSink> sink = CountingSink::Make();
  ASSERT_TRUE(sink);
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(catalogue_->FindConnectionPoint(IID_DZexEDBasesEvents, point.Put()), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink->Unknown(), &cookie), S_OK);
  DWORD extraCookie = 0;
  // Arguments are made before the allocations are counted.
  const Variant byName = Variant::AdoptBstr(Bstr(kName).Detach());
  const Bstr editor("another editor with a long name");
  const Member members[] = {
      {"catalogue LockBase", [&] { return catalogue_->LockBase(*byName, LOCKSTATE_READ); }},
      {"catalogue UnlockBase", [&] { return catalogue_->UnlockBase(*byName); }},
      {"catalogue EnumConnectionPoints",
       [&] {
         ComPtr<IEnumConnectionPoints> points;
         return catalogue_->EnumConnectionPoints(points.Put());
       }},
      {"connection point EnumConnections",
       [&] {
         ComPtr<IEnumConnections> connections;
         return point->EnumConnections(connections.Put());
       }},
      {"connection point Advise",
       [&] { return point->Advise(sink->Unknown(), &extraCookie); },
       {},
       nullptr,
       [&] {
         if (extraCookie) {
           ASSERT_EQ(point->Unadvise(extraCookie), S_OK);
         }
         extraCookie = 0;
       }},
      {"catalogue SetEditMode", [&] { return catalogue_->SetEditMode(editor.Get(), 1); }},
  };
  for (const Member& member : members) Sweep(member);
  // The first sink is still connected, and hears every event once.
  const int before = sink->events;
  ASSERT_EQ(catalogue_->LockBase(*Variant::I2(1), LOCKSTATE_WRITE), S_OK);
  EXPECT_EQ(sink->events, before + 1);
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
}

// The class objects: making an object (a catalogue object reads the whole
// catalogue) and the server lock.
TEST_F(AllocationFailureTest, ClassObjectsAnswerOutOfMemoryAndGoOnWorking) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(component::GetClassObject(CLSID_ZexEDBases, IID_IClassFactory, factory.PutVoid()), S_OK);
  ComPtr<IZexEDBases> made;
  const Member members[] = {
      // A catalogue that could not read a list of bases has the others:
      // S_OK is also an answer there.
      {"class object CreateInstance",
       [&] { return factory->CreateInstance(nullptr, IID_IZexEDBases, made.PutVoid()); },
       {S_OK},
       nullptr,
       [&] { made.Reset(); }},
      {"the module's class object",
       [&] {
         ComPtr<IClassFactory> another;
         return component::GetClassObject(CLSID_EDBase, IID_IClassFactory, another.PutVoid());
       }},
  };
  for (const Member& member : members) Sweep(member);
}

}  // namespace
}  // namespace zx::test
