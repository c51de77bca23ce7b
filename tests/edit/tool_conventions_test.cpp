// The tool's conventions, checked over every command it lists, and the
// identities and JSON it gives back: help and usage errors alike for every
// command, a base reached by its identifier, the positions a report gives
// being those of the next listing, JSON fed back to the tool as it stands,
// and the refusals that keep a base from being lost or shadowed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/edit/edit_tool_test.h"

namespace zx::test {
namespace {

using Json = nlohmann::json;

// The names listed under the headings of a help text ("Bases:", ...): the
// lines "  NAME  what it does" that follow a heading without a colon of
// their own, the option lists ("Options:", "Positionals:") left out.
std::vector<std::string> ListedCommands(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream lines(help);
  std::string line;
  bool inCommands = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] != ' ') {
      inCommands = line.back() == ':' && line != "Options:" && line != "Positionals:";
      continue;
    }
    if (!inCommands || line.size() < 3 || line[2] == ' ' || line[2] == '-') continue;
    names.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return names;
}

int Lines(const std::string& text) {
  int count = 0;
  for (const char c : text) count += c == '\n';
  return count;
}

class ToolConventionsTest : public EditToolTest {
 protected:
  // Every command, nested ones as "cfb pack", from the tool's own help.
  std::vector<std::string> EveryCommand() {
    std::vector<std::string> commands;
    EXPECT_EQ(Run("--help"), 0) << errors_;
    for (const std::string& name : ListedCommands(out_)) {
      EXPECT_EQ(Run(name + " --help"), 0) << name << ": " << errors_;
      const std::vector<std::string> nested = ListedCommands(out_);
      if (nested.empty()) commands.push_back(name);
      for (const std::string& sub : nested) commands.push_back(name + " " + sub);
    }
    return commands;
  }
  // The tool's JSON output, parsed; null (with the failure) when it is none.
  Json Parsed() {
    Json value = Json::parse(out_, nullptr, false);
    EXPECT_FALSE(value.is_discarded()) << out_;
    return value;
  }
  Json RunJson(const std::string& words) {
    EXPECT_EQ(Run(words), 0) << words << ": " << errors_;
    return Parsed();
  }
};

TEST_F(ToolConventionsTest, EveryCommandHasHelpAndShortUsageErrors) {
  const std::vector<std::string> commands = EveryCommand();
  // Every group of the list, and the commands of each module among them.
  for (const char* expected : {"list", "show", "add", "remove", "rename", "move", "add-direction",
                               "remove-direction", "set-gendict", "save", "load", "inspect", "deliver",
                               "load-user-bases", "users", "check", "register-server", "reg import", "reg export",
                               "cfb ls", "cfb pack", "cfb unpack", "help"})
    EXPECT_NE(std::find(commands.begin(), commands.end(), expected), commands.end()) << expected;
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    ASSERT_EQ(Run(command + " --help"), 0) << errors_;
    EXPECT_NE(out_.find("usage: zexedbase " + command), std::string::npos) << out_;
    const std::string help = out_;
    ASSERT_EQ(Run("help " + command), 0) << errors_;
    EXPECT_EQ(out_, help);
    // A mistake gets a few lines naming the command, never the whole help.
    EXPECT_EQ(Run(command + " --no-such-option"), 2);
    EXPECT_NE(errors_.find("unknown option --no-such-option"), std::string::npos) << errors_;
    EXPECT_NE(errors_.find("see zexedbase " + command + " --help"), std::string::npos) << errors_;
    EXPECT_LE(Lines(errors_), 6) << errors_;
    EXPECT_EQ(out_, "");
  }
  struct Case {
    const char* words;
    int code;
    const char* says;  // on standard output for 0, on standard error otherwise
  };
  const Case cases[] = {
      {"--version", 0, "zexedbase "},
      {"", 2, "zexedbase: no command given"},
      {"frobnicate", 2, "zexedbase: unknown command frobnicate"},
      {"cfb", 2, "see zexedbase cfb --help"},
      {"help frobnicate", 2, "no command frobnicate"},
      {"show --bogus=1 1", 2, "unknown option --bogus"},
      {"show -- --x", 1, "no base --x"},        // after --, an argument, not an option
      {"add Q --user \"\"", 2, "the user name must not be empty"},
      {"--root \"\" list", 2, "the root must not be empty"},
      {"add Eq --user=anna --json", 0, "\"name\":\"Eq\""},  // --opt=value
      {"add Q --json --quiet", 2, "excludes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(Run(c.words), c.code) << errors_;
    EXPECT_NE((c.code == 0 ? out_ : errors_).find(c.says), std::string::npos) << out_ << errors_;
    if (c.code == 2) {
      EXPECT_LE(Lines(errors_), 6) << errors_;
    }
  }
  // The list is grouped, in the order people work.
  ASSERT_EQ(Run("--help"), 0);
  const std::size_t bases = out_.find("\nBases:\n"), archives = out_.find("\nArchives:\n"),
                    machine = out_.find("\nMachine:\n");
  EXPECT_NE(bases, std::string::npos) << out_;
  EXPECT_LT(bases, archives) << out_;
  EXPECT_LT(archives, machine) << out_;
}

