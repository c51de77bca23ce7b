// A registry for tests that passes every call on to another registry except
// the calls it is told to fail: the n-th call of one kind, or every call on a
// key whose path contains a given text. It counts the calls of each kind.
// This is how the "not reported, nothing undone" paths of the layers above
// are driven through real registry calls.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/registry.h"

namespace zx::test {

enum class RegistryCall { OpenKey, CreateKey, CloseKey, QueryValue, SetValue, EnumKey, EnumValue, DeleteKey, DeleteValue };
constexpr std::size_t kRegistryCallKinds = 9;

class FaultyRegistry final : public platform::Registry {
 public:
  static constexpr int kEveryCall = -1;

  explicit FaultyRegistry(platform::Registry& inner = platform::SystemRegistry()) : inner_(inner) {}

  // The n-th call of this kind from now on (1: the next one) fails with
  // `status` without reaching the wrapped registry, and so do the `times` - 1
  // calls after it (kEveryCall: all of them).
  void FailCall(RegistryCall call, int nth, LONG status, int times = 1);
  // Every call on a key whose path contains `text` fails with `status`. Paths
  // are the root's name and the key names, one backslash apart
  // ("HKEY_LOCAL_MACHINE\SOFTWARE\Corvane"), for keys reached through this
  // registry; case is ignored. Closing is never refused.
  void RefusePath(const std::string& text, LONG status = ERROR_ACCESS_DENIED);
  void ClearFaults();

  int Calls(RegistryCall call) const { return calls_[static_cast<std::size_t>(call)]; }
  // Calls that failed because of a fault set here.
  int InjectedFailures() const { return injected_; }
  void ResetCounts();
  // The path this registry knows for an open key ("" when it does not know it).
  std::string PathOf(HKEY key) const;

  LONG OpenKey(HKEY root, const char* subKey, DWORD options, REGSAM sam, HKEY* result) override;
  LONG CreateKey(HKEY root, const char* subKey, DWORD reserved, char* keyClass, DWORD options, REGSAM sam,
                 const SECURITY_ATTRIBUTES* security, HKEY* result, DWORD* disposition) override;
  LONG CloseKey(HKEY key) override;
  LONG QueryValue(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) override;
  LONG SetValue(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) override;
  LONG EnumKey(HKEY key, DWORD index, char* name, DWORD* nameLength) override;
  LONG EnumValue(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved, DWORD* type, BYTE* data,
                 DWORD* size) override;
  LONG DeleteKey(HKEY key, const char* subKey) override;
  LONG DeleteValue(HKEY key, const char* name) override;

 private:
  struct CallFault {
    RegistryCall call;
    int skip;   // calls of this kind to let through first
    int times;  // calls to fail then; kEveryCall for no end
    LONG status;
  };
  struct PathFault {
    std::string text;  // lower case
    LONG status;
  };

  // Counts the call; the status it must fail with, or ERROR_SUCCESS.
  LONG Fault(RegistryCall call, const std::string& path);
  std::string ChildPath(HKEY parent, const char* subKey) const;

  platform::Registry& inner_;
  std::array<int, kRegistryCallKinds> calls_{};
  int injected_ = 0;
  std::vector<CallFault> callFaults_;
  std::vector<PathFault> pathFaults_;
  std::map<HKEY, std::string> paths_;
};

}  // namespace zx::test
