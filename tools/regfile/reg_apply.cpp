#include "tools/regfile/reg_apply.h"

#include <string>

#include "platform/status_text.h"
#include "tools/regfile/registry_path.h"

namespace zx::regfile {
namespace {

bool Fail(RegError* error, const RegOperation& operation, const std::string& what, LONG status) {
  error->line = operation.line;
  error->message = what + ": " + platform::ErrorText(status);
  return false;
}

bool Missing(LONG status) { return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND; }

std::string ValueLabel(const RegOperation& operation) {
  return operation.valueName.empty() ? std::string("the default value") : "the value \"" + operation.valueName + "\"";
}

}  // namespace

bool ApplyOperations(platform::Registry& registry, const std::vector<RegOperation>& operations, RegError* error) {
  OwnedKey current;  // the key of the last [KEY] line
  for (const RegOperation& operation : operations) {
    switch (operation.kind) {
      case RegOperationKind::kCreateKey: {
        current.Reset();
        const LONG status = CreateKeyPath(registry, operation.root, operation.path, &current);
        if (status != ERROR_SUCCESS)
          return Fail(error, operation, "cannot create the key " + KeyDisplayName(operation), status);
        break;
      }
      case RegOperationKind::kDeleteKey: {
        current.Reset();
        OwnedKey parent;
        const std::vector<std::string> above(operation.path.begin(), operation.path.end() - 1);
        LONG status = OpenKeyPath(registry, operation.root, above, KEY_ALL_ACCESS, &parent);
        // With everything below it, in one transaction on the Linux store.
        if (status == ERROR_SUCCESS) status = registry.DeleteTree(parent.Get(), operation.path.back().c_str());
        if (status != ERROR_SUCCESS && !Missing(status))
          return Fail(error, operation, "cannot delete the key " + KeyDisplayName(operation), status);
        break;
      }
      case RegOperationKind::kSetValue: {
        static const BYTE kNoData = 0;
        const BYTE* data = operation.data.empty() ? &kNoData : operation.data.data();
        const LONG status = registry.SetValue(current.Get(), operation.valueName.c_str(), 0, operation.type, data,
                                              static_cast<DWORD>(operation.data.size()));
        if (status != ERROR_SUCCESS)
          return Fail(error, operation, "cannot write " + ValueLabel(operation) + " of " + KeyDisplayName(operation),
                      status);
        break;
      }
      case RegOperationKind::kDeleteValue: {
        const LONG status = registry.DeleteValue(current.Get(), operation.valueName.c_str());
        if (status != ERROR_SUCCESS && !Missing(status))
          return Fail(error, operation, "cannot delete " + ValueLabel(operation) + " of " + KeyDisplayName(operation),
                      status);
        break;
      }
    }
  }
  return true;
}

}  // namespace zx::regfile
