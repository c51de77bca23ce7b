// The machine's store read by a user who may not write it, as every user
// reads HKEY_LOCAL_MACHINE on Windows: reads work and see what root writes
// meanwhile, every write is refused with ERROR_ACCESS_DENIED, the files stay
// as they were, and the user's own HKEY_CURRENT_USER stays writable. The
// reader is this test program again, run as nobody; switching to nobody needs
// root, so the tests are skipped for other users.
#if !defined(_WIN32)

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "platform/platform_root.h"
#include "tests/registry/registry_fixture.h"

extern char** environ;

namespace zx::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStoreRootVariable = "ZX_MACHINE_STORE_ROOT";
constexpr const char* kStoreTaskVariable = "ZX_MACHINE_STORE_TASK";
constexpr int kChannel = 3;  // the child's end of the socket to the test
constexpr const char* kEngRusKey = "Software\\Corvane\\Zerode6DO\\Directions\\EngRus";

std::string MachineStorePath() { return platform::Root() + "/registry/HKEY_LOCAL_MACHINE.db"; }

std::string ReadStoreString(HKEY key, const char* name) {
  char text[64] = {};
  DWORD size = sizeof text - 1;
  const LONG status = Reg().QueryValue(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  return status == ERROR_SUCCESS ? std::string(text) : "error " + std::to_string(status);
}

// One line each way over the socket to the other process.
void SendLine(int channel, const std::string& line) {
  const std::string text = line + "\n";
  send(channel, text.data(), text.size(), MSG_NOSIGNAL);
}

std::string ReceiveLine(int channel) {
  std::string line;
  char c = 0;
  while (recv(channel, &c, 1, 0) == 1 && c != '\n') line += c;
  return line;
}

std::map<std::string, std::optional<std::string>> StoreFiles() {
  std::map<std::string, std::optional<std::string>> files;
  for (const char* suffix : {"", "-wal", "-shm"}) files[suffix] = Contents(MachineStorePath() + suffix);
  return files;
}

// Both sides: the child tasks, and the test that starts them.
class MachineStore : public RegistryTest {
 protected:
  void SetUp() override {}

  // The system base as an installation writes it.
  static void WriteMachine() {
    Key system;
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, kSystemKey, &system));
    ASSERT_EQ(ERROR_SUCCESS, SetString(system.get(), "NAME", "Zerode System"));
    ASSERT_EQ(ERROR_SUCCESS, SetDword(system.get(), "Version", 6));
    for (const char* direction : {"EngRus", "RusEng"}) {
      Key key;
      ASSERT_EQ(ERROR_SUCCESS, Create(system.get(), (std::string("Directions\\") + direction).c_str(), &key));
      ASSERT_EQ(ERROR_SUCCESS, SetString(key.get(), "Prefix", direction));
    }
  }

  // What root changes while the reader holds its handles.
  static void ChangeMachine() {
    Key system;
    ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, kSystemKey, &system));
    ASSERT_EQ(ERROR_SUCCESS, SetString(system.get(), "NAME", "Zerode Renamed"));
    Make(system.get(), "Directions\\GerRus");
    Make(HKEY_CLASSES_ROOT, "Zexed.Base");
  }

  static void CheckReads(HKEY* system, HKEY* directions);
  static void CheckRefusals();
  static void CheckOwnUserStore();
  static void CheckStoreNotMade();
};

void MachineStore::CheckReads(HKEY* system, HKEY* directions) {
  ASSERT_EQ(ERROR_SUCCESS, Reg().OpenKey(HKEY_LOCAL_MACHINE, kSystemKey, 0, KEY_READ, system));
  EXPECT_EQ("Zerode System", ReadStoreString(*system, "NAME"));
  EXPECT_EQ(6u, GetDword(*system, "Version"));
  EXPECT_EQ((std::vector<std::string>{"NAME", "Version"}), ValueNames(*system));
  ASSERT_EQ(ERROR_SUCCESS, Reg().OpenKey(HKEY_LOCAL_MACHINE, kDirectionsKey, 0, KEY_READ, directions));
  EXPECT_EQ((std::vector<std::string>{"EngRus", "RusEng"}), SubkeyNames(*directions));
  // MAXIMUM_ALLOWED grants what the user may do: read.
  Key most;
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, kSystemKey, &most, 0x02000000));
  EXPECT_EQ("Zerode System", ReadStoreString(most.get(), "NAME"));
  EXPECT_EQ(ERROR_ACCESS_DENIED, SetDword(most.get(), "Version", 7));
}

