// Registry and disk failures inside AddDirection, RemoveDirection,
// SetGenDict and the move between the roots (a store that refuses writes, a
// full disk): each call answers the failure, and the base is left as it was,
// in the record, the registry and on disk.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/directions/direction_machine.h"
#include "tests/support/faulty_files.h"
#include "tests/support/faulty_registry.h"

namespace zx::test {
namespace {

// Makes chosen registry and file calls fail while directions are added, removed, given a
// dictionary or moved with their base, then checks the error answered and the state left. The
// calls under test run on a catalogue built over the faulty registry and files. A plain catalogue
// created after the call then reads what was really stored, so a record that is right only in
// memory does not pass. Faults are set after SetUp has added direction ER and cleared before the
// state is compared.
constexpr LONG kDiskFull = 112;  // ERROR_DISK_FULL

class DirectionFaultsTest : public DirectionMachine {
 protected:
  // The inherited catalogue stays on the plain system; only guarded goes through the faulty
  // registry and files. The counts are reset last, so that the writes made by adding ER are not
  // taken for those of the call under test.
  void SetUp() override {
    DirectionMachine::SetUp();
    guarded = component::CreateCatalogue({&registry, &files});
    ASSERT_TRUE(guarded);
    base = BaseAt(*guarded, Variant::AdoptBstr(platform::ToBstr("Public one")));
    ASSERT_TRUE(base);
    ASSERT_EQ(Add(base.Get(), 1, EngineData("medical.gd"), 0, &er), S_OK);
    ASSERT_TRUE(er);
    registry.ResetCounts();
  }
  // The references go before the parent frees unused libraries, since a live object would keep its
  // library loaded. Tests that loop call this themselves and the framework calls it once more,
  // which resetting empty pointers allows.
  void TearDown() override {
    er.Reset();
    base.Reset();
    guarded.Reset();
    DirectionMachine::TearDown();
  }
  SHORT Count() {
    // Starts at -1 so that a call that leaves the output unwritten cannot pass for an empty base.
    SHORT count = -1;
    EXPECT_EQ(base->get_Count(&count), S_OK);
    return count;
  }
  // The public base as it was after SetUp: direction ER with its files, no RE.
  void ExpectAsSetUp(const std::string& what, bool fileReplaced = false) {
    EXPECT_EQ(Count(), 1) << what;
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, DirectionsKey(kPublicUuid) + "\\ER")) << what;
    EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, DirectionsKey(kPublicUuid) + "\\ER", "GenDict"), "Medical") << what;
    // SetGenDict copies the new file before the engine and the registry see it.
    if (!fileReplaced) {
      EXPECT_EQ(ReadFile(publicPath + "\\er\\gendict.er"), ReadFile(EngineData("medical.gd"))) << what;
    }
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, DirectionsKey(kPublicUuid) + "\\RE")) << what;
    // A key here would be the remains of a move to the private root that was not taken back.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, BaseKey(kPublicUuid))) << what;
    EXPECT_FALSE(Files().FolderExists(publicPath + "\\re")) << what;
    // Created anew so that it reads the registry as the next process would, not the record guarded
    // holds in memory. The system base has index 0, so the public base is expected at 1.
    ComPtr<component::CatalogueObject> next = component::CreateCatalogue();
    const long at = next->State().IndexOfName("Public one");
    ASSERT_EQ(at, 1) << what;
    EXPECT_EQ(next->State().bases[1].directions.size(), 1u) << what;
    EXPECT_EQ(next->State().bases[1].isPublic, 1) << what;
  }

  // Declared before guarded, which gets pointers to both, so that they are destroyed after it.
  FaultyRegistry registry;
  FaultyFiles files;
  ComPtr<component::CatalogueObject> guarded;
  ComPtr<IEDBase> base;
  ComPtr<IEDBaseDirection> er;
};

