// The catalogue as a connection-point container: one point, for the lock
// events, with its enumerators.
#include <gtest/gtest.h>

#include "tests/locks/event_sink.h"
#include "tests/support/edit_machine.h"
#include "tests/support/object_helpers.h"

namespace zx::test {
namespace {

// Every test starts with one catalogue held through three pointers: the object, its container
// interface and its event point. A test about lifetime has to drop the first two itself.
class ConnectionPointTest : public EditMachine {
 protected:
  void SetUp() override {
    EditMachine::SetUp();
    catalogue = NewCatalogue();
    container = As<IConnectionPointContainer>(catalogue->Unknown());
    ASSERT_TRUE(container);
    ASSERT_EQ(container->FindConnectionPoint(IID_DZexEDBasesEvents, point.Put()), S_OK);
    ASSERT_TRUE(point);
  }

  // COM promises one IUnknown pointer per object, so comparing these tells whether two interfaces
  // belong to the same object. The reference taken here is given back on return, so the result is
  // for comparing only.
  static IUnknown* Identity(IUnknown* object) {
    ComPtr<IUnknown> unknown;
    object->QueryInterface(IID_IUnknown, unknown.PutVoid());
    return unknown.Get();  // the object itself holds it alive in these tests
  }

  ComPtr<component::CatalogueObject> catalogue;
  ComPtr<IConnectionPointContainer> container;
  ComPtr<IConnectionPoint> point;
};

TEST_F(ConnectionPointTest, ContainerHasExactlyTheEventPoint) {
  ComPtr<IConnectionPoint> other;
  // Being a known interface is not enough: neither the progress interface nor IDispatch has a
  // point, and the out pointer stays empty.
  EXPECT_EQ(container->FindConnectionPoint(IID_IZexEDProgress, other.Put()), CONNECT_E_NOCONNECTION);
  EXPECT_FALSE(other);
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, other.Put()), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(container->FindConnectionPoint(IID_DZexEDBasesEvents, nullptr), E_POINTER);

  // Starts as another interface, so the check shows that the call really wrote it.
  IID iid = IID_IUnknown;
  EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
  EXPECT_TRUE(IsEqualGUID(iid, IID_DZexEDBasesEvents));
  ComPtr<IConnectionPointContainer> back;
  EXPECT_EQ(point->GetConnectionPointContainer(back.Put()), S_OK);
  EXPECT_EQ(Identity(back.Get()), Identity(catalogue->Unknown()));

