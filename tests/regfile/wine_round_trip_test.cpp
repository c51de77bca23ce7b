// The round trip against the platform's own editor, run live: Wine's regedit
// seeds a scratch prefix from wine_seed.reg (/S) and exports the key (/E);
// that file loads into our store and exports back byte for byte, and our
// export seeds Wine back to the same state. Linux build only (the Windows
// build runs inside Wine already and checks the saved export instead).
#if !defined(_WIN32)
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "tests/regfile/regfile_test_util.h"
#include "tests/support/sandbox.h"
#include "tools/regfile/reg_file.h"

namespace zx::regfile::test {
namespace {

namespace fs = std::filesystem;

const char* const kWine = "/usr/lib/wine/wine64";
const char* const kWineServer = "/usr/lib/wine/wineserver";
const char* const kWrapKey = "HKEY_CURRENT_USER\\Software\\ZexedbaseRegfileWrap";

std::string ShellQuote(const std::string& text) { return "'" + text + "'"; }

// A prefix of its own in the build folder, with a persistent wineserver whose
// streams go to /dev/null (so nothing waits on them); both go at the end.
class ScratchPrefix {
 public:
  ScratchPrefix() : folder_(std::string(ZX_BINARY_DIR) + "/regfile-wine-" + std::to_string(getpid())) {
    fs::remove_all(folder_);
    // wineboot's exit code is not a reliable sign under load: the prefix is
    // ready once its registry files are there. One more try if they are not.
    for (int attempt = 0; attempt < 2 && !fs::exists(folder_ + "/system.reg"); ++attempt) {
      Run(kWine, "wineboot --init");
      Run(kWineServer, "-w");
    }
    ready_ = fs::exists(folder_ + "/system.reg") &&
             std::system((Environment() + ShellQuote(kWineServer) + " -p >/dev/null 2>&1 </dev/null &").c_str()) == 0;
  }
  ~ScratchPrefix() {
    Run(kWineServer, "-k");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  bool Ready() const { return ready_; }

  // Runs a Wine program of the prefix with a time limit; its exit code.
  int Run(const std::string& program, const std::string& arguments) const {
    const std::string command =
        Environment() + "timeout 120 " + ShellQuote(program) + " " + arguments + " >/dev/null 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Regedit(const std::string& arguments) const { return Run(kWine, "regedit " + arguments); }

  // A file in the prefix's drive C:, by its name there ("C:\NAME").
  std::string DriveC(const std::string& name) const { return folder_ + "/drive_c/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(DriveC(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(DriveC(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string Environment() const {
    return "WINEPREFIX=" + ShellQuote(folder_) + " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' ";
  }

  std::string folder_;
  bool ready_ = false;
};

// Byte lists that start at every column from 9 to 98 and end at every
// length around the breaks, in binary and in UTF-16 text, so that the export
// wraps the way the editor wraps at every position.
std::string WrapSeed() {
  std::vector<std::string> lines = {"Windows Registry Editor Version 5.00", "", std::string("[") + kWrapKey + "]"};
  for (int nameLength = 1; nameLength <= 90; ++nameLength) {
    for (int size = 0; size <= 30; ++size) {
      std::string name = std::to_string(nameLength) + "_" + std::to_string(size) + "_";
      name.resize(std::max<std::size_t>(name.size(), static_cast<std::size_t>(nameLength)), 'x');
      std::string bytes;
      for (int i = 0; i < size; ++i) bytes += (i ? "," : "") + std::string(i % 2 ? "00" : "4a");
      // Text (hex(2)) only of whole UTF-16 characters: the ANSI calls cannot
      // hold half a one, and the editor exports such data with bytes past its end.
      const bool text = size % 6 == 0;
      lines.push_back("\"" + name + "\"=" + (text ? "hex(2):" : "hex:") + bytes);
    }
  }
  return Utf16File(JoinLines(lines));
}

class RegWineRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kWine)) {
      if (std::getenv("CI")) FAIL() << kWine << " is missing, and CI must run this test";
      GTEST_SKIP() << kWine << " is missing";
    }
    zx::test::FreshMachine();
  }
};

TEST_F(RegWineRoundTrip, WinesExportLoadsExportsBackEqualAndSeedsWineAgain) {
  ScratchPrefix wine;
  ASSERT_TRUE(wine.Ready()) << "cannot create a scratch Wine prefix";

  wine.Write("seed.reg", FixtureBytes("wine_seed.reg"));
  ASSERT_EQ(wine.Regedit("/S " + ShellQuote("C:\\seed.reg")), 0);
  ASSERT_EQ(wine.Regedit("/E " + ShellQuote("C:\\wine.reg") + " " + ShellQuote(kSeedKey)), 0);
  const std::string wineExport = wine.Read("wine.reg");
  ASSERT_FALSE(wineExport.empty()) << "regedit /E wrote nothing";
  // The saved copy that the other tests (and the Windows build) use is still what Wine writes.
  EXPECT_EQ(wineExport, FixtureBytes("wine_export.reg"));

  RegError error;
  ASSERT_TRUE(ImportRegBytes(platform::SystemRegistry(), wineExport, &error)) << Describe(error);
  const std::string ours = ExportBytes(kSeedKey);
  EXPECT_EQ(ours, wineExport);

  // Our file seeds Wine to the same state: delete the key there, load ours, export again.
  wine.Write("delete.reg", "REGEDIT4\r\n\r\n[-" + std::string(kSeedKey) + "]\r\n");
  wine.Write("ours.reg", ours);
  ASSERT_EQ(wine.Regedit("/S " + ShellQuote("C:\\delete.reg")), 0);
  ASSERT_EQ(wine.Regedit("/E " + ShellQuote("C:\\gone.reg") + " " + ShellQuote(kSeedKey)), 0);
  EXPECT_TRUE(wine.Read("gone.reg").empty()) << "the key was not deleted in Wine";
  ASSERT_EQ(wine.Regedit("/S " + ShellQuote("C:\\ours.reg")), 0);
  ASSERT_EQ(wine.Regedit("/E " + ShellQuote("C:\\again.reg") + " " + ShellQuote(kSeedKey)), 0);
  EXPECT_EQ(wine.Read("again.reg"), wineExport);

  // Line wrapping at every starting column.
  wine.Write("wrap.reg", WrapSeed());
  ASSERT_EQ(wine.Regedit("/S " + ShellQuote("C:\\wrap.reg")), 0);
  ASSERT_EQ(wine.Regedit("/E " + ShellQuote("C:\\wrapped.reg") + " " + ShellQuote(kWrapKey)), 0);
  const std::string wrapped = wine.Read("wrapped.reg");
  ASSERT_FALSE(wrapped.empty()) << "regedit /E wrote nothing";
  ASSERT_TRUE(ImportRegBytes(platform::SystemRegistry(), wrapped, &error)) << Describe(error);
  const std::string oursWrapped = ExportBytes(kWrapKey);
  EXPECT_TRUE(oursWrapped == wrapped) << "the exports differ; see regfile-wrap-*.reg in the build folder";
  if (oursWrapped != wrapped) {
    std::ofstream(std::string(ZX_BINARY_DIR) + "/regfile-wrap-wine.reg", std::ios::binary) << wrapped;
    std::ofstream(std::string(ZX_BINARY_DIR) + "/regfile-wrap-ours.reg", std::ios::binary) << oursWrapped;
  }
}

}  // namespace
}  // namespace zx::regfile::test
#endif
