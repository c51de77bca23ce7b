// Keys of a registry file reached one key name at a time, and an owner for
// the handles, so that deep paths stay within the ANSI calls' limit of 260
// characters for one subkey argument.
#pragma once

#include <string>
#include <vector>

#include "platform/registry.h"

namespace zx::regfile {

// An open key that is closed when the owner goes; a root is held unowned.
class OwnedKey {
 public:
  OwnedKey() = default;
  OwnedKey(platform::Registry& registry, HKEY key, bool owned) : registry_(&registry), key_(key), owned_(owned) {}
  OwnedKey(OwnedKey&& other) noexcept { *this = std::move(other); }
  OwnedKey& operator=(OwnedKey&& other) noexcept {
    if (this != &other) {
      Reset();
      registry_ = other.registry_;
      key_ = other.key_;
      owned_ = other.owned_;
      other.key_ = nullptr;
    }
    return *this;
  }
  OwnedKey(const OwnedKey&) = delete;
  OwnedKey& operator=(const OwnedKey&) = delete;
  ~OwnedKey() { Reset(); }

  void Reset() {
    if (key_ && owned_) registry_->CloseKey(key_);
    key_ = nullptr;
  }
  HKEY Get() const { return key_; }

 private:
  platform::Registry* registry_ = nullptr;
  HKEY key_ = nullptr;
  bool owned_ = false;
};

// Opens the key at `path` below `root` (the root itself for an empty path),
// or creates it and every missing key above it. Answers the status of the
// first call that fails.
LONG OpenKeyPath(platform::Registry& registry, HKEY root, const std::vector<std::string>& path, REGSAM access,
                 OwnedKey* key);
LONG CreateKeyPath(platform::Registry& registry, HKEY root, const std::vector<std::string>& path, OwnedKey* key);

}  // namespace zx::regfile
