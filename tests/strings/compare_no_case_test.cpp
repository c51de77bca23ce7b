// Names compare without regard to case over every letter with a simple case
// mapping, in every script whatever the system code page, and the comparison
// is an order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/strings.h"

namespace zx::platform {
namespace {

// The text as the component holds it (UTF-8).
bool SystemText(std::u16string_view text, std::string* out) { return FromUtf16Exact(text, out); }

int Sign(int value) { return (value > 0) - (value < 0); }

struct CompareCase {
  std::u16string a;
  std::u16string b;
  int sign;
};

TEST(CompareNoCase, FoldsLettersOfEveryScript) {
  const CompareCase cases[] = {
      {u"МЕДИЦИНА", u"медицина", 0},
      {u"ÄPFEL", u"äpfel", 0},
      {u"Base", u"BASE", 0},
      {u"base(1)", u"Base(1)", 0},
      {u"Šx", u"šx", 0},
      {u"Ÿ", u"ÿ", 0},
      {u"Œuvre", u"œuvre", 0},
      {u"ß", u"SS", 1},  // no one-to-one mapping joins them
      {u"×", u"÷", -1},  // not a case pair
      {u"_", u"a", -1},  // folded to lower case, so "_" sorts before letters
      {u"_", u"A", -1},
      {u"abc", u"ABD", -1},
      {u"ab", u"ABC", -1},
      {u"", u"", 0},
      {u"a", u"", 1},
  };
  for (const CompareCase& c : cases) {
    std::string a, b;
    ASSERT_TRUE(SystemText(c.a, &a) && SystemText(c.b, &b));
    SCOPED_TRACE(a + " / " + b);
    EXPECT_EQ(Sign(CompareNoCase(a, b)), c.sign);
    EXPECT_EQ(Sign(CompareNoCase(b, a)), -c.sign);
    EXPECT_EQ(EqualNoCase(a, b), c.sign == 0);
  }
}

TEST(CompareNoCase, NamesOfEveryScriptOnEveryCodePage) {
  std::string upper, lower, other, greek, greekLower, han;
  ASSERT_TRUE(SystemText(u"МЕДИЦИНА", &upper) && SystemText(u"медицина", &lower) && SystemText(u"МЕДИЦИНЫ", &other));
  ASSERT_TRUE(SystemText(u"ΛΕΞΙΚΌ", &greek) && SystemText(u"λεξικό", &greekLower) && SystemText(u"辞典", &han));
  EXPECT_TRUE(EqualNoCase(upper, lower));
  EXPECT_FALSE(EqualNoCase(lower, other));
  EXPECT_TRUE(EqualNoCase(greek, greekLower));
  EXPECT_FALSE(EqualNoCase(han, greek));
}

TEST(CompareNoCase, DifferentBytesNeverCompareEqual) {
  // Bytes that are not text in one code page or another must still keep
  // their names apart.
  EXPECT_NE(CompareNoCase("\xff", "\xfe"), 0);
  EXPECT_NE(CompareNoCase("a\x80", "a\x81"), 0);
  EXPECT_EQ(CompareNoCase("a\x80", "A\x80"), 0);
}

TEST(CompareNoCase, IsAnOrder) {
  std::vector<std::string> names;
  for (std::u16string_view text :
       {u"beta", u"Alpha", u"ALPHA", u"äpfel", u"Äpfel", u"zeta", u"_x", u"[x", u"~x", u"10", u"9", u"ab", u"a",
        u"Ÿ", u"×", u"МЕДИЦИНА", u"медицина", u"", u"\u20ac"}) {
    std::string name;
    ASSERT_TRUE(SystemText(text, &name));
    names.push_back(name);
  }
  names.push_back("\xfe\xff");
  auto less = [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; };
  std::sort(names.begin(), names.end(), less);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(CompareNoCase(names[i], names[i]), 0);
    for (std::size_t j = i + 1; j < names.size(); ++j) {
      SCOPED_TRACE(names[i] + " / " + names[j]);
      EXPECT_LE(CompareNoCase(names[i], names[j]), 0);
      EXPECT_EQ(Sign(CompareNoCase(names[i], names[j])), -Sign(CompareNoCase(names[j], names[i])));
    }
  }
}

}  // namespace
}  // namespace zx::platform
