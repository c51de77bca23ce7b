/*
 * Wraps another registry and asks Fault before each call whether to return an injected status or
 * pass the call on. Because registry calls carry handles and not names, paths_ remembers the path
 * of each key opened or created through this object. Opening and creating add an entry, closing
 * removes it, and the other calls look it up so that path faults can match. Keys opened elsewhere
 * have no known path, except the four roots named here.
 */
#include "tests/support/faulty_registry.h"

#include <cctype>

namespace zx::test {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string RootName(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
  if (key == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
  if (key == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  if (key == HKEY_USERS) return "HKEY_USERS";
  return std::string();
}

}  // namespace

void FaultyRegistry::FailCall(RegistryCall call, int nth, LONG status, int times) {
  callFaults_.push_back({call, nth > 0 ? nth - 1 : 0, times, status});
}

void FaultyRegistry::RefusePath(const std::string& text, LONG status) { pathFaults_.push_back({Lower(text), status}); }

// Paths of open keys are kept, so faults set afterwards still match them.
void FaultyRegistry::ClearFaults() {
  callFaults_.clear();
  pathFaults_.clear();
}

// Faults already set keep their own countdown, so resetting the counts does not move the call at
// which they fire.
void FaultyRegistry::ResetCounts() {
  calls_.fill(0);
  injected_ = 0;
}

std::string FaultyRegistry::PathOf(HKEY key) const {
  const auto found = paths_.find(key);
  return found != paths_.end() ? found->second : RootName(key);
}

// Joins the parent's path and the subkey's names with single backslashes, dropping empty pieces.
// Under HKEY_USERS, \A\\B gives HKEY_USERS\A\B. A null or empty subKey gives the parent's own
// path, and an unknown parent adds no leading backslash.
std::string FaultyRegistry::ChildPath(HKEY parent, const char* subKey) const {
  std::string path = PathOf(parent);
  const std::string sub = subKey ? subKey : "";
  std::size_t start = 0;
  while (start <= sub.size()) {
    std::size_t end = sub.find('\\', start);
    if (end == std::string::npos) end = sub.size();
    if (end > start) path += (path.empty() ? "" : "\\") + sub.substr(start, end - start);
    start = end + 1;
  }
  return path;
}

// Faults by call kind are tried before faults by path. The callers take zero as no fault, so a
// fault needs a nonzero status to stop the call.
LONG FaultyRegistry::Fault(RegistryCall call, const std::string& path) {
  ++calls_[static_cast<std::size_t>(call)];
  for (CallFault& fault : callFaults_) {
    if (fault.call != call || fault.times == 0) continue;
    if (fault.skip > 0) {
      --fault.skip;
      continue;
    }
    if (fault.times > 0) --fault.times;
    ++injected_;
    return fault.status;
  }
  // Keys without a known path can be failed only by call kind.
  if (call != RegistryCall::CloseKey && !path.empty()) {
    const std::string lower = Lower(path);
    for (const PathFault& fault : pathFaults_) {
      if (lower.find(fault.text) != std::string::npos) {
        ++injected_;
        return fault.status;
      }
    }
  }
  return ERROR_SUCCESS;
}

LONG FaultyRegistry::OpenKey(HKEY root, const char* subKey, DWORD options, REGSAM sam, HKEY* result) {
  const std::string path = ChildPath(root, subKey);
  if (const LONG status = Fault(RegistryCall::OpenKey, path)) {
    // Cleared so that the caller is not left with an old handle after a refused open.
    if (result) *result = nullptr;
    return status;
  }
  const LONG status = inner_.OpenKey(root, subKey, options, sam, result);
  // Recorded only on success, since only then is the handle valid. The caller's spelling is kept;
  // case is folded when matching.
  if (status == ERROR_SUCCESS) paths_[*result] = path;
  return status;
}

LONG FaultyRegistry::CreateKey(HKEY root, const char* subKey, DWORD reserved, char* keyClass, DWORD options,
                               REGSAM sam, const SECURITY_ATTRIBUTES* security, HKEY* result, DWORD* disposition) {
  const std::string path = ChildPath(root, subKey);
  if (const LONG status = Fault(RegistryCall::CreateKey, path)) {
    if (result) *result = nullptr;
    return status;
  }
  const LONG status = inner_.CreateKey(root, subKey, reserved, keyClass, options, sam, security, result, disposition);
  if (status == ERROR_SUCCESS) paths_[*result] = path;
  return status;
}

LONG FaultyRegistry::CloseKey(HKEY key) {
  // The path is looked up before the entry is erased below.
  const LONG fault = Fault(RegistryCall::CloseKey, PathOf(key));
  // A failed close still closes the real key, so that no test leaks it.
  const LONG status = inner_.CloseKey(key);
  // Dropped because the system may give the same handle value to another key later.
  paths_.erase(key);
  return fault != ERROR_SUCCESS ? fault : status;
}

LONG FaultyRegistry::QueryValue(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size) {
  // A refused query leaves type, data and size untouched.
  if (const LONG status = Fault(RegistryCall::QueryValue, PathOf(key))) return status;
  return inner_.QueryValue(key, name, reserved, type, data, size);
}

LONG FaultyRegistry::SetValue(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  // The value's name is not part of the path, so a path fault covers all values of a key.
  if (const LONG status = Fault(RegistryCall::SetValue, PathOf(key))) return status;
  return inner_.SetValue(key, name, reserved, type, data, size);
}

LONG FaultyRegistry::EnumKey(HKEY key, DWORD index, char* name, DWORD* nameLength) {
  if (const LONG status = Fault(RegistryCall::EnumKey, PathOf(key))) return status;
  return inner_.EnumKey(key, index, name, nameLength);
}

LONG FaultyRegistry::EnumValue(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved, DWORD* type,
                               BYTE* data, DWORD* size) {
  if (const LONG status = Fault(RegistryCall::EnumValue, PathOf(key))) return status;
  return inner_.EnumValue(key, index, name, nameLength, reserved, type, data, size);
}

LONG FaultyRegistry::DeleteKey(HKEY key, const char* subKey) {
  // Matched on the path of the key being deleted, not only its parent, so refusing a subkey's name
  // also stops its deletion.
  if (const LONG status = Fault(RegistryCall::DeleteKey, ChildPath(key, subKey))) return status;
  return inner_.DeleteKey(key, subKey);
}

LONG FaultyRegistry::DeleteValue(HKEY key, const char* name) {
  if (const LONG status = Fault(RegistryCall::DeleteValue, PathOf(key))) return status;
  return inner_.DeleteValue(key, name);
}

}  // namespace zx::test
