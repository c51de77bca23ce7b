/*
 * Prints failures in one common form and opens the catalogue in stages, each of which must pass
 * before the next is tried: making the object, reading the registry, finding an installed system.
 * The first stage that fails prints its message on the call's error stream and yields an empty
 * pointer, so a caller needs only to test the pointer and must not report again.
 */
#include "tools/admin/reporting.h"

#include <ostream>

#include "catalogue/creating.h"
#include "catalogue/registry_layout.h"
#include "platform/platform_root.h"
#include "platform/registry.h"
#include "platform/status_text.h"

namespace zx::tool {
namespace {

std::string RootName(HKEY root) { return root == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE"; }

// Where a root's keys are kept: on Linux the store's database file.
std::string RegistryOf(HKEY root) {
  const std::string file = platform::RegistryFileOf(root);
  if (file.empty()) return "the registry of " + RootName(root);
  return "the registry database " + file + " (" + RootName(root) + ")";
}

}  // namespace

int Failed(const Invocation& call, const std::string& what, HRESULT status) {
  *call.err << "zexedbase: " << what << ": " << platform::StatusText(status) << "\n";
  return 1;
}

ComPtr<component::CatalogueObject> OpenCatalogue(const Invocation& call) {
  ComPtr<component::CatalogueObject> catalogue = component::CreateCatalogue();
  if (!catalogue) {
    Failed(call, "cannot make the catalogue", E_OUTOFMEMORY);
    return {};
  }
  const catalogue::LoadFailure& failure = catalogue->State().Failure();
  // The failure carries the root it happened in, which lets the message name the right registry or
  // database file.
  if (FAILED(failure.status)) {
    const bool damaged = failure.status == HRESULT_FROM_WIN32(ERROR_REGISTRY_CORRUPT);
    Failed(call, RegistryOf(failure.root) + (damaged ? " is damaged" : " cannot be read"), failure.status);
    return {};
  }
  // Tested after the load status, so an unreadable registry is not reported as a missing system.
  if (catalogue::CheckBasesFolder(catalogue->State()) == catalogue::kNoInstalledSystem) {
    const bool rooted = platform::RootIsSelectable();
    *call.err << "zexedbase: " << (rooted ? platform::Root() : std::string("this machine"))
              << " holds no installed system: the system base (HKEY_LOCAL_MACHINE\\" << catalogue::layout::kSystemBaseKey
              << ") is not registered or has no folder" << (rooted ? "; is --root right?" : "") << "\n";
    return {};
  }
  return catalogue;
}

}  // namespace zx::tool