void MachineStore::CheckRefusals() {
  struct Opening {
    const char* what;
    const char* path;
    REGSAM sam;
    LONG expected;
  };
  const Opening openings[] = {
      {"all access", kSystemKey, KEY_ALL_ACCESS, ERROR_ACCESS_DENIED},
      {"write", kSystemKey, KEY_WRITE, ERROR_ACCESS_DENIED},
      {"set value alone", kSystemKey, KEY_SET_VALUE, ERROR_ACCESS_DENIED},
      {"delete alone", kSystemKey, DELETE, ERROR_ACCESS_DENIED},
      {"generic write", kSystemKey, 0x40000000, ERROR_ACCESS_DENIED},
      {"missing key, all access", "Software\\Corvane\\Missing", KEY_ALL_ACCESS, ERROR_FILE_NOT_FOUND},
  };
  for (const Opening& opening : openings) {
    HKEY handle = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x1234));
    EXPECT_EQ(opening.expected, Reg().OpenKey(HKEY_LOCAL_MACHINE, opening.path, 0, opening.sam, &handle))
        << opening.what;
    EXPECT_EQ(nullptr, handle) << opening.what;
  }
  const Opening creations[] = {
      {"new key", "Software\\Corvane\\New", KEY_READ, ERROR_ACCESS_DENIED},
      {"new key below a new key", "Software\\New\\Deeper", KEY_ALL_ACCESS, ERROR_ACCESS_DENIED},
      {"existing key, all access", kSystemKey, KEY_ALL_ACCESS, ERROR_ACCESS_DENIED},
      {"existing key, read", kSystemKey, KEY_READ, ERROR_SUCCESS},
  };
  for (const Opening& creation : creations) {
    Key key;
    DWORD disposition = 0;
    EXPECT_EQ(creation.expected, Create(HKEY_LOCAL_MACHINE, creation.path, &key, &disposition, creation.sam))
        << creation.what;
    EXPECT_EQ(creation.expected == ERROR_SUCCESS, key.get() != nullptr) << creation.what;
    if (key.get()) {
      EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition) << creation.what;
    }
  }
  EXPECT_EQ(ERROR_ACCESS_DENIED, SetString(HKEY_LOCAL_MACHINE, "Stray", "value"));
  EXPECT_EQ(ERROR_ACCESS_DENIED, Reg().DeleteValue(HKEY_LOCAL_MACHINE, "Stray"));
  EXPECT_EQ(ERROR_ACCESS_DENIED, Reg().DeleteKey(HKEY_LOCAL_MACHINE, kEngRusKey));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, Reg().DeleteKey(HKEY_LOCAL_MACHINE, "Software\\Corvane\\Missing"));
}

void MachineStore::CheckOwnUserStore() {
  Key user;
  ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_CURRENT_USER, "Software\\ZexedTest", &user));
  ASSERT_EQ(ERROR_SUCCESS, SetString(user.get(), "mine", "written"));
  EXPECT_EQ("written", ReadStoreString(user.get(), "mine"));
  ASSERT_EQ(ERROR_SUCCESS, Reg().DeleteValue(user.get(), "mine"));
}

