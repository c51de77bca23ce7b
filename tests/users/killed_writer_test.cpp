// A writer of "Users.dat" or "Backup.dat" killed at any moment leaves a file
// that opens, with every other user's entry whole. POSIX only: it forks and
// kills.
#if !defined(_WIN32)

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

#include "catalogue/catalogue.h"
#include "platform/files.h"
#include "tests/users/users_machine.h"
#include "users/user_delivery.h"
#include "users/users_lists.h"

namespace zx::test {
namespace {

class KilledWriterTest : public UsersMachine {
 protected:
  // A catalogue of the machine with many private bases in memory, each with
  // two directions and a folder, for a writer that takes a while.
  void SetUp() override {
    UsersMachine::SetUp();
    catalogue_.Load();
    for (int i = 0; i < 60; ++i) {
      catalogue::BaseRecord base;
      base.name = "Base" + std::to_string(i);
      char uuid[40];
      std::snprintf(uuid, sizeof uuid, "{%08X-0000-1111-2222-333333333333}", i);
      base.uuid = uuid;
      // Unregistered, as a base listed from a users list is: its folder
      // makes it one that is still there when its entry is written.
      base.basePath = FolderOf(uuid);
      platform::SystemFileSystem().MakeFolder(BasesFolder());
      platform::SystemFileSystem().MakeFolder(base.basePath);
      for (const char* prefix : {"er", "re"}) {
        catalogue::DirectionRecord direction;
        direction.prefix = prefix;
        direction.genDict = std::string(200, static_cast<char>('a' + i % 26));
        base.directions.Append(direction);
      }
      catalogue_.bases.Append(base);
    }
  }

  // Runs the writing in a child process again and again and kills it after
  // the delay; false when the child ended on its own.
  static bool KillWhileWriting(const std::function<void()>& write, std::chrono::microseconds delay) {
    const pid_t child = fork();
    if (child == 0) {
      for (;;) write();
    }
    std::this_thread::sleep_for(delay);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status);
  }

  // Kills writers at spread moments; after each kill the list opens and the
  // entries of the other users are as they were.
  void CheckKills(const std::string& file, const std::function<void()>& write) {
    File(file, "bob", {Description("0", "Bobs", kGuidA, {{"er", "One"}, {"re", "Two"}}), Description("7", "More", kGuidB)});
    File(file, "carl", {Description("3", "Carls", kGuidC)});
    std::map<std::string, std::string> others = Contents(file);
    ASSERT_EQ(others.size(), 3u);
    std::mt19937 random(20261224);
    int seenWriting = 0;  // rounds that found some of the writer's work
    for (int round = 0; round < 25; ++round) {
      SCOPED_TRACE(round);
      ASSERT_TRUE(KillWhileWriting(write, std::chrono::microseconds(std::uniform_int_distribution<int>(200, 30000)(random))));
      HRESULT opened = S_OK;
      ASSERT_TRUE(OpenCompound(ListPath(file), 0x10, &opened)) << std::hex << opened;
      std::map<std::string, std::string> now = Contents(file);
      std::map<std::string, std::string> kept;
      for (const auto& [where, text] : now)
        if (where.rfind("writer/", 0) != 0) kept[where] = text;
      EXPECT_EQ(kept, others);
      seenWriting += now.size() > kept.size() ? 1 : 0;
    }
    EXPECT_GT(seenWriting, 0) << "the writer never got anything into the file";
  }

  catalogue::Catalogue catalogue_;
};

TEST_F(KilledWriterTest, UsersDatKeepsEveryOtherUsersEntry) {
  CheckKills("Users.dat", [this] { users::WriteUserEntry(catalogue_, "writer"); });
  // The writer's own entry is whole once a write ran to its end.
  ASSERT_EQ(users::WriteUserEntry(catalogue_, "writer"), S_OK);
  std::size_t written = 0;
  for (const auto& [where, text] : Contents("Users.dat")) written += where.rfind("writer/", 0) == 0 ? 1 : 0;
  EXPECT_EQ(written, 60u);
}

TEST_F(KilledWriterTest, BackupDatKeepsEveryOtherUsersEntry) {
  CheckKills("Backup.dat", [this] { users::FileForUser(catalogue_, catalogue_.bases[5], "writer"); });
}

}  // namespace
}  // namespace zx::test

#endif
