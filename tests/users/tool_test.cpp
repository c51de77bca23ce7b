// deliver, load-user-bases, list --all and users, run as the real tool
// process, and the users lists shared with a catalogue in another process:
// a list that this process holds open is, for the tool, a list that is not
// there. On Linux the tool works in the sandbox's root; under Wine in the
// prefix's registry, which the test leaves as it found it.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "platform/files.h"
#include "tests/support/kill_at_sync.h"
#include "tests/support/sandbox.h"
#include "tests/support/tool_process.h"
#include "tests/users/users_machine.h"

namespace zx::test {
namespace {

class UsersToolTest : public ToolMachine<UsersMachine> {
 protected:
  void SetUp() override {
    FreshMachine();
    kernel_ = ScratchFolder() + "\\Kernel";
    platform::SystemFileSystem().MakeFolder(kernel_);
    platform::SystemFileSystem().MakeFolder(SystemFolder());
    ExpectEmptyMachine();
    if (HasFatalFailure()) return;
    SeedKernel(SystemFolder(), kernel_ + "\\System");
  }
  void TearDown() override { EmptyMachine(); }

  // Whether the file comes to hold the text within a minute: what the tool
  // says while it waits, read as it is written.
  static bool WaitForText(const std::string& name, const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (Read(name).find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
};

TEST_F(UsersToolTest, UsersShowsBothListsAndMakesNothing) {
  File("Users.dat", "anna", {Description("0", "Medicine", kGuidA, {{"er", "Medical"}})});
  File("Backup.dat", "bob",
       {Description("3", "Delivered", kGuidB, {{"er", std::string(300, 'g')}}), Description("4", "Bad", "..\\x")});
  ASSERT_EQ(Run("users"), 0) << errors_;
  EXPECT_TRUE(Says("  user anna\n    0  Medicine  " + kGuidA + "\n      er  Medical\n")) << out_;
  EXPECT_TRUE(Says("    3  Delivered  " + kGuidB + "\n      er  (too long, not used)\n")) << out_;
  EXPECT_TRUE(Says("    4  Bad  ..\\x  (passed over by readers: 0x8007000D)")) << out_;
  ASSERT_EQ(Run("users --json"), 0) << errors_;
  EXPECT_TRUE(Says("\"users\":[{\"name\":\"anna\",\"bases\":[{\"number\":0,\"name\":\"Medicine\"")) << out_;
  EXPECT_TRUE(Says("\"genDict\":\"Medical\",\"genDictUsable\":true")) << out_;
  // Read-only: the listed bases get no folders.
  EXPECT_FALSE(FolderExists(FolderOf(kGuidA)));
  EXPECT_FALSE(FolderExists(FolderOf(kGuidB)));

  // With no bases folder at all, none is made.
  platform::SystemFileSystem().RemoveFile(ListPath("Users.dat"));
  platform::SystemFileSystem().RemoveFile(ListPath("Backup.dat"));
  platform::SystemFileSystem().RemoveFolder(BasesFolder());
  ASSERT_EQ(Run("users"), 0) << errors_;
  EXPECT_TRUE(Says("Users.dat\n  not there\n")) << out_;
  EXPECT_FALSE(FolderExists(BasesFolder()));
}

TEST_F(UsersToolTest, DeliveredBasesAreListedThenLoadedForTheirUser) {
  File("Backup.dat", "anna", {Description("0", "Medicine", kGuidA)});
  ASSERT_EQ(Run("list --all --json"), 0) << errors_;
  EXPECT_TRUE(Says("\"name\":\"Medicine\",\"basePath\":" + RegString(FolderOf(kGuidA)))) << out_;
  EXPECT_TRUE(Says("\"owner\":\"anna\"")) << out_;
  ASSERT_EQ(Run("list --json"), 0) << errors_;
  EXPECT_FALSE(Says("Medicine")) << out_;

  ASSERT_EQ(Run("load-user-bases anna"), 0) << errors_;
  EXPECT_TRUE(Says("loaded base Medicine at position 1 (" + std::string(kGuidA) + "), owner anna")) << out_;
  ASSERT_EQ(Run("load-user-bases anna"), 0) << errors_;
  EXPECT_TRUE(Says("nothing was delivered for anna")) << out_;
  // Registered now, and recorded for anna in "Users.dat".
  ASSERT_EQ(Run("list --json"), 0) << errors_;
  EXPECT_TRUE(Says("\"name\":\"Medicine\"")) << out_;
  EXPECT_TRUE(Says("\"isPublic\":false")) << out_;
  EXPECT_EQ(Contents("Users.dat"), (std::map<std::string, std::string>{{"anna/0", InfoText("Medicine", kGuidA) + "|er=Filed"}}));
  EXPECT_TRUE(Contents("Backup.dat").empty());
}

TEST_F(UsersToolTest, EditCommandsWriteTheEditUsersEntry) {
  ASSERT_EQ(Run("add Notes --user anna"), 0) << errors_;
  const std::map<std::string, std::string> contents = Contents("Users.dat");
  ASSERT_EQ(contents.size(), 1u);
  EXPECT_EQ(contents.begin()->first, "anna/0");
  // The new base's uuid is not known beforehand, so the text is compared only up to the opening
  // brace; rfind from position 0 can match at the start alone.
  EXPECT_EQ(contents.begin()->second.rfind("NAME=Notes\nUUID={", 0), 0u) << contents.begin()->second;
  // A command outside edit mode leaves the file as it is.
  const std::string before = FileBytes(ListPath("Users.dat"));
  ASSERT_EQ(Run("list --all"), 0) << errors_;
  // Comparing bytes is stricter than comparing Contents: a rewrite that kept the same entries
  // could still show here.
  EXPECT_EQ(FileBytes(ListPath("Users.dat")), before);
}

TEST_F(UsersToolTest, ABaseDeliveredForAUserIsListedLoadedAndGoneFromBackupDat) {
  MakeArchive(ScratchFolder() + "\\medicine.cfb", "Medicine", kGuidA);
  ASSERT_EQ(Run("deliver " + Quote(Native("medicine.cfb")) + " --user anna"), 0) << errors_;
  EXPECT_TRUE(Says("delivered base Medicine (" + std::string(kGuidA) + ") filed for anna as number 0 in " +
                   ListPath("Backup.dat")))
      << out_;
  ASSERT_EQ(Run("list --all --json"), 0) << errors_;
  EXPECT_TRUE(Says("\"name\":\"Medicine\"")) << out_;
  EXPECT_TRUE(Says("\"owner\":\"anna\"")) << out_;
  ASSERT_EQ(Run("load-user-bases anna"), 0) << errors_;
  EXPECT_TRUE(Says("loaded base Medicine at position 1 (" + std::string(kGuidA) + "), owner anna")) << out_;
  ASSERT_EQ(Run("users --json"), 0) << errors_;
  EXPECT_TRUE(Says("\"Backup.dat\":{\"path\":")) << out_;
  EXPECT_TRUE(Contents("Backup.dat").empty());
  ASSERT_EQ(Run("list --json"), 0) << errors_;
  EXPECT_TRUE(Says("\"name\":\"Medicine\"")) << out_;

  // Delivered again, now public: its identifier is that of anna's
  // registered private base, whose files and registration it would
  // replace; refused, and with --replace still, since one identifier is
  // never registered under both roots.
  ASSERT_EQ(Run("deliver " + Quote(Native("medicine.cfb")) + " --user anna --public"), 1);
  EXPECT_NE(errors_.find("has the identifier " + kGuidA + " of the registered private base Medicine"),
            std::string::npos)
      << errors_;
  ASSERT_EQ(Run("deliver " + Quote(Native("medicine.cfb")) + " --user anna --public --replace"), 1);
  EXPECT_NE(errors_.find("registered under the other root"), std::string::npos) << errors_;
  ASSERT_EQ(Run("list --json"), 0) << errors_;
  EXPECT_EQ(out_.find("\"position\":2"), std::string::npos) << out_;

  // Public: registered and appended at once; a storage inside the file.
  MakeArchive(ScratchFolder() + "\\physics.cfb", "Physics", kGuidB);
  ASSERT_EQ(Run("deliver " + Quote(Native("physics.cfb")) + " --user anna --public"), 0) << errors_;
  // At the position the next listing gives it: the public bases come
  // before the private ones, so ahead of anna's Medicine.
  EXPECT_TRUE(Says("delivered public base Physics at position 1")) << out_;
  ASSERT_EQ(Run("show 1 --json"), 0) << errors_;
  EXPECT_TRUE(Says("\"isPublic\":true")) << out_;
  ASSERT_EQ(Run("deliver " + Quote(Native("medicine.cfb")) + " --storage Missing --user anna"), 1);
  EXPECT_NE(errors_.find("has no storage Missing"), std::string::npos) << errors_;
  MakeArchive(ScratchFolder() + "\\chemistry.cfb", "Chemistry", kGuidC);
  ASSERT_EQ(Run("deliver " + Quote(Native("chemistry.cfb")) + " --user a:b"), 1);
  EXPECT_NE(errors_.find("cannot deliver the base of"), std::string::npos) << errors_;
  ASSERT_EQ(Run("deliver " + Quote(Native("medicine.cfb"))), 2);
}

// This process holds the lists open, share-exclusive; the tool in its own
// process waits for them, says so, and goes on once they are let go: the
// listing is whole and the edit user's entry is written.
TEST_F(UsersToolTest, AListHeldByAnotherProcessIsWaitedFor) {
  File("Backup.dat", "anna", {Description("0", "Medicine", kGuidA)});
  File("Users.dat", "bob", {Description("0", "Bobs", kGuidB)});
  for (const char* words : {"list --all --json", "add Notes --user anna"}) {
    SCOPED_TRACE(words);
    ComPtr<IStorage> backup = OpenCompound(ListPath("Backup.dat"), 0x10);
    ComPtr<IStorage> users = OpenCompound(ListPath("Users.dat"), 0x10);
    ASSERT_TRUE(backup && users);
    int code = -1;
    std::thread tool([&] { code = Run(words, "held"); });
    const bool waited = WaitForText("held-err.txt", "which another program holds open");
    backup.Reset();
    users.Reset();
    tool.join();
    ASSERT_TRUE(waited) << Read("held-err.txt");
    ASSERT_EQ(code, 0) << errors_;
    if (std::string(words).rfind("list", 0) == 0) {
      EXPECT_TRUE(Says("\"name\":\"Medicine\"")) << out_;
      EXPECT_TRUE(Says("\"name\":\"Bobs\"")) << out_;
    }
  }
  const std::map<std::string, std::string> contents = Contents("Users.dat");
  EXPECT_EQ(contents.at("bob/0"), InfoText("Bobs", kGuidB) + "|er=Filed");
  ASSERT_EQ(contents.count("anna/0"), 1u);
  EXPECT_EQ(contents.at("anna/0").rfind("NAME=Notes\nUUID={", 0), 0u) << contents.at("anna/0");
}

// The final release cannot tell that the edit user's entry was not written;
// the tool writes it before it lets the catalogue go and says so.
TEST_F(UsersToolTest, AnEntryNotWrittenIsTold) {
  ASSERT_EQ(Run("add Notes --user a:b"), 1);
  EXPECT_TRUE(Says("added")) << out_;
  EXPECT_NE(errors_.find("the users-list entry of a:b was not written"), std::string::npos) << errors_;
  EXPECT_FALSE(FileExists(ListPath("Users.dat")));
}

// A damaged list is never written over: the command that needs it moves it
// whole into "Lost", says so naming both files, and starts a new list; the
// readers say they cannot read it and exit 1.
TEST_F(UsersToolTest, ADamagedListIsKeptWholeAndTold) {
  MakeArchive(ScratchFolder() + "\\medicine.cfb", "Medicine", kGuidA);
  const struct {
    const char* file;
    std::string command;
  } writers[] = {{"Users.dat", "add Notes --user anna"},
                 {"Backup.dat", "deliver " + Quote(Native("medicine.cfb")) + " --user frank"}};
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
  } damages[] = {
      {"empty", [](std::string& bytes) { bytes.clear(); }},
      {"header byte", [](std::string& bytes) { bytes[0x1E] = 0x7F; }},
      {"cut short", [](std::string& bytes) { bytes.resize(bytes.size() - 700); }},
  };
  for (const auto& writer : writers) {
    for (const auto& damage : damages) {
      SCOPED_TRACE(std::string(writer.file) + ", " + damage.what);
      platform::SystemFileSystem().RemoveFile(ListPath(writer.file));
      File(writer.file, "bob", {Description("0", "Bobs", kGuidB), Description("1", "More", kGuidC)});
      File(writer.file, "carl", {Description("0", "Carls", kGuidD, {{"er", std::string(100, 'c')}})});
      std::string bytes = FileBytes(ListPath(writer.file));
      ASSERT_GT(bytes.size(), 1500u);
      damage.damage(bytes);
      WriteFile(ListPath(writer.file), bytes);

      ASSERT_EQ(Run("users"), 1);
      EXPECT_NE(errors_.find("the users list " + ListPath(writer.file) + " cannot be read whole"), std::string::npos)
          << errors_;
      ASSERT_EQ(Run("list --all"), 1);
      EXPECT_NE(errors_.find(ListPath(writer.file)), std::string::npos) << errors_;
      EXPECT_EQ(FileBytes(ListPath(writer.file)), bytes);

      ASSERT_EQ(Run(writer.command), 0) << errors_;
      std::string title = writer.file;
      title.resize(title.find('.'));
      const std::string kept = BasesFolder() + "\\Lost\\" + title + " (damaged 1).dat";
      EXPECT_NE(errors_.find(ListPath(writer.file) + " could not be read"), std::string::npos) << errors_;
      EXPECT_NE(errors_.find("it is kept whole as " + kept), std::string::npos) << errors_;
      EXPECT_EQ(FileBytes(kept), bytes);
      // The new list holds the command's own entry only.
      const std::string owner = std::string(writer.file) == "Users.dat" ? "anna/" : "frank/";
      const std::map<std::string, std::string> now = Contents(writer.file);
      ASSERT_FALSE(now.empty());
      for (const auto& [where, text] : now) EXPECT_EQ(where.rfind(owner, 0), 0u) << where;
      platform::SystemFileSystem().RemoveFile(kept);
      platform::SystemFileSystem().RemoveFolder(BasesFolder() + "\\Lost");
      platform::SystemFileSystem().RemoveFile(ListPath(writer.file));
    }
  }
}

// A delivery whose stored identifier is a registered base would write over
// that base's files and registration: refused, naming the base, unless
// --replace is given; the identifier is compared without regard to case.
TEST_F(UsersToolTest, ADeliveryNeverOverwritesARegisteredBaseUnasked) {
  MakeArchive(ScratchFolder() + "\\medicine.cfb", "Medicine", kGuidA);
  ASSERT_EQ(Run("deliver " + Quote(Native("medicine.cfb")) + " --user anna --public"), 0) << errors_;
  std::string lower = kGuidA;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  MakeArchive(ScratchFolder() + "\\lower.cfb", "Lower", lower);
  for (const std::string& archive : {std::string("medicine.cfb"), std::string("lower.cfb")}) {
    for (const char* kind : {" --user frank", " --user frank --public"}) {
      SCOPED_TRACE(archive + kind);
      ASSERT_EQ(Run("deliver " + Quote(Native(archive)) + kind), 1);
      EXPECT_NE(errors_.find("of the registered public base Medicine"), std::string::npos) << errors_;
      EXPECT_NE(errors_.find("--replace"), std::string::npos) << errors_;
    }
  }
  EXPECT_FALSE(FileExists(ListPath("Backup.dat")));
  // Asked for, a public delivery replaces the public base; the lower-case
  // identifier is the same base, under the same folder and key.
  ASSERT_EQ(Run("deliver " + Quote(Native("lower.cfb")) + " --user frank --public --replace"), 0) << errors_;
  ASSERT_EQ(Run("list --json"), 0) << errors_;
  EXPECT_TRUE(Says("\"name\":\"Lower\"")) << out_;
  EXPECT_EQ(out_.find(lower), std::string::npos) << out_;
  // A private delivery of a public base's identifier is refused all the same:
  // loading it would register the identifier under both roots.
  ASSERT_EQ(Run("deliver " + Quote(Native("medicine.cfb")) + " --user frank --replace"), 1);
  EXPECT_NE(errors_.find("registered under the other root"), std::string::npos) << errors_;
}

// What inspect and load refuse, deliver refuses too, before anything is
// made: direction streams whose names are no plain folder names (the
// compound file itself refuses \\ / : ! in names).
TEST_F(UsersToolTest, DeliverRefusesWhatReadersRefuse) {
  for (const std::string& name : {std::string(".."), std::string("CON"), std::string("nul.txt")}) {
    SCOPED_TRACE(name);
    MakeArchive(ScratchFolder() + "\\odd.cfb", "Odd", kGuidE, {name});
    for (const char* kind : {" --user frank", " --user frank --public"}) {
      ASSERT_EQ(Run("deliver " + Quote(Native("odd.cfb")) + kind), 1) << out_;
      EXPECT_NE(errors_.find("plain name"), std::string::npos) << errors_;
    }
    ASSERT_EQ(Run("load " + Quote(Native("odd.cfb")) + " --user frank"), 1) << out_;
    EXPECT_FALSE(FolderExists(FolderOf(kGuidE)));
    EXPECT_FALSE(FileExists(ListPath("Backup.dat")));
  }
}

// The writers of both lists killed at each of their durable writes in turn,
// as the kill tests of the edit commands do: after every kill both lists
// open, and every other user's entries read back whole; a damaged list the
// writer sets aside is, at every kill, whole in its place or in "Lost".
TEST_F(UsersToolTest, WritersKilledAtEveryDurableWriteKeepEveryOtherUsersEntries) {
#if defined(_WIN32)
  GTEST_SKIP() << "the tool is killed at its syncs through a preloaded library, which Linux alone offers";
#else
  MakeArchive(ScratchFolder() + "\\medicine.cfb", "Medicine", kGuidA);
  const auto seed = [&] {
    for (const char* file : {"Users.dat", "Backup.dat"}) {
      platform::SystemFileSystem().RemoveFile(ListPath(file));
      File(file, "bob", {Description("0", "Bobs", kGuidB), Description("1", "More", kGuidC)});
      File(file, "carl", {Description("0", "Carls", kGuidD, {{"er", std::string(150, 'c')}})});
    }
  };
  seed();
  const std::map<std::string, std::string> users = Contents("Users.dat");
  const std::map<std::string, std::string> backup = Contents("Backup.dat");
  ASSERT_EQ(users.size(), 3u);
  const auto others = [&](const std::string& file, const std::string& writer) {
    std::map<std::string, std::string> kept;
    for (const auto& [where, text] : Contents(file))
      if (where.rfind(writer + "/", 0) != 0) kept[where] = text;
    return kept;
  };
  const auto without = [](std::map<std::string, std::string> entries, const std::string& user) {
    for (auto at = entries.begin(); at != entries.end();) at = at->first.rfind(user + "/", 0) == 0 ? entries.erase(at) : ++at;
    return entries;
  };
  const struct {
    std::vector<std::string> words;
    std::string writer;  // the user whose entries the command changes
  } commands[] = {
      {{"add", "Notes", "--user", "anna"}, "anna"},
      {{"deliver", Native("medicine.cfb"), "--user", "frank"}, "frank"},
      {{"load-user-bases", "bob"}, "bob"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.words[0]);
    int kills = 0;
    for (long n = 1; n < 300; ++n) {
      seed();
      const KilledRun run = RunKilledAt(command.words, n);
      EXPECT_EQ(others("Users.dat", command.writer), without(users, command.writer)) << "killed at sync " << n;
      EXPECT_EQ(others("Backup.dat", command.writer), without(backup, command.writer)) << "killed at sync " << n;
      if (HasFailure()) return;
      if (!run.killed) {
        EXPECT_EQ(run.code, 0) << "completed after " << kills << " kills";
        break;
      }
      ++kills;
    }
    EXPECT_GE(kills, 2) << "the command was never killed while it wrote";
  }

  // A damaged "Users.dat" is set aside before a new one is started: killed
  // anywhere, its bytes are whole, where it was or in "Lost".
  const std::string kept = BasesFolder() + "\\Lost\\Users (damaged 1).dat";
  int kills = 0;
  for (long n = 1; n < 300; ++n) {
    seed();
    std::string bytes = FileBytes(ListPath("Users.dat"));
    bytes.resize(bytes.size() - 700);
    WriteFile(ListPath("Users.dat"), bytes);
    platform::SystemFileSystem().RemoveFile(kept);
    const KilledRun run = RunKilledAt({"add", "Notes", "--user", "anna"}, n);
    const bool inPlace = FileBytes(ListPath("Users.dat")) == bytes;
    ASSERT_TRUE(inPlace || FileBytes(kept) == bytes) << "killed at sync " << n;
    if (!run.killed) {
      EXPECT_EQ(run.code, 0);
      EXPECT_FALSE(inPlace);
      break;
    }
    ++kills;
  }
  EXPECT_GE(kills, 2);
#endif
}

}  // namespace
}  // namespace zx::test
