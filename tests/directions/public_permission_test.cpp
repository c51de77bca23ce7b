// Moving a private base to the public ones as a user who may not write the
// machine's registry store (Linux: the store's file belongs to root and is
// writable only by it). The copy fails, and the base must stay whole where
// it was. The tool runs as the user "nobody"; the test needs root for that.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#endif

namespace zx::test {
namespace {

#if !defined(_WIN32)
namespace fs = std::filesystem;

const char* kMachine =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Zerode6DO]\n\"NAME\"=\"System\"\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Zerode6DO\\Directions]\n\"EdBasePath\"=\"C:\\\\S\"\n\"Path\"=\"C:"
    "\\\\F\"\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Zerode6DO\\Directions\\ER]\n"
    "\"Name\"=\"English-Russian\"\n\"Prefix\"=\"er\"\n\"DirID\"=\"1\"\n\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\ZEXT6\\Zext ED\\Bases]\n";

const char* kMine =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Corvane\\ZEXT6\\Zext ED\\Bases\\{CCCCCCCC-0000-0000-0000-000000000003}]\n"
    "\"NAME\"=\"Mine\"\n\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Corvane\\ZEXT6\\Zext "
    "ED\\Bases\\{CCCCCCCC-0000-0000-0000-000000000003}\\Directions]\n"
    "\"EdBasePath\"=\"C:\\\\B\"\n\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Corvane\\ZEXT6\\Zext "
    "ED\\Bases\\{CCCCCCCC-0000-0000-0000-000000000003}\\Directions\\ER]\n"
    "\"Name\"=\"English-Russian\"\n\"Prefix\"=\"er\"\n\"DirID\"=\"1\"\n";

// Runs the tool with the root and the arguments, as "nobody" or as root;
// answers its exit code and fills output with what it wrote.
int RunTool(const std::string& root, const std::string& args, bool asNobody, std::string* output) {
  const std::string outFile = root + "/tool-output.txt";
  const std::string command = std::string(asNobody ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "") +
                              "timeout 60 " + ZX_TOOL_PATH + " --root " + root + " " + args + " >" + outFile + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream file(outFile);
  std::ostringstream text;
  text << file.rdbuf();
  if (output) *output = text.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

TEST(PublicMovePermission, AUserWhoMayNotWriteTheMachineStoreKeepsTheBaseWhole) {
#if defined(_WIN32)
  GTEST_SKIP() << "the registry's permissions are Wine's; the case is made real on Linux";
#else
  if (geteuid() != 0) GTEST_SKIP() << "running the tool as another user needs root";
  if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is missing";
  const std::string asNobody =
      std::string("setpriv --reuid=65534 --regid=65534 --clear-groups ") + ZX_TOOL_PATH + " --help >/dev/null 2>&1";
  if (std::system(asNobody.c_str()) != 0) GTEST_SKIP() << "the user nobody cannot run " << ZX_TOOL_PATH;

  // A root of its own that "nobody" may enter and read.
  std::string root = (fs::temp_directory_path() / "zxmove-XXXXXX").string();
  ASSERT_NE(mkdtemp(root.data()), nullptr);
  chmod(root.c_str(), 0755);
  fs::create_directories(root + "/drive_c");
  std::ofstream(root + "/machine.reg") << kMachine;
  std::ofstream(root + "/mine.reg") << kMine;
  chmod((root + "/machine.reg").c_str(), 0644);
  chmod((root + "/mine.reg").c_str(), 0644);

  std::string output;
  ASSERT_EQ(RunTool(root, "reg import " + root + "/machine.reg", false, &output), 0) << output;
  // Every user keeps a store of their own below HKEY_CURRENT_USER; the
  // machine's store stays root's, readable and not writable by others.
  const std::string users = root + "/registry/HKEY_CURRENT_USER";
  fs::create_directories(users);
  chmod(users.c_str(), 01777);
  struct stat machine {};
  ASSERT_EQ(stat((root + "/registry/HKEY_LOCAL_MACHINE.db").c_str(), &machine), 0);
  EXPECT_EQ(machine.st_uid, 0u);
  EXPECT_EQ(machine.st_mode & 0022, 0u);
  ASSERT_EQ(RunTool(root, "reg import " + root + "/mine.reg", true, &output), 0) << output;

  EXPECT_EQ(RunTool(root, "move Mine --public", true, &output), 1) << output;
  EXPECT_NE(output.find("stays where it was"), std::string::npos) << output;

  // The base is still the user's, whole, with its direction.
  ASSERT_EQ(RunTool(root, "show Mine --json", true, &output), 0) << output;
  EXPECT_NE(output.find("\"isPublic\":false"), std::string::npos) << output;
  EXPECT_NE(output.find("\"name\":\"English-Russian\""), std::string::npos) << output;
  EXPECT_NE(output.find("Directions\\\\ER"), std::string::npos) << output;
  // And nothing of it reached the machine's store.
  ASSERT_EQ(RunTool(root, "list --json", false, &output), 0) << output;
  EXPECT_EQ(output.find("CCCCCCCC"), std::string::npos) << output;

  // The same move by the machine's owner goes through.
  ASSERT_EQ(RunTool(root, "reg import " + root + "/mine.reg", false, &output), 0) << output;
  EXPECT_EQ(RunTool(root, "move Mine --public", false, &output), 0) << output;
  ASSERT_EQ(RunTool(root, "show Mine --json", false, &output), 0) << output;
  EXPECT_NE(output.find("\"isPublic\":true"), std::string::npos) << output;

  std::error_code ignored;
  fs::remove_all(root, ignored);
#endif
}

}  // namespace
}  // namespace zx::test
