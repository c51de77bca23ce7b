// The set of base identifiers that reading the users lists keeps: one
// identifier whatever the case of its letters, as the catalogue compares
// them, whether or not it is in the registry's form of a GUID.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "catalogue/creating.h"
#include "catalogue/identifier_set.h"

namespace {

using zx::catalogue::IdentifierSet;

TEST(IdentifierSetTest, SpellingsOfOneIdentifierAreOne) {
  struct Case {
    const char* first;
    const char* second;
    bool same;
  };
  const Case cases[] = {
      {"{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}", "{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}", true},
      {"{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}", "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4E}", false},
      // The same hexadecimal digits without the braces or the dashes are
      // other texts, not the same identifier.
      {"{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", false},
      {"{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}", "{0A1B2C3D4E5F-4A6B-8C7D-9E0F1A2B3C4D-}", false},
      // Texts of the GUID's length that are not one are compared as text.
      {"{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4G}", "{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4g}", true},
      {"{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4G}", "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}", false},
      {"Base one", "BASE ONE", true},
      {"", "", true},
      {"", "{00000000-0000-0000-0000-000000000000}", false},
  };
  for (const Case& c : cases) {
    IdentifierSet set;
    EXPECT_TRUE(set.Insert(c.first)) << c.first;
    EXPECT_EQ(set.Contains(c.second), c.same) << c.first << " / " << c.second;
    EXPECT_EQ(set.Insert(c.second), !c.same) << c.first << " / " << c.second;
    EXPECT_EQ(set.size(), c.same ? 1u : 2u) << c.first << " / " << c.second;
    // The set agrees with the catalogue's own comparison.
    EXPECT_EQ(zx::catalogue::CanonicalIdentifier(c.first) == zx::catalogue::CanonicalIdentifier(c.second), c.same);
  }
}

TEST(IdentifierSetTest, ManyIdentifiersStayFoundAsTheSetGrows) {
  // Identifiers that differ in one part only, as made one after another.
  auto identifier = [](int n, bool lower) {
    char text[64];
    std::snprintf(text, sizeof text, lower ? "{%08x-0000-4000-8000-%012x}" : "{%08X-0000-4000-8000-%012X}", n / 10,
                  n % 10);
    return std::string(text);
  };
  IdentifierSet set;
  for (int n = 0; n < 20000; ++n) ASSERT_TRUE(set.Insert(identifier(n, n % 2 == 0))) << n;
  EXPECT_EQ(set.size(), 20000u);
  for (int n = 0; n < 20000; ++n) {
    ASSERT_TRUE(set.Contains(identifier(n, n % 2 != 0))) << n;
    ASSERT_FALSE(set.Insert(identifier(n, false))) << n;
  }
  EXPECT_FALSE(set.Contains(identifier(20000, false)));
  EXPECT_EQ(set.size(), 20000u);

  IdentifierSet reserved;
  reserved.Reserve(100);
  EXPECT_FALSE(reserved.Contains(identifier(1, false)));
  EXPECT_TRUE(reserved.Insert(identifier(1, false)));
  EXPECT_TRUE(reserved.Contains(identifier(1, true)));
}

}  // namespace
