#include "tools/regfile/reg_parser.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/registry.h"
#include "platform/strings.h"
#include "platform/unicode.h"
#include "tools/regfile/reg_roots.h"

namespace zx::regfile {
namespace {

// The parser treats both headers alike; how string bytes are read depends on the decoded file's
// mark and encoding, not on the header.
constexpr std::u16string_view kHeader5 = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view kHeader4 = u"REGEDIT4";
// The registry's own limits, in characters.
constexpr std::size_t kMaxKeyName = 255;
// Compared with the unescaped UTF-16 name, before conversion to the system code page.
constexpr std::size_t kMaxValueName = 16383;

// A view into the decoded text, without its line end, and its number counted from 1.
struct Line {
  std::u16string_view text;
  int number;
};

std::vector<Line> SplitLines(std::u16string_view text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  int number = 1;
  // The extra round at i == text.size() closes the last line when no line end follows it.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'\n' && text[i] != u'\r') continue;
    lines.push_back({text.substr(start, i - start), number++});
    if (i < text.size() && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  // A final line end does not begin another line.
  if (lines.size() > 1 && lines.back().text.empty()) lines.pop_back();
  return lines;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::size_t SkipBlanks(std::u16string_view text, std::size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

// Blanks and an optional "; comment" up to the end of the line.
bool RestIsEmpty(std::u16string_view text, std::size_t at) {
  at = SkipBlanks(text, at);
  return at == text.size() || text[at] == u';';
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Up to maxDigits hex digits at `at`; false when there is none.
bool ReadHex(std::u16string_view text, std::size_t* at, std::size_t maxDigits, std::uint32_t* value) {
  std::size_t digits = 0;
  *value = 0;
  while (*at < text.size() && HexDigit(text[*at]) >= 0) {
    // A digit too many is an error, not a cut: with maxDigits 2, "123" fails. The largest limit
    // passed, 8 digits, fills the 32 bits exactly, so the shift loses none.
    if (++digits > maxDigits) return false;
    *value = (*value << 4) | static_cast<std::uint32_t>(HexDigit(text[*at]));
    ++*at;
  }
  return digits > 0;
}

// Text for a message, in UTF-8 like every narrow string.
std::string Narrow(std::u16string_view text) { return platform::FromUtf16(text); }

class Parser {
 public:
  Parser(const DecodedText& file, std::vector<RegOperation>* operations, RegError* error)
      : file_(file), lines_(SplitLines(file.text)), operations_(*operations), error_(*error) {}

  bool Run() {
    operations_.clear();
    if (!Header()) return false;
    for (index_ = 1; index_ < lines_.size(); ++index_) {
      const std::u16string_view text = lines_[index_].text;
      const std::size_t at = SkipBlanks(text, 0);
      if (at == text.size() || text[at] == u';' || text[at] == u'#') continue;
      bool ok = false;
      if (text[at] == u'[')
        ok = KeyLine(text.substr(at));
      else if (text[at] == u'"' || text[at] == u'@')
        ok = ValueLine(at);
      else
        ok = Fail("unexpected text; expected [KEY], a value, a comment or a blank line");
      if (!ok) return false;
    }
    return true;
  }

 private:
  bool Fail(std::string message) {
    // A continuation that runs off the file leaves index_ at lines_.size(); the error then names
    // the last line.
    error_.line = index_ < lines_.size() ? lines_[index_].number : (lines_.empty() ? 1 : lines_.back().number);
    error_.message = std::move(message);
    return false;
  }

  bool Header() {
    index_ = 0;
    const std::u16string_view first = lines_.front().text;
    // Leading blanks are tolerated, but the rest must match exactly, including case and no
    // trailing blank.
    const std::u16string_view header = first.substr(SkipBlanks(first, 0));
    if (header != kHeader5 && header != kHeader4)
      return Fail("not a registry file: the first line must be \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\"");
    return true;
  }

  std::optional<std::string> SystemText(std::u16string_view text, std::string_view what) {
    std::optional<std::string> converted = ToSystemText(text);
    if (!converted) Fail(std::string(what) + " \"" + Narrow(text) + "\" is no Unicode text");
    return converted;
  }

  // "[KEY]" or "[-KEY]", a blank-trimmed line that starts with "[".
  bool KeyLine(std::u16string_view text) {
    // Searching from the right keeps a ] inside a key name as part of the name.
    const std::size_t close = text.rfind(u']');
    if (close == std::u16string_view::npos) return Fail("the key has no closing ]");
    if (!RestIsEmpty(text, close + 1)) return Fail("unexpected text after the key's closing ]");
    // The text starts with [, so close is at least 1 and the length cannot wrap below zero.
    std::u16string_view name = text.substr(1, close - 1);
    const bool deletion = !name.empty() && name.front() == u'-';
    if (deletion) name.remove_prefix(1);

    RegOperation operation;
    operation.kind = deletion ? RegOperationKind::kDeleteKey : RegOperationKind::kCreateKey;
    operation.line = lines_[index_].number;
    const std::size_t slash = name.find(u'\\');
    const std::u16string_view rootName = name.substr(0, slash);
    if (!RootFromName(rootName, &operation.root))
      return Fail("unknown root key \"" + Narrow(rootName) +
                  "\"; expected HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT or HKEY_USERS");
    // Empty names (a doubled or final backslash) are skipped, as the registry does.
    std::size_t at = slash;
    // With HKEY_USERS\a\\b, at goes 10, 12, 13: the parts are "a", an empty one that is skipped,
    // and "b".
    while (at != std::u16string_view::npos) {
      const std::size_t next = name.find(u'\\', at + 1);
      const std::u16string_view part = name.substr(at + 1, next == std::u16string_view::npos ? next : next - at - 1);
      at = next;
      if (part.empty()) continue;
      if (part.size() > kMaxKeyName)
        return Fail("the key name \"" + Narrow(part) + "\" is longer than 255 characters");
      // The registry's calls end a name at its first NUL: the key made
      // would not be the one the file names.
      if (part.find(u'\0') != std::u16string_view::npos)
        return Fail("the key name \"" + Narrow(part.substr(0, part.find(u'\0'))) + "\" holds a NUL character");
      std::optional<std::string> converted = SystemText(part, "the key name");
      if (!converted) return false;
      operation.path.push_back(std::move(*converted));
    }
    // An empty path also results from a root followed only by backslashes, so [-HKEY_USERS\] is
    // refused too.
    if (deletion && operation.path.empty()) return Fail("a root key cannot be deleted");
    if (operation.path.size() > platform::kMaxKeyDepth)
      return Fail("the key is nested " + std::to_string(operation.path.size()) + " levels below its root; the registry holds " +
                  std::to_string(platform::kMaxKeyDepth) + " at most");

    // State changes only after the whole line has passed. A deletion clears haveKey_, so later
    // values cannot attach to the deleted key or an earlier one. afterDeletion_ only picks the
    // message in ValueLine and needs no reset, as it is read only while haveKey_ is false.
    if (deletion) {
      haveKey_ = false;
      afterDeletion_ = true;
    } else {
      haveKey_ = true;
      currentRoot_ = operation.root;
      currentPath_ = operation.path;
    }
    operations_.push_back(std::move(operation));
    return true;
  }

  // A quoted text at `*at` (which holds the opening quote), unescaped.
  bool Quoted(std::u16string_view text, std::size_t* at, std::u16string* out) {
    out->clear();
    // An escape takes two characters at once, so in "C:\\" the pair of backslashes becomes one and
    // the quote after it closes the text. *at moves past that quote only on success.
    for (std::size_t i = *at + 1; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c == u'"') {
        *at = i + 1;
        return true;
      }
      if (c != u'\\') {
        out->push_back(c);
        continue;
      }
      // A backslash as the last character of the line escapes nothing and falls to the
      // missing-quote error.
      if (++i == text.size()) break;
      switch (text[i]) {
        case u'\\': out->push_back(u'\\'); break;
        case u'"': out->push_back(u'"'); break;
        case u'n': out->push_back(u'\n'); break;
        case u'r': out->push_back(u'\r'); break;
        default:
          return Fail("unknown escape \"\\" + Narrow(text.substr(i, 1)) +
                      "\"; only \\\\, \\\", \\n and \\r are understood (write a backslash as \\\\)");
      }
    }
    return Fail("the text has no closing quote (a string cannot continue on the next line)");
  }

  bool ValueLine(std::size_t at) {
    const std::u16string_view text = lines_[index_].text;
    // Taken now because ByteList may move index_ to a later line; the operation keeps the line on
    // which the value starts.
    const int line = lines_[index_].number;
    if (!haveKey_)
      return Fail(afterDeletion_ ? "a value cannot follow a key deletion; start a key with [KEY] first"
                                 : "a value before any [KEY] line");
    std::u16string name;
    // @ leaves name empty, which stands for the default value; an empty quoted name has the same
    // result.
    if (text[at] == u'@') {
      ++at;
    } else if (!Quoted(text, &at, &name)) {
      return false;
    }
    if (name.size() > kMaxValueName) return Fail("the value name is longer than 16383 characters");
    if (name.find(u'\0') != std::u16string::npos) return Fail("the value name holds a NUL character");
    at = SkipBlanks(text, at);
    if (at == text.size() || text[at] != u'=') return Fail("expected = after the value name");
    at = SkipBlanks(text, at + 1);

    RegOperation operation;
    operation.kind = RegOperationKind::kSetValue;
    operation.line = line;
    operation.root = currentRoot_;
    operation.path = currentPath_;
    std::optional<std::string> systemName = SystemText(name, "the value name");
    if (!systemName) return false;
    operation.valueName = std::move(*systemName);

    // Only selects the form, by a case-sensitive prefix; parsing goes on with text and at, so each
    // helper can advance the position.
    const std::u16string_view data = text.substr(at);
    if (data.starts_with(u"\"")) {
      std::u16string value;
      if (!Quoted(text, &at, &value)) return false;
      if (!RestIsEmpty(text, at)) return Fail("unexpected text after the closing quote");
      std::optional<std::string> converted = SystemText(value, "the text");
      if (!converted) return false;
      operation.type = REG_SZ;
      operation.data.assign(converted->begin(), converted->end());
      // The stored text includes its terminating NUL, so an empty string is one zero byte.
      operation.data.push_back(0);
    } else if (data.starts_with(u"-")) {
      if (!RestIsEmpty(text, at + 1)) return Fail("unexpected text after =-");
      operation.kind = RegOperationKind::kDeleteValue;
    } else if (data.starts_with(u"dword:")) {
      at = SkipBlanks(text, at + 6);
      std::uint32_t number = 0;
      if (!ReadHex(text, &at, 8, &number)) return Fail("dword: needs 1 to 8 hex digits");
      if (!RestIsEmpty(text, at)) return Fail("unexpected text after the dword's digits");
      operation.type = REG_DWORD;
      // Low byte first: 1a2b is stored as 2b 1a 00 00.
      for (int shift = 0; shift < 32; shift += 8) operation.data.push_back(static_cast<BYTE>(number >> shift));
    } else if (data.starts_with(u"hex:") || data.starts_with(u"hex(")) {
      // Now at the colon or the opening parenthesis. For hex(2): the digit is read as type 2, the
      // closing parenthesis is stepped over, and at again stands on the colon, so at + 1 begins
      // the list in both forms.
      at += 3;
      std::uint32_t type = REG_BINARY;
      if (text[at] == u'(') {
        ++at;
        if (!ReadHex(text, &at, 8, &type) || text.substr(at, 2) != u"):")
          return Fail("hex(N): needs the type N as 1 to 8 hex digits");
        ++at;
      }
      std::vector<BYTE> bytes;
      if (!ByteList(at + 1, &bytes)) return false;
      operation.type = type;
      if (!StringData(type, bytes, &operation.data)) return false;
    } else {
      return Fail("unknown value data; expected \"text\", dword:, hex:, hex(N): or -");
    }
    operations_.push_back(std::move(operation));
    return true;
  }

  // Bytes "01,02,..." from `at` on the current line; a "\" where a byte may
  // begin continues the list on the next line that is not blank or a comment.
  bool ByteList(std::size_t at, std::vector<BYTE>* bytes) {
    std::u16string_view text = lines_[index_].text;
    at = SkipBlanks(text, at);
    for (;;) {
      // Reached at the start and after each comma, so an empty list and a list ending in a comma
      // are both accepted.
      if (at == text.size() || text[at] == u';') return true;
      // A line "01,02,\" followed by "  03" gives the three bytes 01 02 03. index_ stays on the
      // last line used, from where Run goes on to the next.
      if (text[at] == u'\\' && RestIsEmpty(text, at + 1)) {
        do {
          if (++index_ == lines_.size()) return Fail("the value continues past the end of the file");
          text = lines_[index_].text;
          at = SkipBlanks(text, 0);
        } while (at == text.size() || text[at] == u';' || text[at] == u'#');
        continue;
      }
      std::uint32_t byte = 0;
      if (!ReadHex(text, &at, 2, &byte)) return Fail("expected a byte of 1 or 2 hex digits");
      bytes->push_back(static_cast<BYTE>(byte));
      if (at < text.size() && text[at] == u',') {
        at = SkipBlanks(text, at + 1);
        continue;
      }
      if (!RestIsEmpty(text, at)) return Fail("expected a comma after the byte");
      return true;
    }
  }

  // The bytes to store for hex data. For the string types (REG_SZ,
  // REG_EXPAND_SZ, REG_MULTI_SZ) they are text, stored as UTF-8: UTF-16 in a
  // UTF-16 file, UTF-8 in a file with the UTF-8 mark, and the system code
  // page's bytes in a file without a mark (as the editor reads REGEDIT4
  // files). Other types are stored as they are.
  bool StringData(std::uint32_t type, const std::vector<BYTE>& bytes, std::vector<BYTE>* data) {
    const bool text = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
    if (!text) {
      *data = bytes;
      return true;
    }
    if (!file_.byteOrderMark) {
      std::string utf8;
      if (!platform::FromCodePageExact(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                       &utf8))
        return Fail("the text bytes of this value are not in the system code page");
      data->assign(utf8.begin(), utf8.end());
      return true;
    }
    std::u16string units;
    if (file_.encoding == TextEncoding::kUtf16) {
      // A lone last byte is no character and is dropped.
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    } else {
      const std::string_view utf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      if (FirstInvalidUtf8(utf8) != std::string_view::npos)
        return Fail("the text bytes of this value are not UTF-8, the file's encoding");
      units = platform::unicode::Utf8ToUtf16(utf8);
    }
    std::optional<std::string> converted = ToSystemText(units);
    if (!converted) return Fail("the text of this value is no Unicode text");
    data->assign(converted->begin(), converted->end());
    return true;
  }

  // Must outlive the parser, since lines_ holds views into its text.
  const DecodedText& file_;
  std::vector<Line> lines_;
  std::vector<RegOperation>& operations_;
  RegError& error_;
  std::size_t index_ = 0;
  bool haveKey_ = false;
  bool afterDeletion_ = false;
  // Meaningful only while haveKey_ is true, like the path below.
  HKEY currentRoot_ = nullptr;
  std::vector<std::string> currentPath_;
};

}  // namespace

bool ParseRegText(const DecodedText& file, std::vector<RegOperation>* operations, RegError* error) {
  const bool ok = Parser(file, operations, error).Run();
  if (!ok) operations->clear();
  return ok;
}

}  // namespace zx::regfile