TEST_F(DirectionFaultsTest, AddDirectionFailingAtAnyRegistryWriteLeavesNoDirection) {
  // The creations and value writes of one AddDirection with a general
  // dictionary, counted once and taken back.
  int writes[2] = {0, 0};
  ASSERT_EQ(Add(base.Get(), 2, EngineData("general.gd"), 0, nullptr), S_OK);
  writes[0] = registry.Calls(RegistryCall::CreateKey);
  writes[1] = registry.Calls(RegistryCall::SetValue);
  // Without counted writes the loops below would run no round and the test would pass without
  // trying a fault.
  ASSERT_GT(writes[1], 3);
  // Direction 2 has to be absent again, because the rounds below add it anew and expect it gone
  // afterwards.
  ASSERT_EQ(base->RemoveDirection(2), S_OK);
  const RegistryCall kinds[2] = {RegistryCall::CreateKey, RegistryCall::SetValue};
  for (int kind = 0; kind < 2; ++kind) {
    // One write fails per round. If an AddDirection sets 5 values, rounds 1 to 5 fail the first to
    // the fifth of them, so the taking back is tried from each stage.
    for (int nth = 1; nth <= writes[kind]; ++nth) {
      const std::string what = "write " + std::to_string(kind) + "/" + std::to_string(nth);
      registry.ClearFaults();
      registry.FailCall(kinds[kind], nth, kDiskFull);
      ComPtr<IEDBaseDirection> direction;
      EXPECT_EQ(Add(base.Get(), 2, EngineData("general.gd"), 0, &direction), HRESULT_FROM_WIN32(kDiskFull)) << what;
      EXPECT_FALSE(direction) << what;
      registry.ClearFaults();
      ExpectAsSetUp(what);
    }
  }
}

// A disk that stays full refuses the taking back too: what is left is never
// listed, and the next catalogue sees the base as it was.
TEST_F(DirectionFaultsTest, OnADiskThatStaysFullNothingHalfMadeIsListed) {
  struct Case {
    const char* what;
    RegistryCall call;
    std::function<HRESULT()> run;
  };
  // The lambdas capture the fixture, not the base, so they use the base that the SetUp of their
  // own round made.
  const Case cases[] = {
      {"AddDirection", RegistryCall::SetValue, [&] { return Add(base.Get(), 2, EngineData("general.gd"), 0, nullptr); }},
      {"AddDirection", RegistryCall::CreateKey, [&] { return Add(base.Get(), 2, "", 0, nullptr); }},
      {"a move", RegistryCall::SetValue, [&] { return base->put_Public(0); }},
      {"a move", RegistryCall::CreateKey, [&] { return base->put_Public(0); }},
      {"RemoveDirection", RegistryCall::DeleteKey, [&] { return base->RemoveDirection(1); }},
  };
  for (const Case& c : cases) {
    // The fault moves one write later per round until the call finishes without meeting it. With 4
    // such writes, rounds 1 to 4 fail and round 5 succeeds, is checked and ends the loop; 12 is
    // the upper limit.
    for (int nth = 1; nth <= 12; ++nth) {
      SetUp();
      const std::string what = std::string(c.what) + ", from write " + std::to_string(nth);
      // kEveryCall keeps the fault up from the nth call on, so the calls that would undo the work
      // are refused as well.
      registry.FailCall(c.call, nth, kDiskFull, FaultyRegistry::kEveryCall);
      const HRESULT status = c.run();
      const bool failed = registry.InjectedFailures() > 0;
      registry.ClearFaults();
      ComPtr<component::CatalogueObject> next = component::CreateCatalogue();
      // System, public and private base. A half-made copy listed beside its original would make it
      // four.
      ASSERT_EQ(next->State().bases.size(), 3u) << what;
      const long at = next->State().IndexOfName("Public one");
      // Only the system's index 0 is ruled out, as a round that succeeds may have moved the base
      // to the private root.
      ASSERT_GT(at, 0) << what;
      const catalogue::BaseRecord& listed = next->State().bases[static_cast<std::size_t>(at)];
      // The round without a fault really changed the base, so only failed rounds can expect a
      // public base with ER alone.
      if (failed) {
        EXPECT_EQ(status, HRESULT_FROM_WIN32(kDiskFull)) << what;
        EXPECT_EQ(listed.isPublic, 1) << what;
        ASSERT_EQ(listed.directions.size(), 1u) << what;
        EXPECT_EQ(listed.directions[0].prefix, "er") << what;
      }
      // Holds after success and failure alike: a listed direction has its folder on disk.
      for (const catalogue::DirectionRecord& direction : listed.directions)
        EXPECT_TRUE(Files().FolderExists(direction.path)) << what << ": " << direction.regKey;
      TearDown();
      if (!failed) break;
    }
  }
}

