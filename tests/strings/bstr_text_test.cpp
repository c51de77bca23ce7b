// BSTRs and UTF-16 to and from the component's UTF-8, and the system code
// page's bytes of the stored formats.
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

TEST(BstrText, RoundTripsThroughUtf8InEveryScript) {
  for (std::u16string_view text :
       {u"", u"plain", u"Äpfel über Maß", u"a\u00e9b", u"Словарь", u"Λεξικό", u"辞典", u"\U0001F4D6"}) {
    const std::string narrow = FromUtf16(text);
    EXPECT_EQ(ToUtf16(narrow), text);
    Bstr b(narrow);
    ASSERT_NE(b.Get(), nullptr);
    EXPECT_EQ(Units(b.Get()), text);
    EXPECT_EQ(b.Text(), narrow);
    std::string exact;
    EXPECT_TRUE(FromUtf16Exact(text, &exact));
    EXPECT_EQ(exact, narrow);
  }
  // A lone surrogate is no text: refused, never a replacement character.
  std::string narrow = "kept";
  EXPECT_FALSE(FromUtf16Exact(u"a\xD800" u"b", &narrow));
  EXPECT_EQ(narrow, "kept");
  std::u16string wide;
  EXPECT_FALSE(ToUtf16Exact("a\xE4" "b", &wide));
}

// The bytes of each code page the builds are tested under; nothing where the
// code page has no exact form (never "?" and never a look-alike letter).
struct CodePageCase {
  const char* what;
  const char* utf8;
  const char* cp1252;  // null: refused
  const char* cp1251;
};

TEST(CodePageText, NamesOfEveryScriptAreHeldExactlyOrRefused) {
  const CodePageCase cases[] = {
      {"ASCII", "Base 1", "Base 1", "Base 1"},
      {"Latin-1", "M\xC3\xA9" "decine", "M\xE9" "decine", nullptr},
      {"euro sign", "\xE2\x82\xAC", "\x80", "\x88"},
      {"Cyrillic", "\xD0\xA1\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x80\xD1\x8C", nullptr,
       "\xD1\xEB\xEE\xE2\xE0\xF0\xFC"},
      {"Greek", "\xCE\x9B\xCE\xB5\xCE\xBE", nullptr, nullptr},
      {"CJK", "\xE8\xBE\x9E\xE5\x85\xB8", nullptr, nullptr},
      {"best fit only (A with macron)", "\xC4\x80", nullptr, nullptr},
  };
  const unsigned codePage = SystemCodePage();
  for (const CodePageCase& c : cases) {
    SCOPED_TRACE(c.what);
    const char* wanted = codePage == 65001 ? c.utf8 : codePage == 1252 ? c.cp1252 : codePage == 1251 ? c.cp1251 : "";
    if (wanted && !*wanted) GTEST_FAIL() << "no expectations for code page " << codePage;
    std::string bytes = "kept";
    EXPECT_EQ(ToCodePageExact(c.utf8, &bytes), wanted != nullptr);
    EXPECT_EQ(CodePageHolds(ToUtf16(c.utf8)), wanted != nullptr);
    if (!wanted) {
      EXPECT_EQ(bytes, "kept");
      continue;
    }
    EXPECT_EQ(bytes, wanted);
    std::string text;
    EXPECT_TRUE(FromCodePageExact(bytes, &text));
    EXPECT_EQ(text, c.utf8);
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
