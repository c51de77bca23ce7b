/*
 * Seeds a machine with a system base, a public and a private base, and checks after an interrupted
 * or finished command that what the catalogue lists is whole and that the system's files are
 * untouched. Seed ends by recording the system's files, and Violations compares against that
 * record, so a machine must be seeded before it is judged. KillAtEverySync drives both: for each
 * sync number it seeds afresh, lets the caller prepare, runs the command, lets the caller inspect
 * and then looks for violations. Rules are read from a newly created catalogue, so they hold of
 * what was stored and not of an object's memory.
 */
#include "tests/safety/safety_machine.h"

#include "catalogue/folder_guard.h"
#include "platform/bstr.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "platform/variant.h"
#include "tests/support/edit_machine.h"
#include "tests/support/engine_setup.h"
#include "tests/support/kill_at_sync.h"
#include "tests/support/object_helpers.h"
#include "tests/support/registry_seed.h"
#include "tests/support/sandbox.h"

namespace zx::test {
namespace {

platform::FileSystem& Files() { return platform::SystemFileSystem(); }

// Folders get an entry of their own, keyed with a trailing backslash, so that an empty folder
// appearing or vanishing changes the map just as a file's bytes do.
void Collect(const std::string& folder, std::map<std::string, std::string>& files) {
  for (const platform::FolderEntry& entry : Files().ListFolder(folder + "\\*.*")) {
    if (entry.name == "." || entry.name == "..") continue;
    if (entry.isFolder) {
      files[entry.fullPath + "\\"] = "<folder>";
      Collect(entry.fullPath, files);
    } else {
      files[entry.fullPath] = ReadFile(entry.fullPath);
    }
  }
}

// The rules that hold of one catalogue as loaded.
void CheckListing(const catalogue::Catalogue& state, const std::string& basesFolder, const std::string& when,
                  std::vector<std::string>& found) {
  // Position 0 is the system base, which these rules leave out; the bases that can be removed
  // start at 1.
  for (std::size_t at = 1; at < state.bases.size(); ++at) {
    const catalogue::BaseRecord& base = state.bases[at];
    const std::string which = when + ": base " + base.uuid + " (" + base.name + ", " + base.basePath + ")";
    // Listed means whole: a base cut short is never listed.
    if (base.name.empty()) found.push_back(which + " is listed without its name");
    // Without a path the folder and direction checks below have nothing to compare with, so the
    // base is reported once and passed over.
    if (base.basePath.empty()) {
      found.push_back(which + " is listed without its folder");
      continue;
    }
    if (!catalogue::StrictlyInside(base.basePath, basesFolder))
      found.push_back(which + " names a folder outside the bases folder");
    if (!Files().FolderExists(base.basePath)) found.push_back(which + " is listed without its folder");
    // Comparing only with earlier entries reports a pair once, at its later member. Two entries
    // with one identifier count as a double listing and not also as a shared folder.
    for (std::size_t other = 1; other < at; ++other) {
      const catalogue::BaseRecord& earlier = state.bases[other];
      if (platform::EqualNoCase(earlier.uuid, base.uuid))
        found.push_back(which + " is listed twice");
      else if (catalogue::SameFolder(earlier.basePath, base.basePath))
        found.push_back(which + " shares its folder with " + earlier.uuid);
    }
    for (const catalogue::DirectionRecord& direction : base.directions) {
      if (direction.prefix.empty() || direction.name.empty()) {
        found.push_back(which + ": direction " + direction.regKey + " is listed cut short");
        continue;
      }
      if (!catalogue::StrictlyInside(direction.path, base.basePath))
        found.push_back(which + ": direction " + direction.regKey + " names a folder outside its base");
      else if (!Files().FolderExists(direction.path))
        found.push_back(which + ": direction " + direction.regKey + " is listed without its folder");
    }
  }
}

}  // namespace

void SafetyMachine::SetUp() {
  ASSERT_TRUE(SUCCEEDED(apartment_.Status()));
  Seed();
}

// Runs again before every kill, so each round starts from the same state. A failed ASSERT leaves
// only this function; a caller that goes on has to ask HasFatalFailure itself.
void SafetyMachine::Seed() {
  FreshMachine();
  ASSERT_EQ(RegisterEngine(), S_OK);
  kernel_ = ScratchFolder() + "\\Kernel";
  // The order matters: each folder stands before its own "er" and "re" subfolders.
  for (const std::string& folder :
       {kernel_, SystemFolder(), SystemFolder() + "\\er", SystemFolder() + "\\re", SystemFiles(),
        SystemFiles() + "\\er", SystemFiles() + "\\re", BasesFolder(), BasesFolder() + "\\er", BasesFolder() + "\\re"})
    ASSERT_TRUE(Files().MakeFolder(folder)) << folder;
  WriteFile(SystemFolder() + "\\er\\gendict.er", "system dictionary er");
  WriteFile(SystemFolder() + "\\re\\gendict.re", "system dictionary re");
  WriteFile(SystemFiles() + "\\er\\flex.er", "flex er");
  WriteFile(SystemFiles() + "\\re\\flex.re", "flex re");
  WriteFile(BasesFolder() + "\\er\\gendict.er", "default dictionary er");
  WriteFile(BasesFolder() + "\\re\\gendict.re", "default dictionary re");
  SeedSystemBase("Kernel", SystemFolder(), SystemFiles(),
                 {{"EngRus", "English-Russian", "er", "1A", "General ER", -1},
                  {"RusEng", "Russian-English", "re", "1B", "General RE", -1}});
  SetString(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Zerode6DO", "Version", "6.0");
  SetDword(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Zerode6DO\\Directions\\EngRus\\Options", "Level", 3);

  // Each base gets one direction: "Pub" has EngRus (1A) and "Priv" has RusEng (1B). That leaves 1B
  // free to be added to "Pub" and 1A to "Priv".
  const std::pair<bool, const char*> bases[] = {{true, "er"}, {false, "re"}};
  for (const auto& [isPublic, prefix] : bases) {
    const std::string uuid = isPublic ? kPublicBase : kPrivateBase;
    const std::string folder = FolderOf(uuid);
    ASSERT_TRUE(Files().MakeFolder(folder));
    ASSERT_TRUE(Files().MakeFolder(folder + "\\" + prefix));
    WriteFile(folder + "\\" + prefix + "\\gendict." + prefix, std::string("own dictionary ") + prefix);
    WriteFile(folder + "\\" + prefix + "\\flex." + prefix, std::string("flex ") + prefix);
    const bool er = std::string(prefix) == "er";
    SeedBase(isPublic, uuid, isPublic ? "Pub" : "Priv", folder,
             {{er ? "EngRus" : "RusEng", er ? "English-Russian" : "Russian-English", prefix, er ? "1A" : "1B",
               "Own", 0}});
  }
  // Must stay after the last write to the system's folders and the default dictionaries, or the
  // seeding itself would count as a change.
  systemFiles_ = SystemFilesNow();
}

std::map<std::string, std::string> SafetyMachine::SystemFilesNow() const {
  std::map<std::string, std::string> files;
  Collect(SystemFolder(), files);
  Collect(SystemFiles(), files);
  // The default general dictionaries lie in the bases folder.
  for (const char* prefix : {"er", "re"})
    files[BasesFolder() + "\\" + prefix + "\\gendict." + prefix] =
        ReadFile(BasesFolder() + "\\" + prefix + "\\gendict." + prefix);
  return files;
}

// With removeAll the machine is used up: directions and bases are really removed, so seed again
// before further use. Removal starts only if the machine as left breaks no rule, and it stops at
// the first step that breaks one.
std::vector<std::string> SafetyMachine::Violations(bool removeAll) {
  std::vector<std::string> found;
  const auto check = [&](const std::string& when) {
    ComPtr<component::CatalogueObject> now = component::CreateCatalogue();
    CheckListing(now->State(), BasesFolder(), when, found);
    if (SystemFilesNow() != systemFiles_) found.push_back(when + ": the system's files changed");
  };
  check("as left");
  if (!removeAll || !found.empty()) return found;

  // Every direction of every listed base, then the bases, each from a fresh
  // catalogue as the next program would see them.
  for (int step = 0; step < 50; ++step) {
    // A freshly seeded machine takes four passes, two for directions and two for bases; the fifth
    // finds only the system base and stops. The bound on steps ends the loop even if a removal
    // reports success but removes nothing.
    ComPtr<component::CatalogueObject> catalogue = component::CreateCatalogue();
    const catalogue::Catalogue& state = catalogue->State();
    if (state.bases.size() < 2) break;
    const catalogue::BaseRecord& last = state.bases[state.bases.size() - 1];
    // Copied as text before anything is removed, because the record it comes from belongs to the
    // list that the removal changes.
    const std::string which = last.uuid + " (" + last.name + ")";
    ComPtr<IEDBase> base = BaseAt(*catalogue, Variant::I4(static_cast<LONG>(state.bases.size() - 1)));
    if (!base) {
      found.push_back("no base object for " + which);
      break;
    }
    if (!last.directions.empty()) {
      const std::string direction = last.directions[0].regKey;
      const HRESULT status = base->RemoveDirection(last.directions[0].dirId);
      if (FAILED(status)) {
        found.push_back("direction " + direction + " could not be removed: " + std::to_string(status));
        break;
      }
      check("after removing direction " + direction);
    } else {
      Bstr user("editor");
      catalogue->SetEditMode(user.Get(), 1);
      // The state is a reference to the catalogue's own list, so an unchanged size after
      // RemoveBase means that the base is still there, whatever the call returned.
      const std::size_t before = state.bases.size();
      catalogue->RemoveBase(*Variant::I4(static_cast<LONG>(before - 1)));
      if (state.bases.size() == before) {
        found.push_back("base " + which + " could not be removed");
        break;
      }
      check("after removing base " + which);
    }
    if (!found.empty()) break;
  }
  return found;
}

// Returns the number of kills, which callers check against a minimum so that a command never
// killed does not pass unnoticed.
int SafetyMachine::KillAtEverySync(const std::vector<std::string>& words, const std::function<void()>& prepare,
                                   const std::function<void(const std::string& when, bool completed)>& inspect) {
#if defined(_WIN32)
  (void)words;
  (void)prepare;
  (void)inspect;
  return 0;
#else
  std::string command;
  for (const std::string& word : words) command += word + " ";
  // Counting starts at 1 because 0 asks for a run that is never killed. A command with three syncs
  // is killed at n = 1, 2 and 3, completes at n = 4 and gives 3.
  for (long n = 1; n < 400; ++n) {
    Seed();
    if (prepare) prepare();
    if (HasFatalFailure()) return 0;
    const KilledRun outcome = RunKilledAt(words, n);
    // Inspection comes before Violations(true), which would remove the very bases the caller wants
    // to look at.
    if (inspect)
      inspect(outcome.killed ? command + "killed at sync " + std::to_string(n) : command + "completed", !outcome.killed);
    if (!outcome.killed) {
      EXPECT_EQ(outcome.code, 0) << command << "completed after " << n - 1 << " kills";
      for (const std::string& broken : Violations(false)) ADD_FAILURE() << command << "completed: " << broken;
      return static_cast<int>(n - 1);
    }
    for (const std::string& broken : Violations(true))
      ADD_FAILURE() << command << "killed at sync " << n << ": " << broken;
    // Also stops on failures recorded by the caller's inspection, so the messages concern the
    // first kill that went wrong.
    if (HasFailure()) return static_cast<int>(n);
  }
  ADD_FAILURE() << command << "never completed";
  return 0;
#endif
}

}  // namespace zx::test
