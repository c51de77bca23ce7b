// Locks through the catalogue and through base objects, and the events a
// real sink receives through the catalogue's connection point.
#include <gtest/gtest.h>

#include "objects/object_status.h"
#include "platform/bstr.h"
#include "tests/locks/event_sink.h"
#include "tests/support/edit_machine.h"
#include "tests/support/object_helpers.h"
#include "tests/support/registry_seed.h"

namespace zx::test {
namespace {

using Events = std::vector<std::string>;

// Wraps the text in a string variant, so that a base is picked by its name and not by its
// position.
Variant Name(const char* name) { return Variant::AdoptBstr(platform::ToBstr(name)); }

// The fixture adds three bases behind the one already at position 0, so Alpha, Beta and ALPHA
// stand at positions 1, 2 and 3. One sink is connected before each test body runs.
class LockEventsTest : public EditMachine {
 protected:
  void SetUp() override {
    EditMachine::SetUp();
    SeedBaseWithFolder(true, "{11111111-0000-0000-0000-000000000001}", "Alpha");
    SeedBaseWithFolder(true, "{22222222-0000-0000-0000-000000000002}", "Beta");
    // This name differs from the first one in case alone. Names are matched without regard to
    // case, so a lookup of either name meets position 1 first.
    SeedBaseWithFolder(true, "{33333333-0000-0000-0000-000000000003}", "ALPHA");
    catalogue = NewCatalogue();
    sink = EventSink::Make();
    cookie = Advise(sink.Get());
  }

  // Connects a further sink to the same catalogue and returns the cookie, which is needed later to
  // disconnect that sink.
  DWORD Advise(IUnknown* client) {
    ComPtr<IConnectionPoint> point = Point();
    DWORD made = 0;
    EXPECT_EQ(point->Advise(client, &made), S_OK);
    EXPECT_NE(made, 0u);
    return made;
  }
  ComPtr<IConnectionPoint> Point() {
    ComPtr<IConnectionPointContainer> container = As<IConnectionPointContainer>(catalogue->Unknown());
    ComPtr<IConnectionPoint> point;
    // EXPECT is used because ASSERT can't stand in a function that returns a value. The if below
    // guards the call instead.
    EXPECT_TRUE(container);
    if (container) {
      EXPECT_EQ(container->FindConnectionPoint(IID_DZexEDBasesEvents, point.Put()), S_OK);
    }
    return point;
  }
  // Reads the lock through a newly fetched base object, so the answer comes from the catalogue's
  // state. Starting at -1 exposes a getter that answers S_OK without writing, since no test
  // expects -1.
  SHORT Locked(long position) {
    ComPtr<IEDBase> base = BaseAt(*catalogue, Variant::I4(position));
    SHORT value = -1;
    EXPECT_EQ(base->get_Locked(&value), S_OK);
    return value;
  }

  ComPtr<component::CatalogueObject> catalogue;
  ComPtr<EventSink> sink;
  // Names the fixture's own connection, for the tests in which that sink disconnects itself.
  DWORD cookie = 0;
};

TEST_F(LockEventsTest, CatalogueLocksFireEventsWithThePosition) {
  EXPECT_EQ(catalogue->LockBase(*Variant::I4(2), LOCKSTATE_READ), S_OK);
  // A second lock on the same base is not refused and does not nest: the state goes from 1 to 2,
  // and the name in lower case still finds Beta.
  EXPECT_EQ(catalogue->LockBase(*Name("beta"), LOCKSTATE_WRITE), S_OK);
  EXPECT_EQ(Locked(2), 2);
  // A double selects by position here, so 2.0 means Beta.
  EXPECT_EQ(catalogue->UnlockBase(*Variant::R8(2.0)), S_OK);
  EXPECT_EQ(Locked(2), 0) << "one unlock clears any lock";
  EXPECT_EQ(catalogue->LockBase(*Variant::I2(0), LOCKSTATE_READ), S_OK);
  // Locking with 0 leaves the base unlocked, yet it is reported as "lock 1 0" and not as an
  // unlock.
  EXPECT_EQ(catalogue->LockBase(*Variant::I4(1), static_cast<tagLOCKSTATE>(0)), S_OK);
  EXPECT_EQ(Locked(1), 0);
  EXPECT_EQ(Locked(0), 1);
  EXPECT_EQ(sink->events, (Events{"lock 2 1", "lock 2 2", "unlock 2", "lock 0 1", "lock 1 0"}));
}

TEST_F(LockEventsTest, AnyValueIsKeptAndBlocksRenamingAndRemoving) {
  // 7 is neither the read value 1 nor the write value 2. It is stored and reported unchanged, and
  // anything but 0 counts as locked.
  EXPECT_EQ(catalogue->LockBase(*Variant::I4(2), static_cast<tagLOCKSTATE>(7)), S_OK);
  EXPECT_EQ(Locked(2), 7);
  EXPECT_EQ(sink->events, (Events{"lock 2 7"}));
  ComPtr<IEDBase> beta = BaseAt(*catalogue, Variant::I4(2));
  Bstr newName("Gamma");
  // S_FALSE is a success code, so a caller that tests only with SUCCEEDED doesn't notice that the
  // rename was refused.
  EXPECT_EQ(beta->put_Name(newName.Get()), S_FALSE);
  EXPECT_EQ(Text(beta.Get(), &IEDBase::get_Name), "Beta");
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, kBasesKey + "\\{22222222-0000-0000-0000-000000000002}", "NAME"), "Beta");
  // Edit mode is on for both removals in this test. The one that succeeds after the unlock shows
  // that the lock alone caused the refusal.
  EnterEditMode(*catalogue);
  EXPECT_EQ(catalogue->RemoveBase(*Variant::I4(2)), E_INVALIDARG);
  EXPECT_TRUE(FolderExists(FolderOf("{22222222-0000-0000-0000-000000000002}")));
  // Reading, finding and counting go on as before.
  EXPECT_TRUE(BaseAt(*catalogue, Name("Beta")));
  EXPECT_EQ(beta->UnlockBase(), S_OK);
  EXPECT_EQ(beta->put_Name(newName.Get()), S_OK);
  // Finding the base as Gamma also shows that name lookup follows the rename at once.
  EXPECT_EQ(catalogue->RemoveBase(*Name("Gamma")), S_OK);
}