// HKEY_CLASSES_ROOT, whose store root has not made and the reader may not
// make, reads as an empty key, as on Windows where every hive exists.
void MachineStore::CheckStoreNotMade() {
  Key key;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, Open(HKEY_CLASSES_ROOT, "Zexed.Base", &key, KEY_READ));
  EXPECT_EQ(ERROR_ACCESS_DENIED, Create(HKEY_CLASSES_ROOT, "Zexed.Base", &key, nullptr, KEY_READ));
  EXPECT_EQ(std::vector<std::string>{}, SubkeyNames(HKEY_CLASSES_ROOT));
  EXPECT_EQ(ERROR_ACCESS_DENIED, SetString(HKEY_CLASSES_ROOT, "Stray", "value"));
}

// The child's side; skipped unless started by the tests below.
TEST_F(MachineStore, DISABLED_Task) {
  const char* root = std::getenv(kStoreRootVariable);
  const char* task = std::getenv(kStoreTaskVariable);
  if (!root || !task) GTEST_SKIP() << "only run as a child of the machine store tests";
  platform::SetRoot(root);
  if (std::string(task) == "write") {
    WriteMachine();
    // Ends without closing the store, as a tool does.
    RemoveSandbox();
    std::_Exit(HasFailure() ? 1 : 0);
  }
  HKEY system = nullptr;
  HKEY directions = nullptr;
  CheckReads(&system, &directions);
  CheckRefusals();
  CheckOwnUserStore();
  CheckStoreNotMade();
  // The handles stay open while root writes.
  SendLine(kChannel, "read");
  EXPECT_EQ("written", ReceiveLine(kChannel));
  EXPECT_EQ("Zerode Renamed", ReadStoreString(system, "NAME"));
  EXPECT_EQ((std::vector<std::string>{"EngRus", "GerRus", "RusEng"}), SubkeyNames(directions));
  Key made;
  EXPECT_EQ(ERROR_SUCCESS, Open(HKEY_CLASSES_ROOT, "Zexed.Base", &made, KEY_READ));
  EXPECT_EQ(ERROR_SUCCESS, Reg().CloseKey(system));
  EXPECT_EQ(ERROR_SUCCESS, Reg().CloseKey(directions));
}

// How the writer left the store when the reader comes.
enum class Writer { kStillOpen, kClosed, kClosedAndLogRemoved, kEndedWithoutClosing };

struct ReaderCase {
  const char* name;
  Writer writer;
};

void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

