// A small streaming JSON writer for the tool's output: strings are taken in
// the system code page and written as UTF-8, numbers as numbers.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zx::tool {

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out) : out_(out) {}

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  void Key(const std::string& name);
  void String(const std::string& systemText);
  void Number(long long value);

  void Member(const std::string& name, const std::string& systemText) {
    Key(name);
    String(systemText);
  }
  void Member(const std::string& name, long long value) {
    Key(name);
    Number(value);
  }

 private:
  void Open(char bracket);
  void Close(char bracket);
  void BeforeValue();
  void Quoted(const std::string& systemText);

  std::ostream& out_;
  std::vector<bool> first_;  // per open container: nothing written in it yet
  bool afterKey_ = false;
};

}  // namespace zx::tool
