/*
 * Checks how a catalogue turns a name, a position or a VARIANT selector into a place in its list
 * of bases. The order of the names given to WithNames fixes the positions the tests expect. A
 * lookup that finds nothing answers -1 or false and leaves the caller's record as it was, while a
 * selector is refused with a status. The last test covers NormalizeSelector alone, by the kind it
 * gives back.
 */
#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "platform/strings.h"
#include "platform/variant.h"
#include "tests/support/system_text.h"

namespace zx::catalogue {
namespace {

// A catalogue filled by hand: the lookups do not touch the registry.
Catalogue WithNames(std::initializer_list<const char*> names) {
  Catalogue catalogue;
  for (const char* name : names) {
    BaseRecord base;
    base.name = name;
    // Keeps the spelling of the name, so that entries whose names compare equal can still be told
    // apart.
    base.uuid = std::string("{") + name + "}";
    catalogue.bases.Append(base);
  }
  return catalogue;
}

TEST(Lookups, NamesCompareWithoutRegardToCaseAndTheFirstWins) {
  const Catalogue catalogue = WithNames({"System", "Base", "BASE"});
  EXPECT_EQ(catalogue.IndexOfName("base"), 1);
  // A leading part of a name is no match, and neither is an empty name.
  EXPECT_EQ(catalogue.IndexOfName("Bas"), -1);
  EXPECT_EQ(catalogue.IndexOfName(""), -1);
  EXPECT_TRUE(catalogue.NameExists("SYSTEM"));

  BaseRecord found;
  found.name = "untouched";
  EXPECT_FALSE(catalogue.FindByName("nobody", found));
  EXPECT_EQ(found.name, "untouched");
  ASSERT_TRUE(catalogue.FindByName("BASE", found));
  // The entry at position 2 is spelled exactly as asked, yet the one at position 1 is returned,
  // because the search stops at the first match without regard to case.
  EXPECT_EQ(found.uuid, "{Base}");
}

TEST(Lookups, NonAsciiLettersFoldToo) {
  // Pairs the system code page can spell: all of them on Linux, the Latin
  // ones in code page 1252.
  struct Case {
    // Folding goes letter by letter and changes case only: an accented letter differs from the
    // plain one, and ß does not become SS.
    const char* stored;
    const char* asked;
    bool equal;
  } cases[] = {{"Äpfel", "äpfel", true},        {"ÄPFEL", "äpfel", true},     {"Persönlich", "PERSÖNLICH", true},
               {"Œuvre", "œuvre", true},        {"Medizin", "Médizin", false}, {"Straße", "STRASSE", false},
               {"Медицина", "МЕДИЦИНА", true},  {"Медицина", "медицина", true}, {"Ελλάδα", "ΕΛΛΆΔΑ", true}};
  int checked = 0;
  for (const Case& c : cases) {
    const auto stored = test::SystemText(c.stored);
    const auto asked = test::SystemText(c.asked);
    // A spelling the code page lacks cannot be tested there, so the pair is skipped.
    if (!stored || !asked) continue;
    ++checked;
    Catalogue catalogue;
    BaseRecord base;
    base.name = *stored;
    catalogue.bases.Append(base);
    EXPECT_EQ(catalogue.IndexOfName(*asked), c.equal ? 0 : -1) << c.stored << " / " << c.asked;
  }
  // Keeps the test from passing with nearly everything skipped; code page 1252 can spell the first
  // six pairs.
  EXPECT_GE(checked, 5);
}

TEST(Lookups, UniqueNameCountsUp) {
  EXPECT_EQ(WithNames({"System"}).UniqueName("Fresh"), "Fresh");
  EXPECT_EQ(WithNames({"System", "Base"}).UniqueName("Base"), "Base(1)");
  // Base is taken and Base(1) matches the stored base(1), so the count goes on to 2. Candidates
  // are compared without regard to case, but the result keeps the spelling that was asked for.
  EXPECT_EQ(WithNames({"System", "Base", "base(1)"}).UniqueName("Base"), "Base(2)");
  EXPECT_EQ(WithNames({"System"}).UniqueName("system"), "system(1)");
}

TEST(Lookups, PositionsOutsideTheListAreRefused) {
  const Catalogue catalogue = WithNames({"A", "B"});
  // A valid position is handed back unchanged. With two entries that means 0 and 1; the count
  // itself is already outside.
  EXPECT_EQ(catalogue.CheckPosition(0), 0);
  EXPECT_EQ(catalogue.CheckPosition(1), 1);
  EXPECT_EQ(catalogue.CheckPosition(2), -1);
  EXPECT_EQ(catalogue.CheckPosition(-1), -1);
  BaseRecord copy;
  copy.name = "untouched";
  EXPECT_FALSE(catalogue.GetCopy(2, copy));
  EXPECT_EQ(copy.name, "untouched");
  ASSERT_TRUE(catalogue.GetCopy(1, copy));
  EXPECT_EQ(copy.name, "B");
}

TEST(Selectors, ResolvePositionsAndNames) {
  const Catalogue catalogue = WithNames({"System", "1", "Two", "Three"});
  struct Case {
    const char* what;
    Variant selector;
    HRESULT status;
    long position;
  };
  // The by-reference selectors point at this variant and at byRefLong, so both must outlive the
  // loop that resolves the cases.
  VARIANT byRefTarget;
  byRefTarget.vt = VT_I4;
  byRefTarget.lVal = 3;
  LONG byRefLong = 2;
  Variant byRefVariant;
  byRefVariant->vt = VT_BYREF | VT_VARIANT;
  byRefVariant->pvarVal = &byRefTarget;
  Variant byRefI4;
  byRefI4->vt = VT_BYREF | VT_I4;
  byRefI4->plVal = &byRefLong;
  Variant boolean;
  boolean->vt = VT_BOOL;
  boolean->boolVal = VARIANT_TRUE;
  Variant ui2;
  ui2->vt = VT_UI2;
  ui2->uiVal = 40000;  // reinterpreted as a negative 16-bit position

  std::vector<Case> cases;
  cases.push_back({"I2 0", Variant::I2(0), S_OK, 0});
  cases.push_back({"I4 3", Variant::I4(3), S_OK, 3});
  cases.push_back({"count", Variant::I4(4), E_INVALIDARG, -1});
  cases.push_back({"-1", Variant::I2(-1), E_INVALIDARG, -1});
  // Halves go to the even neighbour, so 1.5 and 2.5 both give 2.
  cases.push_back({"1.5 rounds to 2", Variant::R8(1.5), S_OK, 2});
  cases.push_back({"2.5 rounds to 2", Variant::R8(2.5), S_OK, 2});
  // Beyond the 32-bit maximum of 2147483647, so the conversion itself fails and its status is
  // returned instead of E_INVALIDARG.
  cases.push_back({"3e10 overflows", Variant::R8(3e10), DISP_E_OVERFLOW, -1});
  cases.push_back({"string 1 is a name", Variant::AdoptBstr(platform::ToBstr("1")), S_OK, 1});
  cases.push_back({"name in capitals", Variant::AdoptBstr(platform::ToBstr("THREE")), S_OK, 3});
  cases.push_back({"unknown name", Variant::AdoptBstr(platform::ToBstr("Four")), E_INVALIDARG, -1});
  cases.push_back({"null string", Variant::AdoptBstr(nullptr), E_INVALIDARG, -1});
  cases.push_back({"empty", Variant(), E_INVALIDARG, -1});
  cases.push_back({"boolean", std::move(boolean), E_INVALIDARG, -1});
  cases.push_back({"by reference to a variant", std::move(byRefVariant), S_OK, 3});
  cases.push_back({"by reference to a long", std::move(byRefI4), S_OK, 2});
  // As a signed 16-bit number this is 40000 - 65536 = -25536, which is refused like any position
  // below zero.
  cases.push_back({"UI2 40000", std::move(ui2), E_INVALIDARG, -1});

  for (Case& c : cases) {
    long position = -1;
    EXPECT_EQ(catalogue.ResolveBaseSelector(c.selector.Get(), &position), c.status) << c.what;
    // The position is checked on success alone; the -1 in the refused rows is a filler.
    if (c.status == S_OK) {
      EXPECT_EQ(position, c.position) << c.what;
    }
  }
}

TEST(Selectors, NormalizeMapsKindsToTheTwoIntegerWidths) {
  struct Case {
    VARTYPE from;
    VARTYPE to;
  } cases[] = {{VT_R4, VT_I4}, {VT_R8, VT_I4},  {VT_UI4, VT_I4}, {VT_INT, VT_I4}, {VT_UINT, VT_I4},
               {VT_I1, VT_I2}, {VT_UI1, VT_I2}, {VT_UI2, VT_I2}, {VT_I2, VT_I2},  {VT_I4, VT_I4},
               {VT_BOOL, VT_BOOL}, {VT_EMPTY, VT_EMPTY}};
  for (const Case& c : cases) {
    Variant source;
    source->vt = c.from;
    // Clears all eight bytes of the value first, so that the 7 stored in the lowest byte also
    // reads as 7 through the wider integer members.
    source->llVal = 0;
    source->bVal = 7;
    // Floating-point kinds need their own encoding of 7; the integer bits would read as a number
    // close to zero.
    if (c.from == VT_R4) source->fltVal = 7.0f;
    if (c.from == VT_R8) source->dblVal = 7.0;
    Variant out;
    ASSERT_EQ(NormalizeSelector(source.Get(), out.Get()), S_OK) << c.from;
    // Booleans and empty variants keep their kind, so they are not turned into positions here.
    EXPECT_EQ(out->vt, c.to) << c.from;
  }
  Variant out;
  EXPECT_EQ(NormalizeSelector(nullptr, out.Get()), E_POINTER);
}

}  // namespace
}  // namespace zx::catalogue