  ComPtr<IEnumConnectionPoints> points;
  ASSERT_EQ(container->EnumConnectionPoints(points.Put()), S_OK);
  IConnectionPoint* got[2] = {nullptr, nullptr};
  // Starts at a wrong count to show that Next sets it. Asking for two when there is one gives
  // S_FALSE, yet the one delivered is valid and must be released.
  ULONG fetched = 9;
  EXPECT_EQ(points->Next(2, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(got[0], point.Get());
  // Takes over the reference that Next handed out and releases it at once.
  ComPtr<IConnectionPoint>::Attach(got[0]);
  EXPECT_EQ(points->Next(1, got, nullptr), S_FALSE);
  EXPECT_EQ(points->Reset(), S_OK);
  // Skipping the only element succeeds and lands on the end; the next skip has nothing left to
  // pass.
  EXPECT_EQ(points->Skip(1), S_OK);
  EXPECT_EQ(points->Skip(1), S_FALSE);
  ComPtr<IEnumConnectionPoints> clone;
  // The source goes back to the start first, because the clone copies its position and would
  // otherwise begin at the end.
  EXPECT_EQ(points->Reset(), S_OK);
  EXPECT_EQ(points->Clone(clone.Put()), S_OK);
  EXPECT_EQ(clone->Next(1, got, nullptr), S_OK);
  EXPECT_EQ(got[0], point.Get());
  ComPtr<IConnectionPoint>::Attach(got[0]);

  // The catalogue itself answers no connection point interface.
  EXPECT_FALSE(As<IConnectionPoint>(catalogue->Unknown()));
}

TEST_F(ConnectionPointTest, AdviseNeedsTheEventInterfaceItself) {
  ComPtr<DispatchOnlySink> scriptSink = DispatchOnlySink::Make();
  // A value other than zero, to show that a refused Advise clears the cookie.
  DWORD cookie = 77;
  EXPECT_EQ(point->Advise(scriptSink.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);
  ComPtr<EventSink> sink = EventSink::Make();
  EXPECT_EQ(point->Advise(sink.Get(), nullptr), E_POINTER);
  EXPECT_EQ(point->Unadvise(12345), CONNECT_E_NOCONNECTION);

  ComPtr<IEnumConnections> connections;
  // Having no sinks is no error: the enumerator is made and is simply empty.
  ASSERT_EQ(point->EnumConnections(connections.Put()), S_OK);
  CONNECTDATA data{};
  EXPECT_EQ(connections->Next(1, &data, nullptr), S_FALSE) << "nothing connected";
}

TEST_F(ConnectionPointTest, EnumConnectionsListsTheSinksInOrder) {
  ComPtr<EventSink> first = EventSink::Make();
  ComPtr<EventSink> second = EventSink::Make();
  ComPtr<EventSink> third = EventSink::Make();
  DWORD cookies[3] = {};
  ASSERT_EQ(point->Advise(first.Get(), &cookies[0]), S_OK);
  ASSERT_EQ(point->Advise(second.Get(), &cookies[1]), S_OK);
  ASSERT_EQ(point->Advise(third.Get(), &cookies[2]), S_OK);
  EXPECT_NE(cookies[0], cookies[1]);
  EXPECT_NE(cookies[1], cookies[2]);
  // Removing the middle sink leaves a gap that the list must close without changing the order of
  // the others. Its cookie is dead afterwards, so a second use is refused.
  ASSERT_EQ(point->Unadvise(cookies[1]), S_OK);
  EXPECT_EQ(point->Unadvise(cookies[1]), CONNECT_E_NOCONNECTION);

  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(point->EnumConnections(connections.Put()), S_OK);
  CONNECTDATA data[3] = {};
  ULONG fetched = 0;
  EXPECT_EQ(connections->Next(3, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(data[0].dwCookie, cookies[0]);
  // The enumerator gives IUnknown pointers, so they are compared with the identity of each sink
  // and not with the sink's own address.
  EXPECT_EQ(data[0].pUnk, Identity(first.Get()));
  EXPECT_EQ(data[1].dwCookie, cookies[2]);
  EXPECT_EQ(data[1].pUnk, Identity(third.Get()));
  // Each entry came with a reference that the caller owns.
  for (ULONG i = 0; i < fetched; ++i) data[i].pUnk->Release();

  // The list was taken when the enumerator was made; a clone goes on from
  // where its source stands.
  ASSERT_EQ(point->Unadvise(cookies[0]), S_OK);
  ComPtr<IEnumConnections> clone;
  EXPECT_EQ(connections->Reset(), S_OK);
  EXPECT_EQ(connections->Skip(1), S_OK);
  EXPECT_EQ(connections->Clone(clone.Put()), S_OK);
  EXPECT_EQ(clone->Next(1, data, nullptr), S_OK);
  EXPECT_EQ(data[0].dwCookie, cookies[2]);
  data[0].pUnk->Release();
}

TEST_F(ConnectionPointTest, PointKeepsItsCatalogueAlive) {
  ComPtr<EventSink> sink = EventSink::Make();
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
  // Dropping both leaves the point as the only one of the fixture's pointers that can keep the
  // catalogue alive.
  container.Reset();
  catalogue.Reset();
  // Only the point is held now: the catalogue is still there behind it.
  ComPtr<IConnectionPointContainer> back;
  ASSERT_EQ(point->GetConnectionPointContainer(back.Put()), S_OK);
  ComPtr<IZexEDBases> bases = As<IZexEDBases>(back.Get());
  ASSERT_TRUE(bases);
  VARIANT position;
  VariantInit(&position);
  position.vt = VT_I4;
  position.lVal = 0;
  // Locking through the interface reached from the point shows that the catalogue still works and
  // still notifies: base 0 with a read lock arrives as "lock 0 1".
  EXPECT_EQ(bases->LockBase(position, LOCKSTATE_READ), S_OK);
  EXPECT_EQ(sink->events, (std::vector<std::string>{"lock 0 1"}));
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
}

}  // namespace
}  // namespace zx::test
