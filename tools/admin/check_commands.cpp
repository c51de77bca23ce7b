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
#include "tools/admin/json_output.h"
#include "tools/admin/machine_check.h"
#include "tools/admin/reporting.h"

namespace zx::tool {
namespace {

// Exit code for a check that could not be made, kept apart from 1, which says that findings are
// left.
constexpr int kCannotCheck = 2;

// Text in the system code page, for the terminal.
std::string CheckText(const std::string& text) { return platform::ToUtf8(text); }

void PrintFinding(std::ostream& out, const Finding& finding) {
  out << "  " << finding.kind << ": " << CheckText(finding.what) << "\n";
  if (!finding.root.empty()) out << "    root " << finding.root << "\n";
  if (!finding.uuid.empty())
    out << "    base " << finding.uuid << (finding.name.empty() ? "" : " " + CheckText(finding.name)) << "\n";
  for (const std::string& path : finding.paths) out << "    path " << CheckText(path) << "\n";
  for (const std::string& key : finding.keys) out << "    key  " << CheckText(key) << "\n";
  out << "    repair: " << CheckText(finding.repair) << "\n";
}

Json FindingJson(const Finding& finding) {
  Json paths = Json::array();
  for (const std::string& path : finding.paths) paths.push_back(JsonText(path));
  Json keys = Json::array();
  for (const std::string& key : finding.keys) keys.push_back(JsonText(key));
  return Json{{"kind", finding.kind},
              {"what", JsonText(finding.what)},
              {"root", finding.root},
              {"uuid", JsonText(finding.uuid)},
              {"name", JsonText(finding.name)},
              {"paths", paths},
              {"keys", keys},
              {"repair", JsonText(finding.repair)},
              {"repairable", finding.step != RepairStep::kNothing}};
}

Json CheckJson(const MachineCheck& check) {
  Json findings = Json::array();
  for (const Finding& finding : check.findings) findings.push_back(FindingJson(finding));
  return Json{{"basesFolder", JsonText(check.basesFolder)}, {"findings", findings}};
}

void PrintJson(std::ostream& out, const MachineCheck& check) { WriteJson(out, CheckJson(check)); }

int CannotCheck(const Invocation& call, const MachineCheck& check) {
  *call.err << "zexedbase: check: " << CheckText(check.problem) << "\n";
  return kCannotCheck;
}

int ReportCheck(const Invocation& call, const MachineCheck& check, bool json) {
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

  Json repaired = Json::array();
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
        if (json) {
          repaired.push_back(Json{{"kind", finding.kind}, {"uuid", JsonText(finding.uuid)}, {"done", JsonText(log)}});
        } else {
          *call.out << "repaired " << finding.kind << ": " << CheckText(log) << "\n";
        }
      } else if (FAILED(status)) {
        ++failures;
        *call.err << "zexedbase: check --repair: " << finding.kind << ": " << CheckText(finding.what)
                  << ": cannot " << CheckText(finding.repair) << ": " << platform::StatusText(status) << "\n";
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
  const int found = check.findings.empty() ? 0 : 1;
  if (json) {
    // What was mended, then what is left, as a check reports it.
    Json report{{"command", "check"}, {"repaired", repaired}, {"failed", failures}};
    Json left = CheckJson(check);
    for (auto& [key, value] : left.items()) report[key] = std::move(value);
    WriteJson(*call.out, report);
    return failures ? 1 : found;
  }
  if (!check.findings.empty()) *call.out << "left as it is:\n";
  ReportCheck(call, check, false);
  return failures ? 1 : found;
}

struct CheckArguments {
  bool json = false;
  bool repair = false;
  std::string user;
};

int RunCheck(const Invocation& call, const CheckArguments& parsed) {
  const bool json = parsed.json;
  const bool repair = parsed.repair;
  const std::string& user = parsed.user;
  if (repair && user.empty()) return UsageError(call, "--repair works in edit mode: give the user with --user USER");
  if (repair) return Repair(call, user, json);
  const MachineCheck check = CheckMachine();
  if (FAILED(check.status)) return CannotCheck(call, check);
  return ReportCheck(call, check, json);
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
  return [parsed](const Invocation& call) { return RunCheck(call, *parsed); };
}

}  // namespace

ZX_COMMAND("check", kMachineGroup,
           "what the registry, the bases folder and the users lists hold that no base accounts for; changes "
           "nothing (with --repair: mends what loses nothing)",
           "check [--json]\ncheck --repair --user USER [--json]", SetUpCheck);

}  // namespace zx::tool
