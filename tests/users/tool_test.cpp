// deliver, load-user-bases, list --all and users, run as the real tool
// process, and the users lists shared with a catalogue in another process:
// a list that this process holds open is, for the tool, a list that is not
// there. On Linux the tool works in the sandbox's root; under Wine in the
// prefix's registry, which the test leaves as it found it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "tests/support/sandbox.h"
#include "tests/support/tool_process.h"
#include "tests/users/users_machine.h"

namespace zx::test {
namespace {

std::string RegString(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return "\"" + out + "\"";
}

class UsersToolTest : public UsersMachine {
 protected:
  void SetUp() override {
    FreshMachine();
    kernel_ = ScratchFolder() + "\\Kernel";
    platform::SystemFileSystem().MakeFolder(kernel_);
    platform::SystemFileSystem().MakeFolder(SystemFolder());
    // Under Wine the tool's machine is the build's prefix, the tests' alone:
    // a system found there was left by a run that did not finish, and is
    // left as found for a look; the test fails rather than pass untested.
    if (Run("list --json") == 0) {
      foundMachine_ = true;
      FAIL() << "the tool's machine holds a system already, left by an earlier run; remove the Windows build's "
                "wineprefix to start again";
    }
    ASSERT_TRUE(errors_.find("holds no installed system") != std::string::npos) << errors_;
    Write("seed.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\" + kSystemKey + "]\r\n\"NAME\"=\"Kernel\"\r\n\r\n" +
                          "[HKEY_LOCAL_MACHINE\\" + kSystemKey + "\\Directions]\r\n\"EdBasePath\"=" +
                          RegString(SystemFolder()) + "\r\n\"Path\"=" + RegString(kernel_ + "\\System") +
                          "\r\n\r\n[HKEY_LOCAL_MACHINE\\" + kSystemKey +
                          "\\Directions\\EngRus]\r\n\"Name\"=\"English-Russian\"\r\n\"Prefix\"=\"er\"\r\n"
                          "\"DirID\"=\"1A\"\r\n");
    ASSERT_EQ(Run("reg import " + Quote(Native("seed.reg"))), 0) << errors_;
  }
  void TearDown() override {
    if (foundMachine_) return;
    Write("cleanup.reg", "REGEDIT4\r\n\r\n[-HKEY_LOCAL_MACHINE\\Software\\Corvane]\r\n\r\n"
                         "[-HKEY_CURRENT_USER\\Software\\Corvane]\r\n");
    Run("reg import " + Quote(Native("cleanup.reg")));
  }

  static std::string Native(const std::string& name) { return ScratchFolderNative() + "/" + name; }
  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(Native(name), std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& name) {
    std::ifstream in(Native(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  int Run(const std::string& words) {
    const std::string command =
        ToolCommand() + " " + words + " >" + Quote(Native("out.txt")) + " 2>" + Quote(Native("err.txt"));
#if defined(_WIN32)
    const int status = ExitCode(std::system(Quote(command).c_str()));
#else
    const int status = ExitCode(std::system(command.c_str()));
#endif
    out_ = Read("out.txt");
    errors_ = Read("err.txt");
    return status;
  }
  bool Says(const std::string& text) const { return out_.find(text) != std::string::npos; }

  std::string out_;
  std::string errors_;
  bool foundMachine_ = false;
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
  EXPECT_EQ(contents.begin()->second.rfind("NAME=Notes\nUUID={", 0), 0u) << contents.begin()->second;
  // A command outside edit mode leaves the file as it is.
  const std::string before = FileBytes(ListPath("Users.dat"));
  ASSERT_EQ(Run("list --all"), 0) << errors_;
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

  // Public: registered and appended at once; a storage inside the file.
  ASSERT_EQ(Run("deliver " + Quote(Native("medicine.cfb")) + " --user anna --public"), 0) << errors_;
  // At the position the next listing gives it: the public bases come
  // before the private ones, so ahead of anna's Medicine.
  EXPECT_TRUE(Says("delivered public base Medicine at position 1")) << out_;
  ASSERT_EQ(Run("show 1 --json"), 0) << errors_;
  EXPECT_TRUE(Says("\"isPublic\":true")) << out_;
  ASSERT_EQ(Run("deliver " + Quote(Native("medicine.cfb")) + " --storage Missing --user anna"), 1);
  EXPECT_NE(errors_.find("has no storage Missing"), std::string::npos) << errors_;
  ASSERT_EQ(Run("deliver " + Quote(Native("medicine.cfb")) + " --user a:b"), 1);
  EXPECT_NE(errors_.find("cannot deliver the base of"), std::string::npos) << errors_;
  ASSERT_EQ(Run("deliver " + Quote(Native("medicine.cfb"))), 2);
}

// This process holds a list open, share-exclusive; the tool in its own
// process reads it as missing and writes nothing into it.
TEST_F(UsersToolTest, AListHeldByAnotherProcessIsMissingForReadingAndLeftAloneForWriting) {
  File("Backup.dat", "anna", {Description("0", "Medicine", kGuidA)});
  File("Users.dat", "bob", {Description("0", "Bobs", kGuidB)});
  const std::string usersBefore = FileBytes(ListPath("Users.dat"));
  const std::string backupBefore = FileBytes(ListPath("Backup.dat"));
  {
    ComPtr<IStorage> backup = OpenCompound(ListPath("Backup.dat"), 0x10);
    ComPtr<IStorage> users = OpenCompound(ListPath("Users.dat"), 0x10);
    ASSERT_TRUE(backup && users);
    ASSERT_EQ(Run("list --all --json"), 0) << errors_;
    EXPECT_FALSE(Says("Medicine")) << out_;
    EXPECT_FALSE(Says("Bobs")) << out_;
    ASSERT_EQ(Run("load-user-bases anna"), 0) << errors_;
    EXPECT_TRUE(Says("nothing was delivered for anna")) << out_;
    ASSERT_EQ(Run("users"), 0) << errors_;
    EXPECT_TRUE(Says("Users.dat\n  cannot be read (0x80030020)")) << out_;
    // The edit user's entry is not written, the base is added all the same.
    ASSERT_EQ(Run("add Notes --user anna"), 0) << errors_;
  }
  EXPECT_EQ(FileBytes(ListPath("Users.dat")), usersBefore);
  EXPECT_EQ(FileBytes(ListPath("Backup.dat")), backupBefore);
  // Let go, the lists are there again.
  ASSERT_EQ(Run("list --all --json"), 0) << errors_;
  EXPECT_TRUE(Says("\"name\":\"Medicine\"")) << out_;
  EXPECT_TRUE(Says("\"name\":\"Bobs\"")) << out_;
}

}  // namespace
}  // namespace zx::test
