/*
 * Gives the commands a shared start and shared ways to report. Failed and Refused write one line
 * to the invocation's error stream and return 1, so a command can return their result as its exit
 * code. OpenCatalogue hands out a catalogue only after it has looked at the load and at the system
 * base, and tells the reason when it returns an empty pointer. Tell reports success as text, as
 * JSON or not at all.
 */
#include "tools/admin/reporting.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "catalogue/creating.h"
#include "catalogue/registry_layout.h"
#include "platform/files.h"
#include "platform/platform_root.h"
#include "platform/registry.h"
#include "platform/status_text.h"
#include "tools/admin/catalogue_sessions.h"
#include "tools/admin/storage_path.h"
#include "tools/admin/terminal_text.h"

namespace zx::tool {
namespace {

std::string RootKeyName(HKEY root) { return root == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE"; }

// Where a root's keys are kept: on Linux the store's database file.
std::string RegistryOf(HKEY root) {
  const std::string file = platform::RegistryFileOf(root);
  // Without a file name to show, the root's own name has to tell which registry is meant.
  if (file.empty()) return "the registry of " + RootKeyName(root);
  return "the registry database " + file + " (" + RootKeyName(root) + ")";
}

}  // namespace

std::string Hex(HRESULT status) {
  // "0x", eight digits and the terminator take 11 of the 16 bytes.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
  return text;
}

std::string InputFileProblem(const std::string& path) {
  namespace fs = std::filesystem;
  // True for "C:\a.zxb", false for "/srv/a.zxb". The cast matters because isalpha must not be
  // given a negative char.
  const bool drive = path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
  std::error_code error;
  const fs::file_status status = fs::status(HostPath(drive ? platform::NativePath(path) : path), error);
  if (!fs::exists(status)) {
    // A failed lookup, such as one denied access, also makes exists() false, so the error code
    // separates it from a file that is simply missing.
    if (error && error != std::errc::no_such_file_or_directory) return "it cannot be reached (" + error.message() + ")";
    return "there is no such file";
  }
  if (fs::is_directory(status)) return "it is a folder, not a file";
  if (!fs::is_regular_file(status)) return "it is not a regular file (a pipe or a device)";
  return {};
}

int Failed(const Invocation& call, const std::string& what, HRESULT status) {
  *call.err << "zexedbase: " << what << ": " << platform::StatusText(status) << "\n";
  return 1;
}

int Refused(const Invocation& call, const std::string& why) {
  *call.err << "zexedbase: " << why << "\n";
  return 1;
}

ComPtr<component::CatalogueObject> OpenCatalogue(const Invocation& call) {
  ComPtr<component::CatalogueObject> catalogue = component::CreateCatalogue();
  if (!catalogue) {
    Failed(call, "cannot make the catalogue", E_OUTOFMEMORY);
    return {};
  }
  // Checked before the system base, since a load that failed could otherwise pass for a machine
  // with no installed system.
  const catalogue::LoadFailure& failure = catalogue->State().Failure();
  if (FAILED(failure.status)) {
    const bool damaged = failure.status == HRESULT_FROM_WIN32(ERROR_REGISTRY_CORRUPT);
    Failed(call, RegistryOf(failure.root) + (damaged ? " is damaged" : " cannot be read"), failure.status);
    return {};
  }
  if (catalogue::CheckBasesFolder(catalogue->State()) == catalogue::kNoInstalledSystem) {
    const bool rooted = platform::RootIsSelectable();
    *call.err << "zexedbase: " << (rooted ? platform::Root() : std::string("this machine"))
              << " holds no installed system: the system base (HKEY_LOCAL_MACHINE\\" << catalogue::layout::kSystemBaseKey
              << ") is not registered or has no folder" << (rooted ? "; is --root right?" : "") << "\n";
    return {};
  }
  // Reached only by a catalogue that passed both checks.
  TrackCatalogue(catalogue, *call.err);
  return catalogue;
}

void Tell(const Invocation& call, const ReportOptions& report, const std::string& text, Json json) {
  if (report.quiet) return;
  if (!report.json) {
    *call.out << text;
    return;
  }
  // "command" goes in before the caller's keys; a caller's key of the same name would overwrite
  // it.
  Json object{{"command", CommandPath(*call.app)}};
  for (auto& [key, value] : json.items()) object[key] = std::move(value);
  WriteJson(*call.out, object);
}

std::string BaseLines(const BaseView& view) {
  return "  identifier " + Shown(view.uuid) + "\n  folder " + Shown(view.basePath) + "\n  registry key " +
         Shown(view.regKey) + "\n";
}

std::string PositionText(const BaseView& view) {
  return view.position >= 0 ? "at position " + std::to_string(view.position) : std::string("(not listed)");
}

}  // namespace zx::tool