class MachineStoreReadByOthers : public MachineStore, public ::testing::WithParamInterface<ReaderCase> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to read the store as nobody";
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody";
    nobodyUid_ = nobody->pw_uid;
    nobodyGid_ = nobody->pw_gid;
    FreshMachine();
    sandboxRoot_ = platform::Root();
    // A folder that others may enter, unlike the sandbox.
    std::string pattern = (fs::temp_directory_path() / "zx-machine-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    machine_ = pattern;
    ASSERT_EQ(0, chmod(machine_.c_str(), 0755));
    platform::SetRoot(machine_);
  }
  void TearDown() override {
    if (machine_.empty()) return;
    platform::SetRoot(sandboxRoot_);
    std::error_code ignored;
    fs::remove_all(machine_, ignored);
  }

  // This program again, doing one task in the machine's root; as nobody
  // when asked, with the socket as its descriptor 3.
  pid_t Start(const std::string& task, bool asNobody, int channel) const {
    std::vector<std::string> settings = {std::string(kStoreRootVariable) + "=" + machine_,
                                         std::string(kStoreTaskVariable) + "=" + task};
    std::vector<char*> env;
    for (char** entry = environ; *entry; ++entry) env.push_back(*entry);
    for (std::string& setting : settings) env.push_back(setting.data());
    env.push_back(nullptr);
    std::string program = fs::read_symlink("/proc/self/exe").string();
    std::string all = "--gtest_also_run_disabled_tests";
    std::string filter = "--gtest_filter=MachineStore.DISABLED_Task";
    std::string quiet = "--gtest_brief=1";
    char* argv[] = {program.data(), all.data(), filter.data(), quiet.data(), nullptr};
    const uid_t uid = nobodyUid_;
    const gid_t gid = nobodyGid_;
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Only calls that are safe after fork, until the program is replaced.
    if (channel >= 0 && dup2(channel, kChannel) < 0) _exit(126);
    if (asNobody && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(125);
    execve(program.c_str(), argv, env.data());
    _exit(127);
  }

  static int Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The store written by root, left as the case says, with the rights of an
  // installation: the files and folders readable by all, writable by root.
  void InstallMachine(Writer writer) {
    if (writer == Writer::kEndedWithoutClosing) {
      ASSERT_EQ(0, Wait(Start("write", false, -1)));
    } else {
      WriteMachine();
      if (writer != Writer::kStillOpen) platform::SetRoot(machine_);  // closes the store
    }
    const std::string store = MachineStorePath();
    if (writer == Writer::kClosed) {
      // What lets a reader share the store with later writers stays.
      for (const char* suffix : {"-wal", "-shm"}) {
        struct stat file {};
        ASSERT_EQ(0, stat((store + suffix).c_str(), &file)) << suffix;
        EXPECT_EQ(0644u, file.st_mode & 0777) << suffix;
      }
      EXPECT_EQ(0u, fs::file_size(store + "-wal"));
    }
    if (writer == Writer::kClosedAndLogRemoved) {
      // As when only the database file was copied into place.
      ASSERT_TRUE(fs::remove(store + "-wal"));
      ASSERT_TRUE(fs::remove(store + "-shm"));
    }
    ASSERT_EQ(0, chmod(store.c_str(), 0644));
    ASSERT_EQ(0, chmod((machine_ + "/registry").c_str(), 0755));
    // Each user's own store is made in a folder that user may write.
    const std::string users = machine_ + "/registry/HKEY_CURRENT_USER";
    fs::create_directories(users);
    ASSERT_EQ(0, chown(users.c_str(), nobodyUid_, nobodyGid_));
  }

  std::string sandboxRoot_;
  std::string machine_;
  uid_t nobodyUid_ = 0;
  gid_t nobodyGid_ = 0;
};

TEST_P(MachineStoreReadByOthers, ReadsWorkWritesAreRefusedAndRootsWritesAreSeen) {
  ASSERT_NO_FATAL_FAILURE(InstallMachine(GetParam().writer));
  const auto before = StoreFiles();
  ASSERT_TRUE(before.at("").has_value());

  int channel[2];
  ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, channel));
  const pid_t reader = Start("read", true, channel[1]);
  close(channel[1]);
  ASSERT_GT(reader, 0);
  const std::string said = ReceiveLine(channel[0]);
  EXPECT_EQ("read", said);
  EXPECT_TRUE(before == StoreFiles()) << "the reader changed the machine's store";

  if (said == "read") {
    if (GetParam().writer != Writer::kStillOpen) platform::SetRoot(machine_);
    ChangeMachine();
    SendLine(channel[0], "written");
  }
  close(channel[0]);
  EXPECT_EQ(0, Wait(reader)) << "the reader's checks failed (its output is above)";

  // Nothing the reader tried reached the store.
  platform::SetRoot(machine_);
  Key system;
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, kSystemKey, &system, KEY_READ));
  EXPECT_EQ((std::vector<std::string>{"NAME", "Version"}), ValueNames(system.get()));
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, "Software\\Corvane\\New"));
  EXPECT_TRUE(Exists(HKEY_LOCAL_MACHINE, kEngRusKey));
}

INSTANTIATE_TEST_SUITE_P(Writers, MachineStoreReadByOthers,
                         ::testing::Values(ReaderCase{"StillOpen", Writer::kStillOpen}, ReaderCase{"Closed", Writer::kClosed},
                                           ReaderCase{"ClosedAndLogRemoved", Writer::kClosedAndLogRemoved},
                                           ReaderCase{"EndedWithoutClosing", Writer::kEndedWithoutClosing}),
                         [](const ::testing::TestParamInfo<ReaderCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zx::test

#endif  // !_WIN32
