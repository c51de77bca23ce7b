// The reference dictionary engine, reached through activation as the
// catalogue reaches it: the calls of its table, what it reports, what it
// refuses, and the journal of the calls it received.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_contract/engine_interfaces.h"
#include "platform/activation.h"
#include "platform/com_ptr.h"
#include "tests/support/engine_setup.h"
#include "tests/support/machine_fixture.h"

namespace zx {
namespace {

using engine::IGenDictionary;
using engine::IGenDictOpener;

class EngineTest : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(apartment.Status()));
    ASSERT_EQ(test::RegisterEngine(), S_OK);
  }
  // The ComPtr locals of a test body are gone by now, so the engine can be unloaded between tests.
  // A pointer kept in the fixture would prevent that.
  void TearDown() override { platform::FreeUnusedLibraries(); }

  // A function that returns a value cannot use ASSERT, so a failure is only recorded here and the
  // pointer may come back empty. Callers therefore assert it before use.
  ComPtr<IGenDictOpener> Opener() {
    ComPtr<IGenDictOpener> opener;
    EXPECT_EQ(platform::GetClassObject(engine::kEngineClass, CLSCTX_INPROC_SERVER, engine::kOpenerInterface,
                                       opener.PutVoid()),
              S_OK);
    return opener;
  }

  platform::Apartment apartment;
};

std::string Data(const char* name) { return test::SourcePath(std::string("tests\\data\\engine\\") + name); }

TEST_F(EngineTest, OpensAGeneralDictionaryAndReportsItsTitle) {
  // The journal must exist before the opener is requested, since the first expected line is that
  // very request.
  test::EngineJournal journal;
  ComPtr<IGenDictOpener> opener = Opener();
  ASSERT_TRUE(opener);
  const std::string path = Data("general.gd");
  ComPtr<IUnknown> object;
  ASSERT_EQ(opener->Open(path.c_str(), object.Put()), S_OK);
  // Open hands out a plain IUnknown; asking it for the dictionary interface is what puts the
  // "query" line in the journal.
  ComPtr<IGenDictionary> dictionary;
  ASSERT_EQ(object.As(&dictionary), S_OK);
  EXPECT_EQ(dictionary->Select(engine::kSelectInformation), S_OK);
  BYTE block[engine::kInfoBlockSize];
  // A filler other than zero shows which bytes GetInfo leaves alone: the last byte must turn from
  // 0xCC to 0.
  std::memset(block, 0xCC, sizeof block);
  ASSERT_EQ(dictionary->GetInfo(block), S_OK);
  EXPECT_STREQ(reinterpret_cast<const char*>(block + engine::kInfoTitleOffset), "General English-Russian");
  EXPECT_EQ(block[0] | (block[1] << 8), 1);                     // format version
  // The numbers are stored low byte first, the version in two bytes and the entry count in three,
  // so the bytes 3, 0, 0 give 3.
  EXPECT_EQ(block[2] | (block[3] << 8) | (block[4] << 16), 3);  // entries, the blank line skipped
  EXPECT_EQ(block[engine::kInfoBlockSize - 1], 0);              // the whole block is written
  EXPECT_EQ(dictionary->SetLicence(-7), E_INVALIDARG);
  // The journal is read after the releases because they are part of it. The dictionary and object
  // pointers share one "release dictionary" line, and the opener goes last.
  dictionary.Reset();
  object.Reset();
  opener.Reset();

  const std::vector<std::string> expected = {
      "class object " + platform::GuidText(engine::kOpenerInterface) + " ok",
      "open " + path,
      "query " + platform::GuidText(engine::kDictionaryInterface) + " ok",
      "select 19",
      "info",
      "licence -7",
      "release dictionary",
      "release opener",
  };
  // The whole list is compared, so an extra, missing or reordered call fails the test. The refused
  // licence call is expected in it too.
  EXPECT_EQ(journal.Lines(), expected);
}

TEST_F(EngineTest, RefusesWhatIsNotAGeneralDictionary) {
  struct Case {
    const char* file;
    HRESULT atOpen;  // S_OK: refused at slot 9 instead
    HRESULT atInfo;
  };
  // A missing file and a foreign one are refused by Open. A lost title or a bad entry is noticed
  // later, when GetInfo is called, so those two files open with S_OK. For the first two rows
  // atInfo is not looked at.
  const Case cases[] = {
      {"missing.gd", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), S_OK},
      {"not_a_dictionary.txt", engine::kNotGenDict, S_OK},
      {"no_title.gd", S_OK, engine::kBrokenGenDict},
      {"broken_entry.gd", S_OK, engine::kBrokenGenDict},
  };
  ComPtr<IGenDictOpener> opener = Opener();
  ASSERT_TRUE(opener);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ComPtr<IUnknown> object;
    const HRESULT opened = opener->Open(Data(c.file).c_str(), object.Put());
    // The branch follows the expected status, not the actual one, so a file that opens against
    // expectation is reported and the loop goes on to the next case.
    if (FAILED(c.atOpen)) {
      EXPECT_EQ(opened, c.atOpen);
      EXPECT_FALSE(object);
      continue;
    }
    ASSERT_EQ(opened, S_OK);
    ComPtr<IGenDictionary> dictionary;
    ASSERT_EQ(object.As(&dictionary), S_OK);
    ASSERT_EQ(dictionary->Select(engine::kSelectInformation), S_OK);
    BYTE block[engine::kInfoBlockSize] = {};
    EXPECT_EQ(dictionary->GetInfo(block), c.atInfo);
  }
}

TEST_F(EngineTest, InformationNeedsTheSelectorNineteen) {
  ComPtr<IGenDictOpener> opener = Opener();
  ASSERT_TRUE(opener);
  ComPtr<IUnknown> object;
  ASSERT_EQ(opener->Open(Data("general.gd").c_str(), object.Put()), S_OK);
  ComPtr<IGenDictionary> dictionary;
  ASSERT_EQ(object.As(&dictionary), S_OK);
  BYTE block[engine::kInfoBlockSize] = {};
  // Without a selection the call is refused as out of order, not as a bad argument.
  EXPECT_EQ(dictionary->GetInfo(block), E_UNEXPECTED);
  EXPECT_EQ(dictionary->Select(18), E_INVALIDARG);
  // The refused selector 18 must not count as a selection, so the state is the same as before it.
  EXPECT_EQ(dictionary->GetInfo(block), E_UNEXPECTED);
  EXPECT_EQ(dictionary->Select(19), S_OK);
  EXPECT_EQ(dictionary->GetInfo(block), S_OK);
}

}  // namespace
}  // namespace zx
