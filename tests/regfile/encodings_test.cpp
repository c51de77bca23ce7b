// The encodings a registry file comes in: UTF-16LE with a byte-order mark
// (the editor's), UTF-8 with or without one, and the system code page; names
// and text end up as the component's UTF-8 on every code page.
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/strings.h"
#include "platform/unicode.h"
#include "tests/regfile/regfile_test_util.h"
#include "tests/support/sandbox.h"
#include "tools/regfile/reg_file.h"

namespace zx::regfile::test {
namespace {

const std::string kName = "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xD0\x96";  // "Größe € Ж" in UTF-8
const std::string kText = "\xC3\x9C" "ber \xCE\xA9";                          // "Über Ω"

std::string NonAsciiFile(const std::string& header) {
  return JoinLines({
      header,
      "",
      "[HKEY_CURRENT_USER\\Software\\Enc\\" + kName + "]",
      "\"" + kName + "\"=\"" + kText + "\"",
      "@=dword:2a",
  });
}

class RegEncodings : public ::testing::Test {
 protected:
  void SetUp() override { zx::test::FreshMachine(); }
};

TEST_F(RegEncodings, EveryEncodingOfTheSameFileGivesTheSameRegistry) {
  const std::string utf8 = NonAsciiFile("Windows Registry Editor Version 5.00");
  const struct {
    const char* what;
    std::string bytes;
  } files[] = {
      {"UTF-16LE with BOM", Utf16File(utf8)},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8},
      {"UTF-8 without BOM", utf8},
      {"UTF-8, REGEDIT4", NonAsciiFile("REGEDIT4")},
  };
  const std::string key = "Software\\Enc\\" + kName;
  for (const auto& file : files) {
    zx::test::FreshMachine();
    RegError error;
    ASSERT_TRUE(ImportRegBytes(platform::SystemRegistry(), file.bytes, &error)) << file.what << ": " << Describe(error);
    const StoredValue value = ReadValue(HKEY_CURRENT_USER, key, kName);
    EXPECT_TRUE(value.exists) << file.what;
    EXPECT_EQ(value.data, kText + std::string(1, '\0')) << file.what;
    // And the export is the editor's UTF-16 form of the same file.
    EXPECT_EQ(ExportBytes("HKEY_CURRENT_USER\\Software\\Enc\\" + kName),
              Utf16File(JoinLines({"Windows Registry Editor Version 5.00", "",
                                   "[HKEY_CURRENT_USER\\Software\\Enc\\" + kName + "]", "@=dword:0000002a",
                                   "\"" + kName + "\"=\"" + kText + "\"", ""})))
        << file.what;
  }
}

TEST_F(RegEncodings, StringTypedHexDataIsTextInTheFilesEncoding) {
  // hex(2) holds UTF-16 bytes in a UTF-16 file and UTF-8 bytes in a UTF-8
  // file; both store "€x".
  const std::string utf16 = Utf16File(JoinLines({"Windows Registry Editor Version 5.00",
                                                 "[HKEY_CURRENT_USER\\Software\\Enc]",
                                                 "\"e\"=hex(2):ac,20,78,00,00,00"}));
  const std::string utf8 = "\xEF\xBB\xBF" + JoinLines({"Windows Registry Editor Version 5.00",
                                                       "[HKEY_CURRENT_USER\\Software\\Enc]",
                                                       "\"e\"=hex(2):e2,82,ac,78,00"});
  for (const std::string& file : {utf16, utf8}) {
    zx::test::FreshMachine();
    RegError error;
    ASSERT_TRUE(ImportRegBytes(platform::SystemRegistry(), file, &error)) << Describe(error);
    const StoredValue value = ReadValue(HKEY_CURRENT_USER, "Software\\Enc", "e");
    EXPECT_EQ(value.type, REG_EXPAND_SZ);
    EXPECT_EQ(value.data, std::string("\xE2\x82\xAC" "x") + std::string(1, '\0'));
  }
}

TEST_F(RegEncodings, StringTypedHexDataOfAFileWithoutAMarkIsTheSystemCodePagesBytes) {
  // As the editor reads a REGEDIT4 file: the bytes are text of the system
  // code page, even though the rest of this file reads as UTF-8 (ASCII).
  // 0xE4 is "ä" in code page 1252 and "д" in 1251; alone it is no UTF-8,
  // and where the system code page is UTF-8 the file is refused at line 3.
  const std::string file = JoinLines({"REGEDIT4", "[HKEY_CURRENT_USER\\Software\\Enc]", "\"e\"=hex(2):41,e4,00"});
  std::string text;
  const bool systemHoldsIt = platform::FromCodePageExact(std::string("A\xE4\0", 3), &text);
  RegError error;
  const bool ok = ImportRegBytes(platform::SystemRegistry(), file, &error);
  if (systemHoldsIt) {
    ASSERT_TRUE(ok) << Describe(error);
    const StoredValue value = ReadValue(HKEY_CURRENT_USER, "Software\\Enc", "e");
    EXPECT_EQ(value.type, REG_EXPAND_SZ);
    EXPECT_EQ(value.data, text);
    EXPECT_EQ(text.size(), 4u);  // one letter of two UTF-8 bytes
  } else {
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.line, 3) << Describe(error);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Enc"));
  }
}

