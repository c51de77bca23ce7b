// The administration tool's cfb commands, run as a person or a script runs
// them. POSIX only: the tool is started through the shell.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/compound/storage_api.h"
#include "tests/support/sandbox.h"

namespace zx::test::compound {
namespace {

namespace fs = std::filesystem;

// Starts the administration tool as a process of its own and checks its exit status, its text and
// the files it leaves, above all when listing, packing and unpacking compound files. Tool passes
// its arguments to Shell, which gathers both output streams in one log; the next run overwrites
// that log, so a test must ask for the text in the same call. MakeTree builds folders with known
// bytes, and Holds unpacks an archive to compare it with them. The test that kills a pack uses
// fork and execl instead, because it needs the process id.
int Shell(const std::string& command, std::string* output = nullptr) {
  const std::string log = ScratchFolderNative() + "/tool.log";
  // The order of the redirections matters: 2>&1 joins the errors to the log only once standard
  // output goes there. The shell splits the line, so paths must hold no spaces or shell
  // characters.
  const int status = std::system((command + " > " + log + " 2>&1").c_str());
  if (output) {
    const auto bytes = ReadFileBytes(log);
    output->assign(bytes.begin(), bytes.end());
  }
  // A command line that did not exit by itself gives -1. Tests that expect exactly 1 thus accept a
  // refusal but not a crash.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Tool(const std::string& arguments, std::string* output = nullptr) { return Shell(kTool + " " + arguments, output); }

std::string NativeOf(const std::string& windowsPath) { return Native(windowsPath); }

TEST(CfbTool, LsListsTheTreeInEnumerationOrderAlsoAsJson) {
  const std::string path = NewPath("ls");
  {
    // Both handles must be gone before the tool runs, since another process cannot open a file
    // that is held here.
    ComPtr<IStorage> root, files;
    ASSERT_EQ(Engine().create(path, kCreate, root.Put()), S_OK);
    ASSERT_EQ(root->CreateStorage(O(u"Files"), kCreate, 0, 0, files.Put()), S_OK);
    ASSERT_EQ(WriteStream(files.Get(), u"gendict.er", Pattern(5000, 1)), S_OK);
    ASSERT_EQ(WriteStream(root.Get(), u"Info", Pattern(12, 2)), S_OK);
  }
  std::string text;
  ASSERT_EQ(Tool("cfb ls " + NativeOf(path), &text), 0) << text;
  // Compound files order names by length first, so "Info" with 4 letters comes before "Files" with
  // 5, although it was made later. A storage is followed at once by what it holds.
  EXPECT_EQ(text, "/Info\tstream\t12\n/Files\tstorage\t0\n/Files/gendict.er\tstream\t5000\n");
  ASSERT_EQ(Tool("cfb ls --json " + NativeOf(path), &text), 0) << text;
  EXPECT_EQ(text,
            "[{\"path\":\"/Info\",\"type\":\"stream\",\"size\":12},{\"path\":\"/Files\",\"type\":\"storage\",\"size\":0},"
            "{\"path\":\"/Files/gendict.er\",\"type\":\"stream\",\"size\":5000}]\n");
  EXPECT_EQ(Tool("cfb ls " + ScratchFolderNative() + "/missing.cfb", &text), 1);
}

TEST(CfbTool, PackAndUnpackRoundTrip) {
  const fs::path tree = fs::path(ScratchFolderNative()) / "pack-tree";
  fs::create_directories(tree / "a" / "b");
  // A folder without files must come back too, so pack has to store the folder itself and not just
  // the paths of files.
  fs::create_directories(tree / "empty");
  // 70000 bytes lie above the format's cutoff of 4096 and the 10 bytes of "top" below it, so both
  // ways of storing a stream are used.
  WriteFileBytes((tree / "a" / "b" / "deep").string(), Pattern(70000, 1));
  WriteFileBytes((tree / "top").string(), Pattern(10, 2));
  const std::string file = ScratchFolderNative() + "/packed.cfb";
  ASSERT_EQ(Tool("cfb pack " + tree.string() + " " + file), 0);
  const fs::path back = fs::path(ScratchFolderNative()) / "unpacked";
  ASSERT_EQ(Tool("cfb unpack " + file + " " + back.string()), 0);
  // Comparing inside EXPECT_TRUE keeps a failure from printing the 70000 bytes.
  EXPECT_TRUE(ReadFileBytes((back / "a" / "b" / "deep").string()) == Pattern(70000, 1));
  EXPECT_TRUE(ReadFileBytes((back / "top").string()) == Pattern(10, 2));
  EXPECT_TRUE(fs::is_directory(back / "empty"));
  // Into a folder that already holds something: refused.
  EXPECT_EQ(Tool("cfb unpack " + file + " " + back.string()), 1);
}

// Element names that would leave the folder or name a device are refused,
// and nothing at all is written.
TEST(CfbTool, UnpackRefusesNamesUnsafeAsFileNames) {
  // Lone surrogates are no text at all and become no file name.
  for (const char16_t* unsafe : {u"..", u".", u"CON", u"nul.txt", u"a*b", u"tail.", u"x\x01y", u"a\xD800" u"b", u"\xDC00",
                                 u"z\xDBFF"}) {
    // The names fail for different reasons: "nul.txt" is a device in spite of its extension,
    // "tail." ends in a dot, and others hold a wildcard, a control character or half of a
    // surrogate pair.
    const std::string path = NewPath("unsafe");
    {
      ComPtr<IStorage> root, storage;
      ASSERT_EQ(Engine().create(path, kCreate, root.Put()), S_OK);
      // A harmless stream beside the bad name. It must not be written either, which shows that all
      // names are checked before the first file is made.
      ASSERT_EQ(WriteStream(root.Get(), u"fine", Pattern(10, 1)), S_OK);
      ASSERT_EQ(root->CreateStorage(O(unsafe), kCreate, 0, 0, storage.Put()), S_OK);
      ASSERT_EQ(WriteStream(storage.Get(), u"escape", Pattern(10, 2)), S_OK);
    }
    // One level deeper than needed, so that a storage named ".." would put its stream at
    // "unsafe-out/escape", still in the scratch folder, where the last check looks for it.
    const fs::path target = fs::path(ScratchFolderNative()) / "unsafe-out" / "inside";
    std::string text;
    EXPECT_EQ(Tool("cfb unpack " + NativeOf(path) + " " + target.string(), &text), 1) << text;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(target.parent_path() / "escape"));
  }
}

// A named pipe is no compound file: refused at once, not waited on.
TEST(CfbTool, APipeIsRefusedWithoutWaiting) {
  const std::string pipe = ScratchFolderNative() + "/pipe.cfb";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string text;
  // Opening a pipe for reading normally waits for a writer. If the tool did so, timeout would end
  // it after 20 seconds with status 124, and the test would fail instead of hanging.
  EXPECT_EQ(Shell("timeout 20 " + kTool + " cfb ls " + pipe, &text), 1) << text;
  EXPECT_EQ(Shell("timeout 20 " + kTool + " cfb unpack " + pipe + " " + ScratchFolderNative() + "/from-pipe", &text), 1)
      << text;
  EXPECT_EQ(Shell("timeout 20 " + kTool + " reg import " + pipe, &text), 1) << text;
}

// A folder tree of files with known bytes, and what unpacking it must give.
struct Tree {
  fs::path folder;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;  // relative path, bytes
};

Tree MakeTree(const std::string& name, int files, std::size_t size) {
  Tree tree{fs::path(ScratchFolderNative()) / name, {}};
  for (int i = 0; i < files; ++i) {
    // Spreads the files over at most four folders: file 5 becomes "f1/s5".
    const std::string relative = "f" + std::to_string(i % 4) + "/s" + std::to_string(i);
    fs::create_directories((tree.folder / relative).parent_path());
    // Length and pattern both depend on i, so files that changed places would be noticed. With a
    // size of 100, file 2 has 102 bytes.
    tree.files.push_back({relative, Pattern(size + static_cast<std::size_t>(i), static_cast<std::uint32_t>(i))});
    WriteFileBytes((tree.folder / relative).string(), tree.files.back().second);
  }
  return tree;
}

// The archive holds exactly the tree.
::testing::AssertionResult Holds(const std::string& archive, const Tree& tree) {
  // Each call needs a new folder, because unpack refuses one that already holds something.
  static int count = 0;
  const fs::path back = fs::path(ScratchFolderNative()) / ("check" + std::to_string(count++));
  std::string text;
  if (Tool("cfb unpack " + archive + " " + back.string(), &text) != 0)
    return ::testing::AssertionFailure() << "does not unpack: " << text;
  // The count finds files that do not belong, and the comparison after it finds missing or changed
  // ones. Folders are not counted, so an extra empty one would pass.
  std::size_t found = 0;
  for (const auto& entry : fs::recursive_directory_iterator(back))
    if (entry.is_regular_file()) ++found;
  if (found != tree.files.size()) return ::testing::AssertionFailure() << found << " files unpacked";
  for (const auto& [relative, bytes] : tree.files)
    if (ReadFileBytes((back / relative).string()) != bytes) return ::testing::AssertionFailure() << relative << " differs";
  return ::testing::AssertionSuccess();
}

// Whatever cannot be packed as it is gets refused by name before anything is
// written: the archive already there stays as it was, and no partial file is
// left beside it.
TEST(CfbTool, PackRefusesWhatItCannotPackAndLeavesThePreviousFile) {
  struct Case {
    const char* what;
    // Puts one entry that cannot be packed into a tree that is otherwise fine.
    std::function<void(const fs::path& folder)> add;
    // A piece of text that the tool's output must contain, so that a refusal for another reason
    // does not pass.
    const char* message;
  };
  const Case cases[] = {
      {"a symbolic link loop", [](const fs::path& f) { fs::create_directory_symlink(".", f / "loop"); }, "loop"},
      {"a link to a file outside",
       [](const fs::path& f) {
         // The link's target really exists, so the refusal is for being a link and not for leading
         // nowhere.
         WriteFileBytes(ScratchFolderNative() + "/outside", Pattern(5, 9));
         fs::create_symlink(ScratchFolderNative() + "/outside", f / "f1" / "link");
       },
       "link"},
      {"a name that is not UTF-8", [](const fs::path& f) { WriteFileBytes((f / "bad\xff\xfe").string(), {1}); },
       "not UTF-8"},
      {"a name over 31 characters",
       [](const fs::path& f) { WriteFileBytes((f / "f2" / std::string(32, 'n')).string(), {1}); }, "31"},
      {"a name the format cannot hold", [](const fs::path& f) { WriteFileBytes((f / "a:b").string(), {1}); },
       "a:b"},
      {"a named pipe", [](const fs::path& f) { ASSERT_EQ(mkfifo((f / "pipe").c_str(), 0600), 0); }, "pipe"},
  };
  const Tree previous = MakeTree("previous-tree", 3, 100);
  int n = 0;
  for (const Case& c : cases) {
    const fs::path out = fs::path(ScratchFolderNative()) / ("out" + std::to_string(n));
    // A folder for this case alone: it may hold just the archive, so any second entry is a
    // leftover of the refused pack.
    fs::create_directory(out);
    const std::string archive = (out / "previous.cfb").string();
    ASSERT_EQ(Tool("cfb pack " + previous.folder.string() + " " + archive), 0);
    const std::vector<std::uint8_t> before = ReadFileBytes(archive);
    // Twelve files fill the folders f0 to f3, and some cases put their entry into f1 or f2. The
    // number moves on only here, after the output folder has used it.
    const Tree tree = MakeTree("refused" + std::to_string(n++), 12, 3000);
    c.add(tree.folder);
    std::string text;
    EXPECT_EQ(Tool("cfb pack " + tree.folder.string() + " " + archive, &text), 1) << c.what << ": " << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
    EXPECT_TRUE(ReadFileBytes(archive) == before) << c.what << ": the previous archive was changed";
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1)
        << c.what << ": a partial file is left";
  }
}

// A pack killed at any moment leaves the previous archive or the complete
// new one under the target's name.
TEST(CfbTool, AKilledPackLeavesThePreviousFileOrTheWholeNewOne) {
  const Tree previous = MakeTree("old-tree", 3, 100);
  // About 8 million bytes in 400 files give the pack enough work for the short delays to fall
  // within it.
  const Tree tree = MakeTree("new-tree", 400, 20000);
  const std::string archive = ScratchFolderNative() + "/killed.cfb";
  int replaced = 0;
  using std::chrono::milliseconds;
  // The last delay of 30 seconds is there to let the pack end by itself, so that the new archive
  // is seen at least once.
  for (const milliseconds delay : {milliseconds(5), milliseconds(20), milliseconds(40), milliseconds(60),
                                   milliseconds(90), milliseconds(130), milliseconds(200), milliseconds(30000)}) {
    std::string text;
    // Puts the old archive back each time, as an earlier round may have replaced it.
    ASSERT_EQ(Tool("cfb pack " + previous.folder.string() + " " + archive, &text), 0) << text;
    const std::vector<std::uint8_t> before = ReadFileBytes(archive);
    const pid_t child = fork();
    if (child == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      // The tool takes the place of the child with no shell between them, so the kill below hits
      // the tool itself.
      execl(kTool.c_str(), "zexedbase", "cfb", "pack", tree.folder.c_str(), archive.c_str(), nullptr);
      // Reached only if execl fails; without it the child would go on running the test as a second
      // copy.
      _exit(127);
    }
    // Killed at the moment chosen unless it has ended by then.
    const auto deadline = std::chrono::steady_clock::now() + delay;
    int status = 0;
    // With WNOHANG, 0 means still running. Any other result ends the loop, so a pack that finished
    // early is not killed.
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(child, SIGKILL);
        // Waits until the killed process is really gone, so that nothing can still change the
        // archive when it is read.
        waitpid(child, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Unchanged bytes are the old archive and need no further check; anything else must be the
    // complete new one.
    if (ReadFileBytes(archive) != before) {
      ++replaced;
      EXPECT_TRUE(Holds(archive, tree)) << "killed after " << delay.count() << " ms";
    }
  }
  // If no round had replaced the archive, Holds would never have run and the test would have shown
  // nothing about the new file.
  EXPECT_GT(replaced, 0);
}

}  // namespace
}  // namespace zx::test::compound

#endif