TEST_F(LockEventsTest, EventNamesTheFirstBaseOfTheLockedName) {
  // ALPHA at position 3 is locked; the event reports Alpha's position 1.
  EXPECT_EQ(catalogue->LockBase(*Variant::I4(3), LOCKSTATE_WRITE), S_OK);
  // The lock itself lands on the selected record at position 3. The name lookup affects only the
  // position given in the event, so position 1 stays unlocked.
  EXPECT_EQ(Locked(3), 2);
  EXPECT_EQ(Locked(1), 0);
  EXPECT_EQ(catalogue->UnlockBase(*Variant::I4(3)), S_OK);
  EXPECT_EQ(sink->events, (Events{"lock 1 2", "unlock 1"}));
}

TEST_F(LockEventsTest, UnresolvedSelectorChangesNothingAndFiresNothing) {
  EXPECT_EQ(catalogue->LockBase(*Name("Nobody"), LOCKSTATE_READ), E_INVALIDARG);
  // With four bases the last position is 3, so 4 is the first one past the end.
  EXPECT_EQ(catalogue->LockBase(*Variant::I4(4), LOCKSTATE_READ), E_INVALIDARG);
  EXPECT_EQ(catalogue->UnlockBase(*Variant()), E_INVALIDARG);
  // 1e12 is far above 2147483647, the largest 32-bit position, so the conversion error is passed
  // on in place of E_INVALIDARG.
  EXPECT_EQ(catalogue->LockBase(*Variant::R8(1e12), LOCKSTATE_READ), DISP_E_OVERFLOW);
  EXPECT_TRUE(sink->events.empty());
  for (long i = 0; i < 4; ++i) EXPECT_EQ(Locked(i), 0);
}

TEST_F(LockEventsTest, BaseObjectLocksFireNothingAndShowEverywhere) {
  ComPtr<IEDBase> first = BaseAt(*catalogue, Name("Beta"));
  // A second object for the same base, picked by position. Both work on one record, so a lock set
  // through either shows in the other.
  ComPtr<IEDBase> second = BaseAt(*catalogue, Variant::I2(2));
  EXPECT_EQ(first->LockBase(LOCKSTATE_WRITE), S_OK);
  SHORT value = 0;
  EXPECT_EQ(second->get_Locked(&value), S_OK);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(catalogue->State().bases[2].lockState, 2);
  EXPECT_EQ(second->UnlockBase(), S_OK);
  EXPECT_EQ(first->get_Locked(&value), S_OK);
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(sink->events.empty());
  // Checked while the base still exists, so the null pointer is the sole cause of the failure.
  EXPECT_EQ(first->get_Locked(nullptr), E_POINTER);
  // A base object whose base is gone answers that it is disconnected.
  EnterEditMode(*catalogue);
  ASSERT_EQ(catalogue->RemoveBase(*Variant::I4(2)), S_OK);
  EXPECT_EQ(first->LockBase(LOCKSTATE_READ), objects::kRecordGone);
  EXPECT_EQ(first->UnlockBase(), objects::kRecordGone);
  EXPECT_EQ(first->get_Locked(&value), objects::kRecordGone);
}

TEST_F(LockEventsTest, LocksLiveOnlyInTheirCatalogueObject) {
  EXPECT_EQ(catalogue->LockBase(*Variant::I4(1), LOCKSTATE_WRITE), S_OK);
  // Loaded while the first catalogue holds a write lock on the same base. Reading 0 here shows
  // that a newly loaded catalogue doesn't pick up the lock.
  ComPtr<component::CatalogueObject> other = NewCatalogue();
  ComPtr<IEDBase> same = BaseAt(*other, Variant::I4(1));
  SHORT value = -1;
  EXPECT_EQ(same->get_Locked(&value), S_OK);
  EXPECT_EQ(value, 0);
  // No sink on the other catalogue: the lock is set all the same.
  EXPECT_EQ(other->LockBase(*Variant::I4(1), LOCKSTATE_READ), S_OK);
  EXPECT_EQ(same->get_Locked(&value), S_OK);
  EXPECT_EQ(value, 1);
  // The first sink has seen its own catalogue's lock only, and nothing of the read lock set on the
  // other one.
  EXPECT_EQ(sink->events, (Events{"lock 1 2"}));
}

