/*
 * Writes JSON to a stream as the calls come, keeping no document in memory. Keys, values and
 * opening brackets first pass BeforeValue, which places the commas from a stack of open
 * containers. The caller must therefore pair each opening with its close and follow each key with
 * one value.
 */
#include "tools/admin/json_writer.h"

#include <cstdio>

#include "platform/console.h"

namespace zx::tool {

void JsonWriter::BeforeValue() {
  // The comma, if one was due, went before the key, so its value takes none.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) out_ << ",";
    first_.back() = false;
  }
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  out_ << bracket;
  first_.push_back(true);
}

void JsonWriter::Close(char bracket) {
  first_.pop_back();
  out_ << bracket;
}

void JsonWriter::Key(const std::string& name) {
  BeforeValue();
  Quoted(name);
  out_ << ":";
  afterKey_ = true;
}

void JsonWriter::String(const std::string& systemText) {
  BeforeValue();
  Quoted(systemText);
}

void JsonWriter::Quoted(const std::string& systemText) {
  const std::string text = platform::ToUtf8(systemText);
  out_ << '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"': out_ << "\\\""; break;
      case '\\': out_ << "\\\\"; break;
      case '\n': out_ << "\\n"; break;
      case '\r': out_ << "\\r"; break;
      case '\t': out_ << "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out_ << escaped;
        } else {
          out_ << static_cast<char>(c);
        }
    }
  }
  out_ << '"';
}

void JsonWriter::Number(long long value) {
  BeforeValue();
  out_ << value;
}

}  // namespace zx::tool