// What a command that makes or changes a base reports is the base as the
// next listing shows it, at its position there, with its identifier; and
// the identifier reaches it in every command, in any case.
TEST_F(ToolConventionsTest, ReportsGiveIdentifiersAndTheNextListingsPositions) {
  // Each report against the listing that follows it.
  auto Made = [&](const std::string& words) {
    const Json made = RunJson(words)["base"];
    const Json listed = RunJson("list --json");
    EXPECT_TRUE(made["position"].is_number_integer()) << made;
    if (!made["position"].is_number_integer() || made["position"].get<std::size_t>() >= listed.size()) return made;
    const Json& there = listed.at(made["position"].get<std::size_t>());
    EXPECT_EQ(there, made) << words << "\n" << listed;
    return made;
  };
  const Json drafts = Made("add Drafts --json --user anna");
  const Json shared = Made("add Shared --public --json");
  const Json notes = Made("add Notes --json");
  // A public base comes before the private ones in a listing.
  EXPECT_EQ(shared["position"], 1);

  std::string lower = notes["uuid"].get<std::string>();
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(RunJson("show " + lower + " --json")["uuid"], notes["uuid"]);
  const Json renamed = RunJson("rename " + lower + " Memo --json");
  EXPECT_EQ(renamed["command"], "rename");
  EXPECT_EQ(renamed["oldName"], "Notes");
  EXPECT_EQ(renamed["base"]["uuid"], notes["uuid"]);
  const Json moved = Made("move " + notes["uuid"].get<std::string>() + " --public --json");
  EXPECT_EQ(moved["isPublic"], true);
  EXPECT_EQ(moved["uuid"], notes["uuid"]);

  // An identifier no base has is told as such; --name takes it as a name.
  EXPECT_EQ(Run("show {00000000-0000-0000-0000-000000000000}"), 1);
  EXPECT_TRUE(Complains("no base has the identifier {00000000-0000-0000-0000-000000000000}")) << errors_;
  EXPECT_EQ(Run("show --name " + notes["uuid"].get<std::string>()), 1);

  // remove says which base went, with its identifier.
  const Json removed = RunJson("remove " + drafts["uuid"].get<std::string>() + " --json --user anna");
  EXPECT_EQ(removed["command"], "remove");
  EXPECT_EQ(removed["base"]["uuid"], drafts["uuid"]);
  EXPECT_EQ(removed["base"]["name"], "Drafts");
  ASSERT_EQ(Run("remove Shared"), 0) << errors_;
  EXPECT_TRUE(Says("removed base Shared (" + shared["uuid"].get<std::string>() + ")")) << out_;
  ASSERT_EQ(Run("list --json"), 0);
  EXPECT_EQ(out_.find(drafts["uuid"].get<std::string>()), std::string::npos) << out_;

  // list --all numbers the bases list shows as list does.
  const Json plain = RunJson("list --json");
  const Json all = RunJson("list --all --json");
  for (const Json& base : plain) {
    bool found = false;
    for (const Json& other : all)
      if (other["uuid"] == base["uuid"] && other["isDefault"] == base["isDefault"]) {
        EXPECT_EQ(other["position"], base["position"]) << all;
        found = true;
      }
    EXPECT_TRUE(found) << base;
  }
}

// The JSON's values go back into the tool as they stand: positions,
// identifiers, names and direction identifiers; flags are booleans.
TEST_F(ToolConventionsTest, JsonValuesAreTakenBackAsTheyStand) {
  ASSERT_EQ(Run("add Plain"), 0) << errors_;
  const Json listed = RunJson("list --json");
  ASSERT_GE(listed.size(), 2u) << listed;
  for (const Json& base : listed) {
    SCOPED_TRACE(base.dump());
    EXPECT_TRUE(base["isPublic"].is_boolean());
    EXPECT_TRUE(base["isDefault"].is_boolean());
    EXPECT_TRUE(base["lockState"].is_number_integer());
    EXPECT_TRUE(base["directions"].is_array());
    EXPECT_EQ(RunJson("show " + std::to_string(base["position"].get<long>()) + " --json"), base);
    if (!base["uuid"].get<std::string>().empty()) {
      EXPECT_EQ(RunJson("show " + base["uuid"].get<std::string>() + " --json"), base);
    }
    EXPECT_EQ(RunJson("show --name " + Quote(base["name"].get<std::string>()) + " --json"), base);
  }
  const Json& system = listed.at(0);
  ASSERT_FALSE(system["directions"].empty()) << system;
  for (const Json& direction : system["directions"]) {
    ASSERT_TRUE(direction["dirId"].is_string()) << direction;
    EXPECT_TRUE(direction["needRebuild"].is_boolean()) << direction;
    // The system base's directions are not removed, but the identifier is
    // read as one: a refusal of the base, not of the command line.
    EXPECT_EQ(Run("remove-direction 0 " + direction["dirId"].get<std::string>()), 1) << errors_;
    EXPECT_TRUE(Complains("the base has no direction " + direction["dirId"].get<std::string>())) << errors_;
  }
}

