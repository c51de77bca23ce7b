// Every registry test runs on a fresh machine, below
// HKEY_CURRENT_USER\Software\ZexedTest, through the build's own registry: the
// real one under Wine, the registry store on Linux. The same expectations
// hold the store to the real platform.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "tests/support/sandbox.h"

namespace zx::test {

inline platform::Registry& Reg() { return platform::SystemRegistry(); }

// The system's keys below HKEY_LOCAL_MACHINE that the store tests write.
inline constexpr const char* kSystemKey = "Software\\Corvane\\Zerode6DO";
inline constexpr const char* kDirectionsKey = "Software\\Corvane\\Zerode6DO\\Directions";

// A file byte for byte (the machine's store or one of its files); nullopt
// when missing.
inline std::optional<std::string> Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An open key, closed when it goes.
class Key {
 public:
  Key() = default;
  explicit Key(HKEY handle) : handle_(handle) {}
  Key(Key&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Key& operator=(Key&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  ~Key() { Close(); }

  HKEY get() const { return handle_; }
  // For an out argument: closes what it held first.
  HKEY* out() {
    Close();
    return &handle_;
  }
  HKEY release() { return std::exchange(handle_, nullptr); }
  void Close() {
    if (handle_) Reg().CloseKey(handle_);
    handle_ = nullptr;
  }

 private:
  HKEY handle_ = nullptr;
};

// Text in the system code page (CP1252 under Wine, UTF-8 on Linux).
inline std::string Ansi(std::u16string_view text) { return platform::FromUtf16(text); }

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshMachine();
    ASSERT_EQ(ERROR_SUCCESS, Reg().CreateKey(HKEY_CURRENT_USER, "Software\\ZexedTest", 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, test_.out(), nullptr));
  }

  HKEY Test() const { return test_.get(); }

  static LONG Create(HKEY parent, const char* path, Key* key, DWORD* disposition = nullptr,
                     REGSAM sam = KEY_ALL_ACCESS) {
    return Reg().CreateKey(parent, path, 0, nullptr, 0, sam, nullptr, key->out(), disposition);
  }
  static LONG Open(HKEY parent, const char* path, Key* key, REGSAM sam = KEY_ALL_ACCESS) {
    return Reg().OpenKey(parent, path, 0, sam, key->out());
  }
  // Creates the key and closes it again.
  static void Make(HKEY parent, const std::string& path) {
    Key key;
    ASSERT_EQ(ERROR_SUCCESS, Create(parent, path.c_str(), &key)) << path;
  }
  static bool Exists(HKEY parent, const std::string& path) {
    Key key;
    return Open(parent, path.c_str(), &key) == ERROR_SUCCESS;
  }
  // A string with its terminator, as the component writes them.
  static LONG SetString(HKEY key, const char* name, const std::string& text) {
    return Reg().SetValue(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
  }
  static LONG SetDword(HKEY key, const char* name, DWORD number) {
    return Reg().SetValue(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  }
  static DWORD GetDword(HKEY key, const char* name) {
    DWORD number = 0;
    DWORD size = sizeof number;
    EXPECT_EQ(ERROR_SUCCESS, Reg().QueryValue(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size))
        << name;
    return number;
  }

  // Names by index until the registry answers ERROR_NO_MORE_ITEMS.
  static std::vector<std::string> SubkeyNames(HKEY key) {
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
      char name[300];
      DWORD length = sizeof name;
      const LONG status = Reg().EnumKey(key, index, name, &length);
      if (status == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(ERROR_SUCCESS, status) << "subkey " << index;
      if (status != ERROR_SUCCESS) break;
      EXPECT_EQ(std::string(name).size(), length);
      names.emplace_back(name, length);
    }
    return names;
  }
  static std::vector<std::string> ValueNames(HKEY key) {
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
      std::string name(17000, '\0');
      DWORD length = static_cast<DWORD>(name.size());
      const LONG status = Reg().EnumValue(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
      if (status == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(ERROR_SUCCESS, status) << "value " << index;
      if (status != ERROR_SUCCESS) break;
      names.push_back(name.substr(0, length));
    }
    return names;
  }
  // Every key below `key`, as paths relative to it, parents first.
  static std::vector<std::string> Tree(HKEY key, const std::string& prefix = "") {
    std::vector<std::string> paths;
    for (const std::string& name : SubkeyNames(key)) {
      const std::string path = prefix.empty() ? name : prefix + "\\" + name;
      paths.push_back(path);
      Key child;
      EXPECT_EQ(ERROR_SUCCESS, Open(key, name.c_str(), &child, KEY_READ)) << path;
      for (std::string& below : Tree(child.get(), path)) paths.push_back(std::move(below));
    }
    return paths;
  }

 private:
  Key test_;
};

}  // namespace zx::test
