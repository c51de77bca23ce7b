// zexedbase check [--json] and zexedbase check --repair --user USER: what the
// registry, the bases folder and the users lists hold that no base accounts
// for or that names what it must not, and the mending of what can be mended
// without losing anything.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "component/catalogue_object.h"
#include "platform/bases_lock.h"
#include "platform/bstr.h"
#include "platform/console.h"
#include "platform/status_text.h"
#include "tools/admin/commands.h"
#include "tools/admin/options.h"
#include "tools/admin/json_writer.h"
#include "tools/admin/machine_check.h"
#include "tools/admin/reporting.h"

namespace zx::tool {
namespace {

constexpr int kCannotCheck = 2;

// Text in the system code page, for the terminal.
std::string Shown(const std::string& text) { return platform::ToUtf8(text); }

void PrintFinding(std::ostream& out, const Finding& finding) {
  out << "  " << finding.kind << ": " << Shown(finding.what) << "\n";
  if (!finding.root.empty()) out << "    root " << finding.root << "\n";
  if (!finding.uuid.empty())
    out << "    base " << finding.uuid << (finding.name.empty() ? "" : " " + Shown(finding.name)) << "\n";
  for (const std::string& path : finding.paths) out << "    path " << Shown(path) << "\n";
  for (const std::string& key : finding.keys) out << "    key  " << Shown(key) << "\n";
  out << "    repair: " << Shown(finding.repair) << "\n";
}

void PrintJson(std::ostream& out, const MachineCheck& check) {
  JsonWriter json(out);
  json.BeginObject();
  json.Member("basesFolder", check.basesFolder);
  json.Key("findings");
  json.BeginArray();
  for (const Finding& finding : check.findings) {
    json.BeginObject();
    json.Member("kind", finding.kind);
    json.Member("what", finding.what);
    json.Member("root", finding.root);
    json.Member("uuid", finding.uuid);
    json.Member("name", finding.name);
    json.Key("paths");
    json.BeginArray();
    for (const std::string& path : finding.paths) json.String(path);
    json.EndArray();
    json.Key("keys");
    json.BeginArray();
    for (const std::string& key : finding.keys) json.String(key);
    json.EndArray();
    json.Member("repair", finding.repair);
    json.Member("repairable", static_cast<long long>(finding.step != RepairStep::kNothing));
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  out << "\n";
}

int CannotCheck(const Invocation& call, const MachineCheck& check) {
  *call.err << "zexedbase: check: " << Shown(check.problem) << "\n";
  return kCannotCheck;
}

int Report(const Invocation& call, const MachineCheck& check, bool json) {
  if (json) {
    PrintJson(*call.out, check);
  } else if (check.findings.empty()) {
    *call.out << "check: nothing found\n";
  } else {
    *call.out << "check: " << check.findings.size() << (check.findings.size() == 1 ? " finding" : " findings")
              << "\n";
    for (const Finding& finding : check.findings) PrintFinding(*call.out, finding);
  }
  return check.findings.empty() ? 0 : 1;
}

bool AnyRepairable(const MachineCheck& check) {
  for (const Finding& finding : check.findings)
    if (finding.step != RepairStep::kNothing) return true;
  return false;
}

// Mends in passes: removing a registration can leave its folder to no base,
// which the next pass moves into "Lost".
int Repair(const Invocation& call, const std::string& user, bool json) {
  // The catalogue in edit mode is made once the machine is mended: its final
  // release writes the user's entry of the users list from what is listed
  // then, as every command in edit mode does.
  if (!OpenCatalogue(call)) return kCannotCheck;
  platform::BasesLock lock;
  if (FAILED(lock.Status())) return Failed(call, "check --repair: the machine-wide lock", lock.Status());

  std::ostream& out = json ? *call.err : *call.out;
  int failures = 0;
  MachineCheck check;
  for (int pass = 0; pass < 4; ++pass) {
    check = CheckMachine();
    if (FAILED(check.status)) return CannotCheck(call, check);
    if (!AnyRepairable(check)) break;
    for (const Finding& finding : check.findings) {
      if (finding.step == RepairStep::kNothing) continue;
      std::string log;
      const HRESULT status = RepairFinding(check, finding, &log);
      if (status == S_OK) {
        out << "repaired " << finding.kind << ": " << Shown(log) << "\n";
      } else if (FAILED(status)) {
        ++failures;
        *call.err << "zexedbase: check --repair: " << finding.kind << ": " << Shown(finding.what)
                  << ": cannot " << Shown(finding.repair) << ": " << platform::StatusText(status) << "\n";
      }
    }
    if (failures) break;
  }
  if (ComPtr<component::CatalogueObject> catalogue = OpenCatalogue(call)) {
    Bstr editUser(user);
    const HRESULT edit = catalogue->SetEditMode(editUser.Get(), 1);
    if (FAILED(edit)) return Failed(call, "check --repair: edit mode for " + user, edit);
  } else {
    return kCannotCheck;
  }
  check = CheckMachine();
  if (FAILED(check.status)) return CannotCheck(call, check);
  if (!json && !check.findings.empty()) *call.out << "left as it is:\n";
  const int found = Report(call, check, json);
  return failures ? 1 : found;
}

struct CheckArguments {
  bool json = false;
  bool repair = false;
  std::string user;
};

int Check(const Invocation& call, const CheckArguments& parsed) {
  const bool json = parsed.json;
  const bool repair = parsed.repair;
  const std::string& user = parsed.user;
  if (repair && user.empty()) return UsageError(call, "--repair works in edit mode: give the user with --user USER");
  if (repair) return Repair(call, user, json);
  const MachineCheck check = CheckMachine();
  if (FAILED(check.status)) return CannotCheck(call, check);
  return Report(call, check, json);
}

CommandFunction SetUpCheck(CLI::App& app) {
  auto parsed = std::make_shared<CheckArguments>();
  app.add_flag("--json", parsed->json, "one JSON object");
  app.add_flag("--repair", parsed->repair,
               "mend, in edit mode for USER, what can be mended without losing data: stray registrations removed "
               "(saved as .reg files), direction folders made again, orphan folders moved into the bases folder's "
               "\"Lost\"");
  app.add_option("--user", parsed->user, "the user --repair works in edit mode for")
      ->type_name("USER")
      ->check(NotEmpty("the user name"));
  app.footer("Exit codes: 0 nothing found, 1 findings, 2 the check could not run.");
  return [parsed](const Invocation& call) { return Check(call, *parsed); };
}

}  // namespace

ZX_COMMAND("check", kMachineGroup,
           "what the registry, the bases folder and the users lists hold that no base accounts for; changes "
           "nothing (with --repair: mends what loses nothing)",
           "check [--json]\ncheck --repair --user USER [--json]", SetUpCheck);

}  // namespace zx::tool