TEST_F(RegEncodings, ABytesFileThatIsNotUtf8IsInTheSystemCodePageOrRefused) {
  // 0xC4 alone is not UTF-8. In code page 1252 it is "Ä", in 1251 "Д";
  // where the system code page is UTF-8 the file cannot be read, and the
  // error names line 3.
  const std::string file = JoinLines({"REGEDIT4", "[HKEY_CURRENT_USER\\Software\\Enc]", "\"\xC4\"=\"1\""});
  std::string name;
  const bool systemHoldsIt = platform::FromCodePageExact("\xC4", &name);
  RegError error;
  const bool ok = ImportRegBytes(platform::SystemRegistry(), file, &error);
  if (systemHoldsIt) {
    ASSERT_TRUE(ok) << Describe(error);
    EXPECT_EQ(name.size(), 2u);
    EXPECT_TRUE(ReadValue(HKEY_CURRENT_USER, "Software\\Enc", name).exists);
  } else {
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.line, 3) << Describe(error);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Enc"));
  }
}

TEST_F(RegEncodings, ACharacterOfAnyScriptIsStoredWhateverTheCodePage) {
  // U+4E2D: code pages 1252 and 1251 lack it; the registry holds it.
  const std::string han = "\xE4\xB8\xAD";
  const std::string file =
      Utf16File(JoinLines({"Windows Registry Editor Version 5.00", "[HKEY_CURRENT_USER\\Software\\Enc]",
                           "\"plain\"=\"1\"", "\"" + han + "\"=\"" + han + "\""}));
  RegError error;
  ASSERT_TRUE(ImportRegBytes(platform::SystemRegistry(), file, &error)) << Describe(error);
  const StoredValue value = ReadValue(HKEY_CURRENT_USER, "Software\\Enc", han);
  EXPECT_TRUE(value.exists);
  EXPECT_EQ(value.data, han + std::string(1, '\0'));
}

TEST_F(RegEncodings, BrokenEncodingsAreRefusedWithTheirLine) {
  const struct {
    const char* what;
    std::string bytes;
    int line;
  } cases[] = {
      {"UTF-16 big-endian", std::string("\xFE\xFF\0R", 4), 1},
      {"UTF-16 with half a character at the end", Utf16File("REGEDIT4\r\n[HKEY_CURRENT_USER\\X]\r\n") + "x", 3},
      {"UTF-8 BOM, then a bad byte on line 2", "\xEF\xBB\xBFREGEDIT4\r\n[HKEY_CURRENT_USER\\\xFF]\r\n", 2},
  };
  for (const auto& c : cases) {
    RegError error;
    EXPECT_FALSE(ImportRegBytes(platform::SystemRegistry(), c.bytes, &error)) << c.what;
    EXPECT_EQ(error.line, c.line) << c.what << ": " << Describe(error);
  }
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "X"));
}

}  // namespace
}  // namespace zx::regfile::test