TEST_F(DirectionFaultsTest, FailuresAreReportedAndChangeNothing) {
  struct Case {
    const char* what;
    std::function<void()> fault;
    std::function<HRESULT()> call;
    HRESULT status;
    bool fileReplaced = false;
  };
  // The two moves fail at different stages: the first while the copy is being written, the second
  // when the copy stands and the old entries should go. In both the private copy has to disappear
  // again, which ExpectAsSetUp checks.
  const Case cases[] = {
      {"AddDirection whose folder cannot be made", [&] { files.RefusePath("\\re\\", kDiskFull); },
       [&] { return Add(base.Get(), 2, "", 0, nullptr); }, HRESULT_FROM_WIN32(kDiskFull)},
      {"AddDirection whose flex file cannot be copied", [&] { files.RefusePath("\\flex.re", kDiskFull); },
       [&] { return Add(base.Get(), 2, "", 0, nullptr); }, HRESULT_FROM_WIN32(kDiskFull)},
      {"AddDirection on a store that refuses writes",
       [&] { registry.RefusePath("HKEY_LOCAL_MACHINE\\" + DirectionsKey(kPublicUuid) + "\\RE"); },
       [&] { return Add(base.Get(), 2, "", 0, nullptr); }, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
      {"RemoveDirection whose key cannot be deleted",
       [&] { registry.FailCall(RegistryCall::DeleteKey, 1, ERROR_ACCESS_DENIED, FaultyRegistry::kEveryCall); },
       [&] { return base->RemoveDirection(1); }, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
      {"SetGenDict whose values cannot be written",
       [&] { registry.FailCall(RegistryCall::SetValue, 1, kDiskFull, FaultyRegistry::kEveryCall); },
       [&] { Bstr file(EngineData("general.gd")); return er->SetGenDict(file.Get(), 0); },
       HRESULT_FROM_WIN32(kDiskFull)},
      {"SetGenDict whose default file cannot be copied", [&] { files.RefusePath("\\gendict.er", kDiskFull); },
       [&] { Bstr none; return er->SetGenDict(none.Get(), 0); }, HRESULT_FROM_WIN32(kDiskFull)},
      {"a move whose copy cannot be made",
       [&] { registry.FailCall(RegistryCall::SetValue, 3, kDiskFull); }, [&] { return base->put_Public(0); },
       HRESULT_FROM_WIN32(kDiskFull)},
      {"a move whose old entries cannot be deleted",
       [&] { registry.FailCall(RegistryCall::DeleteKey, 1, ERROR_ACCESS_DENIED); },
       [&] { return base->put_Public(0); }, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
  };
  for (const Case& c : cases) {
    SetUp();
    // Set after SetUp, whose own AddDirection would otherwise run into the fault.
    c.fault();
    EXPECT_EQ(c.call(), c.status) << c.what;
    // Shows that the status came from the injected fault. The two counts are added because a case
    // uses either the registry or the files.
    EXPECT_GT(registry.InjectedFailures() + files.InjectedFailures(), 0) << c.what;
    registry.ClearFaults();
    files.ClearFaults();
    LONG isPublic = -1;
    EXPECT_EQ(base->get_Public(&isPublic), S_OK);
    EXPECT_EQ(isPublic, 1) << c.what;
    // Asked of the direction object obtained before the failure, which must still answer with its
    // old dictionary, even after a refused RemoveDirection.
    EXPECT_EQ(Text(er.Get(), &IEDBaseDirection::GetGenDict), "Medical") << c.what;
    ExpectAsSetUp(c.what, c.fileReplaced);
    TearDown();
  }
}

}  // namespace
}  // namespace zx::test
