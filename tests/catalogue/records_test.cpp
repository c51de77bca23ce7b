/*
 * Checks that the catalogue's records behave as plain values and that the list holding them keeps
 * handles honest. Two builders make records with recognisable contents, which the tests then
 * assign, remove or overwrite. Handles are taken before a change and locked after it, which shows
 * whether a record survived in place or was replaced.
 */
#include <gtest/gtest.h>

#include "catalogue/records.h"

namespace zx::catalogue {
namespace {

DirectionRecord Direction(const std::string& name, std::int32_t dirId) {
  DirectionRecord d;
  d.name = name;
  d.dirId = dirId;
  d.prefix = name;
  return d;
}

// Directions are named and numbered from zero: ("src", 3) gives src0, src1 and src2 with dirId 0,
// 1 and 2. A count of 0 leaves the list empty.
BaseRecord BaseWithDirections(const std::string& name, int count) {
  BaseRecord base;
  base.name = name;
  base.basePath = "C:\\B\\" + name;
  base.uuid = "{" + name + "}";
  // Non-zero, so that assigning a default record has something to clear.
  base.isPublic = 7;
  base.lockState = 2;
  for (int i = 0; i < count; ++i) base.directions.Append(Direction(name + std::to_string(i), i));
  return base;
}

TEST(Records, UnfilledRecordsCopyAsDefaults) {
  BaseRecord filled = BaseWithDirections("x", 2);
  filled = BaseRecord();
  EXPECT_TRUE(filled.name.empty());
  EXPECT_TRUE(filled.basePath.empty());
  EXPECT_EQ(filled.isPublic, 0);
  EXPECT_EQ(filled.lockState, 0);
  EXPECT_EQ(filled.isDefault, 0);
  EXPECT_EQ(filled.directions.size(), 0u);

  DirectionRecord d = Direction("a", 5);
  d = DirectionRecord();
  EXPECT_EQ(d.dirId, 0);
  EXPECT_EQ(d.needRebuild, 0);
  EXPECT_TRUE(d.path.empty());
}

TEST(Records, CopyReplacesDirectionsAndSharesNothing) {
  const BaseRecord source = BaseWithDirections("src", 3);
  BaseRecord target = BaseWithDirections("dst", 5);
  const DirectionHandle oldDirection = target.directions.Handle(0);

  // Five directions give way to three, so nothing of dst may remain at positions 3 and 4.
  target = source;
  ASSERT_EQ(target.directions.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(target.directions[i].name, source.directions[i].name);
    EXPECT_EQ(target.directions[i].dirId, source.directions[i].dirId);
  }
  EXPECT_EQ(target.name, "src");
  EXPECT_EQ(target.isPublic, 7);
  EXPECT_EQ(target.lockState, 2);
  // The old directions are gone, and the copies are records of their own.
  EXPECT_FALSE(oldDirection.Lock());
  target.directions[0].name = "changed";
  EXPECT_EQ(source.directions[0].name, "src0");
}

TEST(Records, RemovingClosesTheGapAndHandlesFollowTheirRecords) {
  RecordList<BaseRecord> bases;
  for (int i = 0; i < 5; ++i) bases.Append(BaseWithDirections("b" + std::to_string(i), 0));
  const BaseHandle third = bases.Handle(3);
  const BaseHandle removed = bases.Handle(2);

  // b3 moves from position 3 to 2 and b4 from 4 to 3.
  bases.Remove(2);
  ASSERT_EQ(bases.size(), 4u);
  EXPECT_EQ(bases[2].name, "b3");
  EXPECT_EQ(bases[3].name, "b4");
  EXPECT_FALSE(removed.Lock());
  ASSERT_TRUE(third.Lock());
  EXPECT_EQ(third.Lock()->name, "b3");
  EXPECT_EQ(bases.PositionOf(third), 2);
}

TEST(Records, SetGrowsTheListAndKeepsTheSlot) {
  RecordList<BaseRecord> bases;
  bases.Append(BaseWithDirections("a", 1));
  const BaseHandle first = bases.Handle(0);
  // Setting an occupied slot writes into the record already there, so the earlier handle stays
  // live and sees the new name. Assigning a whole list, by contrast, ends the old handles.
  bases.Set(0, BaseWithDirections("b", 2));
  ASSERT_TRUE(first.Lock());
  EXPECT_EQ(first.Lock()->name, "b");
  // With one record in the list, setting position 3 fills 1 and 2 with default records.
  bases.Set(3, BaseWithDirections("d", 0));
  ASSERT_EQ(bases.size(), 4u);
  EXPECT_TRUE(bases[1].name.empty());
  EXPECT_EQ(bases[3].name, "d");
}

TEST(Records, DirectionPathJoinsBasePathAndPrefix) {
  EXPECT_EQ(DirectionPath("C:\\Dicts\\Bases\\{X}", "er"), "C:\\Dicts\\Bases\\{X}\\er\\");
  // An empty prefix still gets both separators, hence the doubled backslash at the end.
  EXPECT_EQ(DirectionPath("C:\\B", ""), "C:\\B\\\\");
}

}  // namespace
}  // namespace zx::catalogue
