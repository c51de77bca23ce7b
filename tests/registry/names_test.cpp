// Names and strings of every script through the registry layer: what is
// written comes back unchanged on every system code page, and on Windows it
// is stored as Unicode, so that a peer reading through the code page sees
// every name the code page holds exactly as it would have written it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/strings.h"
#include "tests/registry/registry_fixture.h"

namespace zx::test {
namespace {

struct Script {
  const char* what;
  const char* name;  // UTF-8
};

const std::vector<Script>& Scripts() {
  static const std::vector<Script> scripts = {
      {"Latin-1", "M\xC3\xA9" "decine \xC3\x84pfel"},
      {"Cyrillic", "\xD0\xA1\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x80\xD1\x8C"},
      {"Greek", "\xCE\x9B\xCE\xB5\xCE\xBE\xCE\xB9\xCE\xBA\xCF\x8C"},
      {"CJK", "\xE8\xBE\x9E\xE5\x85\xB8"},
  };
  return scripts;
}

std::string ReadString(HKEY key, const char* name) {
  char buffer[256];
  DWORD size = sizeof buffer;
  DWORD type = 0;
  EXPECT_EQ(ERROR_SUCCESS, Reg().QueryValue(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size))
      << name;
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  return size > 0 ? std::string(buffer, size - 1) : std::string();
}

TEST_F(RegistryTest, NamesAndTextsOfEveryScriptComeBackUnchanged) {
  for (const Script& script : Scripts()) {
    SCOPED_TRACE(script.what);
    Key key;
    ASSERT_EQ(ERROR_SUCCESS, Create(Test(), script.name, &key));
    ASSERT_EQ(ERROR_SUCCESS, SetString(key.get(), script.name, script.name));
    EXPECT_EQ(script.name, ReadString(key.get(), script.name));

    // Sizes are the UTF-8 text's: a buffer one byte short is refused whole.
    const std::size_t length = std::strlen(script.name);
    std::vector<char> tight(length);
    DWORD size = static_cast<DWORD>(length);
    EXPECT_EQ(ERROR_MORE_DATA, Reg().QueryValue(key.get(), script.name, nullptr, nullptr,
                                                reinterpret_cast<BYTE*>(tight.data()), &size));
    EXPECT_EQ(length + 1, size);
    std::vector<std::string> values = ValueNames(key.get());
    EXPECT_EQ(std::vector<std::string>{script.name}, values);
    char name[64];
    DWORD nameLength = static_cast<DWORD>(length);
    EXPECT_EQ(ERROR_MORE_DATA, Reg().EnumValue(key.get(), 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(length, nameLength);
  }
  std::vector<std::string> wanted;
  for (const Script& script : Scripts()) wanted.push_back(script.name);
  std::vector<std::string> listed = SubkeyNames(Test());
  std::sort(listed.begin(), listed.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(wanted, listed);
  // Names compare without regard to case in every script.
  Key upper;
  EXPECT_EQ(ERROR_SUCCESS, Open(Test(), "\xD0\xA1\xD0\x9B\xD0\x9E\xD0\x92\xD0\x90\xD0\xA0\xD0\xAC", &upper));
}

#if defined(_WIN32)
// What peers of the code page see: the ANSI calls read back the code page's
// own bytes of every name it holds; the wide calls read Unicode.
TEST_F(RegistryTest, PeersOfTheCodePageReadWhatTheyWouldHaveWritten) {
  for (const Script& script : Scripts()) {
    SCOPED_TRACE(script.what);
    ASSERT_EQ(ERROR_SUCCESS, SetString(Test(), script.name, script.name));
    const std::u16string wide = platform::ToUtf16(script.name);
    wchar_t unicode[64] = {};
    DWORD size = sizeof unicode;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(Test(), reinterpret_cast<const wchar_t*>(wide.c_str()), nullptr,
                                              nullptr, reinterpret_cast<BYTE*>(unicode), &size));
    EXPECT_EQ(wide, std::u16string(reinterpret_cast<const char16_t*>(unicode)));

    std::string ansi;
    if (!platform::ToCodePageExact(script.name, &ansi)) continue;  // no peer of this code page can name it
    char bytes[64] = {};
    size = sizeof bytes;
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryValueExA(Test(), ansi.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(bytes), &size));
    EXPECT_EQ(ansi, std::string(bytes));
  }
}

// Bytes that are no UTF-8 name nothing in the wide registry: refused with
// their status, never stored with replacement characters.
TEST_F(RegistryTest, TextThatIsNoUtf8IsRefused) {
  Key key;
  EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, Create(Test(), "bad\xE4", &key));
  EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, SetString(Test(), "bad\xE4", "x"));
  EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, SetString(Test(), "good", "bad\xE4"));
  EXPECT_TRUE(ValueNames(Test()).empty());
  EXPECT_TRUE(SubkeyNames(Test()).empty());
}
#endif

}  // namespace
}  // namespace zx::test