// Refusals that keep what is there: a name another base has, a save over
// an archive of another base, and --quiet saying nothing.
TEST_F(ToolConventionsTest, RefusalsKeepWhatIsThere) {
  ASSERT_EQ(Run("add Alpha"), 0) << errors_;
  ASSERT_EQ(Run("add Beta"), 0) << errors_;
  const Json before = RunJson("list --json");
  EXPECT_EQ(Run("rename Beta ALPHA"), 1);
  EXPECT_TRUE(Complains("cannot rename base Beta: the base at position ")) << errors_;
  EXPECT_TRUE(Complains("is named Alpha")) << errors_;
  EXPECT_EQ(RunJson("list --json"), before);
  // A base keeps its own name in another case.
  ASSERT_EQ(Run("rename Beta BETA"), 0) << errors_;

  const std::string archive = Native("alpha.zxa");
  ASSERT_EQ(Run("save Alpha " + Quote(archive)), 0) << errors_;
  const std::string saved = ReadNative(archive);
  EXPECT_EQ(Run("save Beta " + Quote(archive)), 1);
  EXPECT_TRUE(Complains("holds another base, Alpha")) << errors_;
  EXPECT_TRUE(Complains("--force replaces it")) << errors_;
  EXPECT_EQ(ReadNative(archive), saved);
  // The same base again replaces its own archive; another one with --force.
  ASSERT_EQ(Run("save Alpha " + Quote(archive)), 0) << errors_;
  ASSERT_EQ(Run("save Beta " + Quote(archive) + " --force --json"), 0) << errors_;
  EXPECT_EQ(Parsed()["base"]["name"], "BETA");
  WriteNative(Native("notes.txt"), "not an archive");
  EXPECT_EQ(Run("save Alpha " + Quote(Native("notes.txt"))), 1);
  EXPECT_TRUE(Complains("is there and is no archive")) << errors_;
  EXPECT_EQ(ReadNative(Native("notes.txt")), "not an archive");

  // --quiet: nothing on standard output, the work done all the same.
  for (const char* words : {"add Quiet --quiet", "rename Quiet Hushed --quiet", "move Hushed --public --quiet",
                            "remove Hushed --quiet"}) {
    EXPECT_EQ(Run(words), 0) << words << ": " << errors_;
    EXPECT_EQ(out_, "") << words;
    EXPECT_EQ(errors_, "") << words;
  }
  EXPECT_EQ(RunJson("list --json").size(), before.size());
}

#if !defined(_WIN32)
// ZEXEDBASE_ROOT names the root where --root is not given; --root wins.
TEST_F(ToolConventionsTest, TheRootComesFromTheEnvironmentUnlessGiven) {
  ASSERT_EQ(Run("add Here"), 0) << errors_;
  const std::string tool = Quote(ZX_TOOL_PATH);
  const std::string out = Native("env-out.txt"), err = Native("env-err.txt");
  ASSERT_EQ(RunCommandLine("ZEXEDBASE_ROOT=" + Quote(platform::Root()) + " " + tool + " list --json", out, err), 0);
  EXPECT_NE(ReadNative(Native("env-out.txt")).find("\"name\":\"Here\""), std::string::npos);
  const std::string elsewhere = ScratchFolderNative() + "/elsewhere";
  ASSERT_EQ(RunCommandLine("ZEXEDBASE_ROOT=" + Quote(elsewhere) + " " + tool + " --root " + Quote(platform::Root()) +
                               " list --json",
                           out, err),
            0);
  EXPECT_NE(ReadNative(Native("env-out.txt")).find("\"name\":\"Here\""), std::string::npos);
  EXPECT_EQ(RunCommandLine("ZEXEDBASE_ROOT=" + Quote(elsewhere) + " " + tool + " list", out, err), 1);
  EXPECT_NE(ReadNative(err).find(elsewhere + " holds no installed system"), std::string::npos);
}
#endif

}  // namespace
}  // namespace zx::test
