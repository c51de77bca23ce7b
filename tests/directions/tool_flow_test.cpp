// The administration tool on the sample machine: a direction added with a
// general dictionary, its dictionary changed and taken back to the default,
// the base moved between private and public, the direction removed again.
// The tool runs as a process with a platform root of its own (Linux); the
// Windows build's tool works on the prefix's own registry and is run by hand.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/wait.h>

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

class ToolFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    root = (fs::temp_directory_path() / "zxtool-XXXXXX").string();
    ASSERT_NE(mkdtemp(root.data()), nullptr);
    fs::copy(std::string(ZX_SOURCE_DIR) + "/sample/drive_c", root + "/drive_c", fs::copy_options::recursive);
    ASSERT_EQ(Run("reg import " + std::string(ZX_SOURCE_DIR) + "/sample/machine.reg"), 0) << output;
    ASSERT_EQ(Run(std::string("register-server ") + ZX_ENGINE_FILE), 0) << output;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  int Run(const std::string& args) {
    const std::string outFile = root + "/tool-output.txt";
    const std::string command =
        std::string("timeout 60 ") + ZX_TOOL_PATH + " --root " + root + " " + args + " >" + outFile + " 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream file(outFile);
    std::ostringstream text;
    text << file.rdbuf();
    output = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
  std::string Read(const std::string& path) const {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  std::string root;
  std::string output;
};

TEST_F(ToolFlow, AddsChangesMovesAndRemovesADirection) {
  const std::string sampleEngine = std::string(ZX_SOURCE_DIR) + "/sample/engine/";
  const std::string folder = root + "/drive_c/Zexed/Bases/{C3D4E5F6-A7B8-4C9D-8E0F-1A2B3C4D5E6F}/enru";

  ASSERT_EQ(Run("add-direction Technology 1A --gendict " + sampleEngine + "general-enru.gd --licence 7"), 0) << output;
  EXPECT_TRUE(Has("Sample General English-Russian")) << output;
  EXPECT_EQ(Read(folder + "/gendict.enru"), Read(sampleEngine + "general-enru.gd"));
  EXPECT_TRUE(fs::exists(folder + "/flex.enru"));

  ASSERT_EQ(Run("set-gendict Technology 1A " + sampleEngine + "medical-enru.gd"), 0) << output;
  EXPECT_TRUE(Has("Sample Medical English-Russian")) << output;
  // Back to the default: the bases folder's dictionary and the system's text.
  ASSERT_EQ(Run("set-gendict Technology 1A"), 0) << output;
  EXPECT_TRUE(Has("general dict  General English-Russian")) << output;
  EXPECT_EQ(Read(folder + "/gendict.enru"), Read(root + "/drive_c/Zexed/Bases/enru/gendict.enru"));

  ASSERT_EQ(Run("move Technology --private"), 0) << output;
  ASSERT_EQ(Run("show Technology --json"), 0) << output;
  EXPECT_TRUE(Has("\"isPublic\":false")) << output;
  EXPECT_TRUE(Has("\"genDict\":\"General English-Russian\"")) << output;
  ASSERT_EQ(Run("move Technology --public"), 0) << output;
  ASSERT_EQ(Run("show Technology --json"), 0) << output;
  EXPECT_TRUE(Has("\"isPublic\":true")) << output;

  ASSERT_EQ(Run("remove-direction Technology 1A"), 0) << output;
  EXPECT_FALSE(fs::exists(folder));
  ASSERT_EQ(Run("show Technology --json"), 0) << output;
  EXPECT_FALSE(Has("\"dirId\":\"1A\"")) << output;
}

TEST_F(ToolFlow, RefusalsAndWrongUsage) {
  struct Case {
    const char* args;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {"add-direction Technology 77", 1, "the system base has no direction 77"},
      {"add-direction Technology 1B --gendict /no/such/file.gd", 1,
       "/no/such/file.gd cannot be the general dictionary: there is no such file"},
      {"add-direction Technology 1B --gendict /tmp", 1, "/tmp cannot be the general dictionary: it is a folder"},
      {"remove-direction Technology 1A", 1, "the base has no direction 1A"},
      {"remove-direction 0 1A", 1, "the base has no direction 1A"},
      {"move 0 --private", 1, "the system base does not move"},
      {"set-gendict Technology 99", 1, "the base has no direction 99"},
      {"add-direction Technology", 2, "usage"},
      {"add-direction Technology 1A --licence many", 2, "usage"},
      {"move Technology --elsewhere", 2, "usage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Run(c.args), c.exitCode) << output;
    EXPECT_TRUE(Has(c.message)) << output;
  }
  // A general dictionary that is not a regular file is refused at once (a
  // named pipe would wait for a writer), and the direction goes again.
  ASSERT_EQ(mkfifo((root + "/pipe.gd").c_str(), 0600), 0);
  EXPECT_EQ(Run("add-direction Technology 1B --gendict " + root + "/pipe.gd"), 1) << output;
  EXPECT_TRUE(Has(root + "/pipe.gd cannot be the general dictionary: it is not a regular file")) << output;
  EXPECT_FALSE(fs::exists(root + "/drive_c/Zexed/Bases/{C3D4E5F6-A7B8-4C9D-8E0F-1A2B3C4D5E6F}/ruen"));
  // None of it changed the base.
  ASSERT_EQ(Run("show Technology --json"), 0) << output;
  EXPECT_FALSE(Has("\"dirId\":\"1A\"")) << output;
  EXPECT_FALSE(Has("\"dirId\":\"1B\"")) << output;
}
#endif

}  // namespace
}  // namespace zx::test
