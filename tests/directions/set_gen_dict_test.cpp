// SetGenDict: a new general dictionary through the engine, the way back to
// the default one, and the failures that leave the direction as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/directions/direction_machine.h"

namespace zx::test {
namespace {

// Drives SetGenDict on one direction of a private base and compares four places after each call:
// the object's text, the registry values, the rebuild flag and the dictionary file in the
// direction's folder. SetUp adds direction 1 with the medical dictionary and sets the flag to 5, a
// value that differs from the 1 a successful change writes, so a kept flag and a rewritten one can
// be told apart. Set and NeedRebuild wrap the calls the tests repeat.
class SetGenDictTest : public DirectionMachine {
 protected:
  void SetUp() override {
    DirectionMachine::SetUp();
    target = privatePath + "\\er\\\\gendict.er";
    base = Base("Private one");
    ASSERT_TRUE(base);
    ASSERT_EQ(Add(base.Get(), 1, EngineData("medical.gd"), 0, &direction), S_OK);
    ASSERT_TRUE(direction);
    ASSERT_EQ(direction->put_NeedRebuild(5), S_OK);
  }
  HRESULT Set(const std::string& file, LONG licence) {
    Bstr text(file);
    return direction->SetGenDict(text.Get(), licence);
  }
  LONG NeedRebuild() {
    LONG value = -1;
    EXPECT_EQ(direction->get_NeedRebuild(&value), S_OK);
    return value;
  }

  const std::string key = DirectionsKey(kPrivateUuid) + "\\ER";
  // SetGenDict forms it with a backslash of its own after the folder's.
  std::string target;
  ComPtr<IEDBase> base;
  ComPtr<IEDBaseDirection> direction;
};

TEST_F(SetGenDictTest, AValidFileBecomesTheGeneralDictionary) {
  EngineJournal journal;
  // A negative licence number fails slot 30, which changes nothing.
  ASSERT_EQ(Set(EngineData("general.gd"), -42), S_OK);
  EXPECT_EQ(Text(direction.Get(), &IEDBaseDirection::GetGenDict), "General English-Russian");
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, key, "GenDict"), "General English-Russian");
  EXPECT_EQ(NeedRebuild(), 1);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, key, "NeedRebuild"), 1u);
  EXPECT_EQ(ReadFile(target), ReadFile(EngineData("general.gd")));
  const std::vector<std::string> lines = journal.Lines();
  // The size is checked first because the next line indexes the second entry. That entry names the
  // target, not the source: the file is copied into the direction's folder before the engine opens
  // it.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "open " + target);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "licence -42"), lines.end());
  EXPECT_FALSE(EngineLoaded());
}

TEST_F(SetGenDictTest, FailuresLeaveTheRecordAndTheRegistry) {
  struct Case {
    const char* what;
    std::string file;
    std::string fileAfter;  // what the direction's file then holds
  };
  const std::string medical = ReadFile(EngineData("medical.gd"));
  // The cases differ in how far the call gets. A missing source fails before the target is
  // touched, so it still holds the medical file; a refused one has already been copied over it.
  // The order matters, since both cases share one direction and the second leaves the target
  // changed.
  const Case cases[] = {
      {"a file that does not exist", scratch + "\\missing.gd", medical},
      {"a file the engine refuses", EngineData("not_a_dictionary.txt"), ReadFile(EngineData("not_a_dictionary.txt"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Set(c.file, 0), E_FAIL);
    EXPECT_EQ(Text(direction.Get(), &IEDBaseDirection::GetGenDict), "Medical");
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, key, "GenDict"), "Medical");
    EXPECT_EQ(NeedRebuild(), 5);
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, key, "NeedRebuild"), 5u);
    // The copied file stays.
    EXPECT_EQ(ReadFile(target), c.fileAfter);
  }
}

TEST_F(SetGenDictTest, AnEmptyTextGoesBackToTheDefault) {
  // Unlike a change to a named file, the way back leaves the rebuild flag alone: it stays 5 and
  // does not become 1.
  ASSERT_EQ(Set("", 0), S_OK);
  EXPECT_EQ(ReadFile(target), "default dictionary of er");
  EXPECT_EQ(Text(direction.Get(), &IEDBaseDirection::GetGenDict), "System general ER");
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, key, "GenDict"), "System general ER");
  // The flag is written as it was.
  EXPECT_EQ(NeedRebuild(), 5);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, key, "NeedRebuild"), 5u);
}

TEST_F(SetGenDictTest, ALockedBaseDoesNotStopIt) {
  ASSERT_EQ(base->LockBase(LOCKSTATE_WRITE), S_OK);
  ASSERT_EQ(Set(EngineData("general.gd"), 0), S_OK);
  EXPECT_EQ(Text(direction.Get(), &IEDBaseDirection::GetGenDict), "General English-Russian");
}

TEST_F(SetGenDictTest, TheEngineMissingIsAFailure) {
  ASSERT_EQ(UnregisterEngine(), S_OK);
  const HRESULT status = Set(EngineData("general.gd"), 0);
  // The engine is registered again before the status is checked, so a failed expectation cannot
  // leave later tests without it.
  ASSERT_EQ(RegisterEngine(), S_OK);
  EXPECT_EQ(status, E_FAIL);
  EXPECT_EQ(Text(direction.Get(), &IEDBaseDirection::GetGenDict), "Medical");
}

}  // namespace
}  // namespace zx::test
