// The reader of the editor's text format, line by line: what each accepted
// line becomes, and the line number and reason of each malformed one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/regfile/regfile_test_util.h"
#include "tools/regfile/reg_parser.h"

namespace zx::regfile::test {
namespace {

const std::string kHeader = "Windows Registry Editor Version 5.00";
const std::string kKey = "[HKEY_CURRENT_USER\\Software\\T]";

// A key 512 levels below its root, the deepest the registry holds.
std::string DeepestPath() {
  // Each pass adds a backslash and a "k", so the result is 1024 characters long and begins with a
  // backslash. It can therefore follow a root name directly. MalformedCases builds the same path
  // with 513 passes, one past the limit.
  std::string path;
  for (int level = 0; level < 512; ++level) path += "\\k";
  return path;
}
std::string DeepestKey() { return "[HKEY_CURRENT_USER" + DeepestPath() + "]"; }

// An operation as one line: "create KEY", "delete KEY", "set KEY NAME TYPE
// BYTES", "unset KEY NAME", bytes in hex.
std::string Render(const RegOperation& operation) {
  const std::string key = KeyDisplayName(operation);
  // Three kinds are finished inside the switch. Only kSetValue breaks out of it, since it alone
  // has a type and data to print.
  switch (operation.kind) {
    case RegOperationKind::kCreateKey: return "create " + key;
    case RegOperationKind::kDeleteKey: return "delete " + key;
    // The brackets keep an empty name visible: deleting the default value renders as "unset KEY
    // []".
    case RegOperationKind::kDeleteValue: return "unset " + key + " [" + operation.valueName + "]";
    case RegOperationKind::kSetValue: break;
  }
  // The type is printed in decimal, so hex(b) in a file shows as 11. The blank after it stays when
  // there is no data, which is why the expected text for empty hex ends in a blank.
  std::string text = "set " + key + " [" + operation.valueName + "] " + std::to_string(operation.type) + " ";
  for (std::size_t i = 0; i < operation.data.size(); ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x", operation.data[i]);
    // The comma goes before each byte except the first. One operand has to be a std::string, as
    // two C strings cannot be added.
    text += (i ? "," : "") + std::string(hex);
  }
  return text;
}

// Parses the text as if it came from a UTF-16 file, so the hex data of string types is read as
// UTF-16 bytes. The result of the parse goes to *ok, and whatever operations the parser left are
// rendered in their order either way.
std::vector<std::string> ParseLines(const std::string& text, RegError* error, bool* ok) {
  std::vector<RegOperation> operations;
  *ok = ParseRegText(Utf16Text(text), &operations, error);
  std::vector<std::string> rendered;
  for (const RegOperation& operation : operations) rendered.push_back(Render(operation));
  return rendered;
}

struct ValidCase {
  const char* what;
  std::vector<std::string> lines;     // after the header and the [HKEY_CURRENT_USER\Software\T] line
  std::vector<std::string> expected;  // the operations after "create HKEY_CURRENT_USER\Software\T"
};

// The same key as in kKey, without the brackets and as KeyDisplayName writes it. The two must
// change together.
const char* const kT = "HKEY_CURRENT_USER\\Software\\T";

// The expected text is in Render's form, with bytes as they are stored rather than as the file
// spells them. Strings lose their escapes and gain a closing NUL: "a\\b\"c" becomes
// 61,5c,62,22,63,00. A dword is stored lowest byte first, so 0000abcd gives cd,ab,00,00. Plain
// hex: is type 3 and keeps its bytes.
std::vector<ValidCase> ValidCases() {
  // A std::string, because the rows join it to literals with +, which two C strings do not allow.
  const std::string t = kT;
  // In the hex(2) row eight bytes make four UTF-16 characters, and they are stored as four bytes,
  // 25,50,25,00. In the hex(1) row 41,00 makes one character and the single 42 left over is
  // dropped. The type in hex(N) is itself hexadecimal: 12345678 is 305419896 in decimal. Within a
  // continued value, blank lines and comment lines are skipped without ending it.
  return {
      {"string with escapes", {R"("v"="a\\b\"c")"}, {"set " + t + " [v] 1 61,5c,62,22,63,00"}},
      {"line-end escapes", {R"("v"="a\nb\r")"}, {"set " + t + " [v] 1 61,0a,62,0d,00"}},
      {"empty string", {R"("v"="")"}, {"set " + t + " [v] 1 00"}},
      {"escaped value name", {R"("a\"b\\c"="x")"}, {"set " + t + " [a\"b\\c] 1 78,00"}},
      {"default value by @", {R"(@="d")"}, {"set " + t + " [] 1 64,00"}},
      {"default value by an empty name", {R"(""="d")"}, {"set " + t + " [] 1 64,00"}},
      {"blanks around = and before the line", {"  \"v\" =\t\"x\"", "@ = \"y\""},
       {"set " + t + " [v] 1 78,00", "set " + t + " [] 1 79,00"}},
      {"trailing comments", {R"("s"="x" ; why)", "\"d\"=dword:1 ;c", "\"h\"=hex:01;c"},
       {"set " + t + " [s] 1 78,00", "set " + t + " [d] 4 01,00,00,00", "set " + t + " [h] 3 01"}},
      {"dword forms", {"\"a\"=dword:0000abcd", "\"b\"=dword:FFFFFFFF", "\"c\"=dword: 7"},
       {"set " + t + " [a] 4 cd,ab,00,00", "set " + t + " [b] 4 ff,ff,ff,ff", "set " + t + " [c] 4 07,00,00,00"}},
      {"hex bytes of one digit, blanks after commas, a final comma", {"\"v\"=hex: 1,\t0A, ff,"},
       {"set " + t + " [v] 3 01,0a,ff"}},
      {"empty hex", {"\"v\"=hex:", "\"w\"=hex(7):"}, {"set " + t + " [v] 3 ", "set " + t + " [w] 7 "}},
      {"hex types", {"\"q\"=hex(b):01", "\"a\"=hex(A):02", "\"big\"=hex(12345678):03", "\"z\"=hex(0):"},
       {"set " + t + " [q] 11 01", "set " + t + " [a] 10 02", "set " + t + " [big] 305419896 03",
        "set " + t + " [z] 0 "}},
      {"continued hex with a blank line and a comment inside", {"\"v\"=hex:01,02,\\", "", "; note", "  03, \\ ;c", "  04"},
       {"set " + t + " [v] 3 01,02,03,04"}},
      {"hex(2) of a UTF-16 file is UTF-16 text", {"\"e\"=hex(2):25,00,50,00,25,00,00,00"}, {"set " + t + " [e] 2 25,50,25,00"}},
      {"hex(7) keeps its NULs", {"\"m\"=hex(7):61,00,00,00,62,00,00,00,00,00"}, {"set " + t + " [m] 7 61,00,62,00,00"}},
      {"a lone last byte of UTF-16 text is dropped", {"\"s\"=hex(1):41,00,42"}, {"set " + t + " [s] 1 41"}},
      {"value deletions", {"\"v\"=-", "@=- ; c"}, {"unset " + t + " [v]", "unset " + t + " []"}},
      {"comments and blank lines", {"; one", "# two", "", "   ", "\t; three"}, {}},
      {"key names: lower-case root, doubled and final backslashes, ] inside",
       {"[hkey_local_machine\\Software\\\\A\\]", "[HKEY_CURRENT_USER\\x]y] ; c", "[HKEY_CLASSES_ROOT]", "[HKEY_USERS\\u v ]"},
       {"create HKEY_LOCAL_MACHINE\\Software\\A", "create HKEY_CURRENT_USER\\x]y", "create HKEY_CLASSES_ROOT",
        "create HKEY_USERS\\u v "}},
      {"a key as deep as the registry holds", {DeepestKey()}, {"create HKEY_CURRENT_USER" + DeepestPath()}},
      {"key deletion, then a new key for values", {"[-HKEY_CURRENT_USER\\Software\\T\\Old]", "[HKEY_CURRENT_USER\\N]", "\"v\"=dword:2"},
       {"delete HKEY_CURRENT_USER\\Software\\T\\Old", "create HKEY_CURRENT_USER\\N", "set HKEY_CURRENT_USER\\N [v] 4 02,00,00,00"}},
  };
}

TEST(RegParserTable, AcceptedLinesBecomeTheirOperations) {
  for (const ValidCase& c : ValidCases()) {
    // The key line has to come before the case's lines, since a value before any key is an error.
    std::vector<std::string> lines = {kHeader, "", kKey};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    RegError error;
    bool ok = false;
    const std::vector<std::string> got = ParseLines(JoinLines(lines), &error, &ok);
    EXPECT_TRUE(ok) << c.what << ": " << Describe(error);
    // The failure is already recorded with its reason. Going on to the next case keeps the rest of
    // the table running.
    if (!ok) continue;
    // The key line itself gives the first operation. For the case of comments and blank lines it
    // is the only one.
    std::vector<std::string> expected = {std::string("create ") + kT};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(got, expected) << c.what;
  }
}

// The texts are written out instead of going through JoinLines, because the line ends are what
// differs. A lone CR counts as a line end too, so "\r\r" after the header makes a blank line just
// as "\n\n" does. Each text must give the same two operations.
TEST(RegParserTable, HeadersAndLineEnds) {
  struct Case {
    const char* what;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"REGEDIT4", "REGEDIT4\r\n\r\n" + kKey + "\r\n\"v\"=\"1\"\r\n"},
      {"header after blanks", "  " + kHeader + "\r\n" + kKey + "\r\n\"v\"=\"1\"\r\n"},
      {"LF line ends", kHeader + "\n\n" + kKey + "\n\"v\"=\"1\"\n"},
      {"CR line ends", kHeader + "\r\r" + kKey + "\r\"v\"=\"1\"\r"},
      {"no final line end", kHeader + "\r\n" + kKey + "\r\n\"v\"=\"1\""},
  };
  for (const Case& c : cases) {
    RegError error;
    bool ok = false;
    const std::vector<std::string> got = ParseLines(c.text, &error, &ok);
    EXPECT_TRUE(ok) << c.what << ": " << Describe(error);
    // The parentheses around the vector are needed: the macro would otherwise split its arguments
    // at the commas between the braces.
    EXPECT_EQ(got, (std::vector<std::string>{std::string("create ") + kT, std::string("set ") + kT + " [v] 1 31,00"}))
        << c.what;
  }
}

struct MalformedCase {
  const char* what;
  std::vector<std::string> lines;  // the whole file
  int line;                        // where the error is reported
  const char* message;             // a part of the message
};

std::vector<MalformedCase> MalformedCases() {
  const std::string k = kKey;
  // The registry's calls end a name at its first NUL, and hold keys 512
  // levels deep at most.
  const std::string nulInKey = std::string("[HKEY_CURRENT_USER\\Software\\a") + '\0' + "b]";
  // The NUL is added as a character of its own. Written inside the literal it would end the string
  // there, and the case would test a different line.
  const std::string nulInValue = std::string("\"a") + '\0' + "b\"=\"1\"";
  std::string tooDeep = "[HKEY_CURRENT_USER";
  // One level more than DeepestPath, whose 512 levels are accepted. The message is expected to
  // give the count, 513.
  for (int level = 0; level < 513; ++level) tooDeep += "\\k";
  tooDeep += "]";
  return {
      {"NUL in a key name", {kHeader, k, "\"v\"=\"1\"", "", nulInKey}, 5, "holds a NUL"},
      {"NUL in a value name", {kHeader, k, nulInValue}, 3, "holds a NUL"},
      {"a key nested deeper than the registry holds", {kHeader, tooDeep}, 2, "nested 513 levels"},
      {"empty file", {""}, 1, "not a registry file"},
      {"unknown header", {"REGEDIT5", k}, 1, "not a registry file"},
      {"header in the wrong case", {"regedit4", k}, 1, "not a registry file"},
      {"header with trailing blanks", {kHeader + " ", k}, 1, "not a registry file"},
      {"blank line before the header", {"", kHeader, k}, 1, "not a registry file"},
      {"value before any key", {kHeader, "", "\"v\"=\"1\"", k}, 3, "before any [KEY]"},
      {"value after a key deletion", {kHeader, k, "[-HKEY_CURRENT_USER\\Software\\T]", "\"v\"=\"1\""}, 4, "key deletion"},
      {"short root name", {kHeader, "[HKCU\\Software\\T]"}, 2, "unknown root key \"HKCU\""},
      {"root name with a blank before it", {kHeader, "[ HKEY_CURRENT_USER\\Software\\T]"}, 2, "unknown root key"},
      {"longer root name", {kHeader, "[HKEY_CURRENT_USERX\\T]"}, 2, "unknown root key"},
      {"deleting a root", {kHeader, "[-HKEY_CURRENT_USER]"}, 2, "root key cannot be deleted"},
      {"missing ]", {kHeader, "[HKEY_CURRENT_USER\\T"}, 2, "no closing ]"},
      {"text after ]", {kHeader, "[HKEY_CURRENT_USER\\T] junk"}, 2, "after the key"},
      {"key name over 255 characters", {kHeader, "[HKEY_CURRENT_USER\\" + std::string(256, 'k') + "]"}, 2, "longer than 255"},
      {"stray text", {kHeader, k, "junk"}, 3, "unexpected text"},
      {"continuation line without a value", {kHeader, k, "  01,02"}, 3, "unexpected text"},
      {"unterminated string", {kHeader, k, "\"v\"=\"x"}, 3, "no closing quote"},
      {"string continued on the next line", {kHeader, k, "\"v\"=\"abc\\", "def\""}, 3, "no closing quote"},
      {"unknown escape", {kHeader, k, R"("v"="C:\temp")"}, 3, "unknown escape \"\\t\""},
      {"unknown escape in a name", {kHeader, k, R"("a\qb"="1")"}, 3, "unknown escape"},
      {"text after the string", {kHeader, k, "\"v\"=\"x\" junk"}, 3, "after the closing quote"},
      {"missing =", {kHeader, k, "\"v\" \"x\""}, 3, "expected ="},
      {"text after =-", {kHeader, k, "\"v\"=- junk"}, 3, "after =-"},
      {"upper-case type", {kHeader, k, "\"v\"=DWORD:1"}, 3, "unknown value data"},
      {"unknown type word", {kHeader, k, "\"v\"=str:\"x\""}, 3, "unknown value data"},
      {"dword of 9 digits", {kHeader, k, "\"v\"=dword:123456789"}, 3, "dword"},
      {"empty dword", {kHeader, k, "\"v\"=dword:"}, 3, "dword"},
      {"dword with 0x", {kHeader, k, "\"v\"=dword:0x10"}, 3, "dword"},
      {"negative dword", {kHeader, k, "\"v\"=dword:-1"}, 3, "dword"},
      {"dword with text after it", {kHeader, k, "\"v\"=dword:1 junk"}, 3, "dword"},
      {"blank before a comma", {kHeader, k, "\"v\"=hex:01 ,02"}, 3, "expected a comma"},
      {"comma without a byte", {kHeader, k, "\"v\"=hex:,"}, 3, "expected a byte"},
      {"two commas", {kHeader, k, "\"v\"=hex:01,,02"}, 3, "expected a byte"},
      {"byte of three digits", {kHeader, k, "\"v\"=hex:123"}, 3, "expected a byte"},
      {"not a hex digit", {kHeader, k, "\"v\"=hex:0g"}, 3, "expected a comma"},
      {"backslash without a comma", {kHeader, k, "\"v\"=hex:01,02\\", "  03"}, 3, "expected a comma"},
      {"type with 0x", {kHeader, k, "\"v\"=hex(0x2):41"}, 3, "hex(N)"},
      {"empty type", {kHeader, k, "\"v\"=hex():41"}, 3, "hex(N)"},
      {"type of 9 digits", {kHeader, k, "\"v\"=hex(100000000):41"}, 3, "hex(N)"},
      {"blank before the colon", {kHeader, k, "\"v\"=hex(2) :41"}, 3, "hex(N)"},
      {"continuation past the end", {kHeader, k, "\"v\"=hex:01,\\", "", "; last"}, 5, "past the end of the file"},
      {"continuation swallowing the next value", {kHeader, k, "\"v\"=hex:01,\\", "", "\"after\"=\"ok\""}, 5, "expected a byte"},
      {"error after a long continued value", {kHeader, "; c", k, "\"v\"=hex:01,\\", "  02,\\", "  03", "\"w\"=\"x"}, 7,
       "no closing quote"},
  };
}

TEST(RegParserTable, MalformedLinesAreReportedWithTheirLineNumber) {
  for (const MalformedCase& c : MalformedCases()) {
    RegError error;
    bool ok = true;
    // The returned operations are ignored here. The test below checks that a failed parse leaves
    // none.
    ParseLines(JoinLines(c.lines), &error, &ok);
    EXPECT_FALSE(ok) << c.what;
    // Without an error there is no line or message to compare.
    if (ok) continue;
    EXPECT_EQ(error.line, c.line) << c.what << ": " << Describe(error);
    // Only a part of the message is looked for, so its other wording can change without touching
    // the table.
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.what << ": " << Describe(error);
  }
}

TEST(RegParserTable, AMalformedFileGivesNoOperations) {
  std::vector<RegOperation> operations;
  RegError error;
  const std::string text = JoinLines({kHeader, kKey, "\"v\"=\"1\"", "\"w\"=dword:x"});
  EXPECT_FALSE(ParseRegText(Utf16Text(text), &operations, &error));
  EXPECT_EQ(error.line, 4);
  EXPECT_TRUE(operations.empty());
}

}  // namespace
}  // namespace zx::regfile::test