TEST_F(LockEventsTest, EverySinkIsCalledInOrderWhateverItAnswers) {
  ComPtr<EventSink> second = EventSink::Make();
  ComPtr<EventSink> third = EventSink::Make();
  Advise(second.Get());
  Advise(third.Get());
  Events order;
  sink->onEvent = [&] { order.push_back("first"); };
  second->onEvent = [&] { order.push_back("second"); };
  third->onEvent = [&] { order.push_back("third"); };
  // Neither failure may end the round of calls or change what LockBase returns: the third sink is
  // still called and the caller still gets S_OK.
  sink->answer = E_FAIL;
  second->answer = E_UNEXPECTED;
  EXPECT_EQ(catalogue->LockBase(*Variant::I4(2), LOCKSTATE_READ), S_OK);
  EXPECT_EQ(order, (Events{"first", "second", "third"}));
  EXPECT_EQ(third->events, (Events{"lock 2 1"}));
}

TEST_F(LockEventsTest, SinksComingAndGoingDuringAnEvent) {
  ComPtr<EventSink> second = EventSink::Make();
  ComPtr<EventSink> third = EventSink::Make();
  ComPtr<EventSink> late = EventSink::Make();
  const DWORD secondCookie = Advise(second.Get());
  const DWORD thirdCookie = Advise(third.Get());
  // Fetched before the event, so that the callback can disconnect sinks while the catalogue is in
  // the middle of calling them.
  ComPtr<IConnectionPoint> point = Point();
  // The first sink leaves, drops the third and brings in a late one; the
  // second calls back into the catalogue.
  sink->onEvent = [&] {
    // If this sink were called again after leaving, the Unadvise calls would not be repeated, and
    // the check of its events below would show the extra call.
    if (sink->events.size() > 1) return;
    EXPECT_EQ(point->Unadvise(thirdCookie), S_OK);
    Advise(late.Get());  // must not take the place the third sink left
    // The sink drops its own connection while its call is still running. The second sink must
    // nevertheless get its turn.
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
  };
  SHORT count = 0;
  // Calls the catalogue from inside its own event, which has to be answered normally and without
  // blocking.
  second->onEvent = [&] { EXPECT_EQ(catalogue->get_Count(&count), S_OK); };
  EXPECT_EQ(catalogue->LockBase(*Variant::I4(1), LOCKSTATE_READ), S_OK);
  EXPECT_EQ(sink->events, (Events{"lock 1 1"}));
  EXPECT_EQ(second->events, (Events{"lock 1 1"}));
  EXPECT_TRUE(third->events.empty()) << "gone before its turn";
  EXPECT_TRUE(late->events.empty()) << "connected during the event";
  EXPECT_EQ(count, 4);

  EXPECT_EQ(catalogue->UnlockBase(*Variant::I4(1)), S_OK);
  EXPECT_EQ(sink->events.size(), 1u);
  EXPECT_EQ(second->events, (Events{"lock 1 1", "unlock 1"}));
  // The late sink missed the lock but receives the next event, so its connection made during the
  // earlier round is a full one.
  EXPECT_EQ(late->events, (Events{"unlock 1"}));
  EXPECT_EQ(point->Unadvise(secondCookie), S_OK);
}

TEST_F(LockEventsTest, SinkThatUnadvisesItselfAndTheCatalogueGoesAway) {
  ComPtr<IConnectionPoint> point = Point();
  sink->onEvent = [&] { EXPECT_EQ(point->Unadvise(cookie), S_OK); };
  EXPECT_EQ(catalogue->LockBase(*Variant::I4(1), LOCKSTATE_READ), S_OK);
  // Fires once more with no sink connected. The list still holding one entry proves that the
  // disconnection lasted.
  EXPECT_EQ(catalogue->LockBase(*Variant::I4(1), LOCKSTATE_READ), S_OK);
  EXPECT_EQ(sink->events, (Events{"lock 1 1"}));
  // Releasing the catalogue drops the sinks still connected and fires nothing.
  ComPtr<EventSink> kept = EventSink::Make();
  Advise(kept.Get());
  // AddRef returns the raised count, so subtracting 1 gives the count before the call, and the
  // Release that follows restores it.
  const ULONG before = kept->AddRef() - 1;
  kept->Release();
  // The connection point and the catalogue are both let go, so that no pointer held by this test
  // keeps the catalogue alive.
  point.Reset();
  catalogue.Reset();
  const ULONG after = kept->AddRef() - 1;
  kept->Release();
  // Exactly one reference has gone, the one held for the connection. If 2 were counted before, 1
  // remains, which is the test's own.
  EXPECT_EQ(after, before - 1);
  EXPECT_TRUE(kept->events.empty());
}

}  // namespace
}  // namespace zx::test
