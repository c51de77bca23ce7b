// BSTRs and UTF-16 to and from the system code page.
#include <gtest/gtest.h>

#include <string>

#include "platform/bstr.h"
#include "platform/strings.h"

namespace zx::platform {
namespace {

// Takes the length stored with the BSTR instead of looking for a zero, so embedded zeros are kept.
std::u16string Units(BSTR text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

TEST(BstrText, NullIsTheEmptyString) { EXPECT_EQ(FromBstr(nullptr), ""); }

TEST(BstrText, RoundTripsThroughTheSystemCodePage) {
  for (std::u16string_view text : {u"", u"plain", u"Äpfel über Maß", u"a\u00e9b"}) {
    const std::string narrow = FromUtf16(text);
    // Fails first if the system code page cannot hold the text.
    EXPECT_EQ(ToUtf16(narrow), text);
    Bstr b(narrow);
    ASSERT_NE(b.Get(), nullptr);
    EXPECT_EQ(Units(b.Get()), text);
    EXPECT_EQ(b.Text(), narrow);
  }
}

TEST(BstrText, KeepsEmbeddedNulCharacters) {
  // The length is given because the constructor would otherwise stop at the zero and keep only
  // "ab".
  const std::string narrow("ab\0cd", 5);
  Bstr b(narrow);
  EXPECT_EQ(SysStringLen(b.Get()), 5u);
  EXPECT_EQ(FromBstr(b.Get()), narrow);
}

}  // namespace
}  // namespace zx::platform
