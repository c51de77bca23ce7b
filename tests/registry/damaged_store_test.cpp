// A store file that is not a whole store is reported, never read as an empty
// hive and never written over: ERROR_REGISTRY_CORRUPT for a file that is
// not a database or was cut short, ERROR_REGISTRY_IO_FAILED for one that
// cannot be reached, as the platform answers for a damaged hive; a store
// that cannot be written answers ERROR_ACCESS_DENIED and a full disk
// ERROR_DISK_FULL. The real registry's hives cannot be damaged from a test,
// so these run on Linux only.
#if !defined(_WIN32)

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/platform_root.h"
#include "tests/registry/registry_fixture.h"

namespace zx::test {
namespace {

namespace fs = std::filesystem;


std::string RegistryFolder() { return platform::Root() + "/registry"; }
std::string MachineStoreFile() { return RegistryFolder() + "/HKEY_LOCAL_MACHINE.db"; }

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The same bytes every run, none of them a database's.
std::string Garbage(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 0x2545F491u;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state);
  }
  return bytes;
}

// Closes every store, so that the next call opens the files as they are now.
void ReopenStores() { platform::SetRoot(platform::Root()); }

class DamagedStore : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    Key system;
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, kSystemKey, &system));
    ASSERT_EQ(ERROR_SUCCESS, SetString(system.get(), "NAME", "Zerode System"));
    for (int i = 0; i < 40; ++i) Make(system.get(), "Directions\\Direction" + std::to_string(i));
    system.Close();
    ReopenStores();  // the last connection moves everything into the database file
    const auto whole = Contents(MachineStoreFile());
    ASSERT_TRUE(whole.has_value());
    ASSERT_GT(whole->size(), 4u * 4096);  // several pages, for cuts between them
    whole_ = *whole;
  }

  // Every kind of call on the machine's root answers `expected`; the user's
  // store is not touched by the other's damage.
  void ExpectEveryCall(LONG expected, const std::string& what, bool userStoreReached = true) {
    Key key;
    EXPECT_EQ(expected, Open(HKEY_LOCAL_MACHINE, kSystemKey, &key, KEY_READ)) << what;
    EXPECT_EQ(expected, Open(HKEY_LOCAL_MACHINE, "", &key, KEY_READ)) << what;
    EXPECT_EQ(expected, Create(HKEY_LOCAL_MACHINE, "Software\\New", &key)) << what;
    EXPECT_EQ(expected, SetString(HKEY_LOCAL_MACHINE, "Stray", "value")) << what;
    char name[300];
    DWORD length = sizeof name;
    EXPECT_EQ(expected, Reg().EnumKey(HKEY_LOCAL_MACHINE, 0, name, &length)) << what;
    DWORD size = 0;
    EXPECT_EQ(expected, Reg().QueryValue(HKEY_LOCAL_MACHINE, "Stray", nullptr, nullptr, nullptr, &size)) << what;
    EXPECT_EQ(expected, Reg().DeleteKey(HKEY_LOCAL_MACHINE, kSystemKey)) << what;
    if (userStoreReached) ExpectUserStoreWritable(what);
  }

  static void ExpectUserStoreWritable(const std::string& what) {
    Key user;
    ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_CURRENT_USER, "Software\\ZexedTest", &user)) << what;
    EXPECT_EQ(ERROR_SUCCESS, SetDword(user.get(), "still", 1)) << what;
  }

  std::string whole_;
};

TEST_F(DamagedStore, FileThatIsNotAWholeStoreIsReportedAndLeftAsItIs) {
  const std::size_t page = 4096;
  struct Damage {
    const char* what;
    std::string bytes;
  };
  const Damage damages[] = {
      {"text, not a database", std::string(whole_.size() / 20, '\0').replace(0, 19, "not a registry file")},
      {"garbage of the same size", Garbage(whole_.size())},
      {"cut to nothing", std::string()},
      {"cut inside its header", whole_.substr(0, 50)},
      {"cut to its first page", whole_.substr(0, page)},
      {"cut short by one page", whole_.substr(0, whole_.size() - page)},
      {"every page but the first overwritten", whole_.substr(0, page) + Garbage(whole_.size() - page)},
  };
  for (const Damage& damage : damages) {
    WriteFile(MachineStoreFile(), damage.bytes);
    ReopenStores();
    ExpectEveryCall(ERROR_REGISTRY_CORRUPT, damage.what);
    EXPECT_EQ(damage.bytes, Contents(MachineStoreFile())) << damage.what;
  }

  // Once whole again, the store is read without a restart.
  WriteFile(MachineStoreFile(), whole_);
  Key directions;
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, kDirectionsKey, &directions, KEY_READ));
  EXPECT_EQ(40u, SubkeyNames(directions.get()).size());
}

TEST_F(DamagedStore, StoreThatCannotBeReachedIsAnInputOutputFailure) {
  // The registry folder is a file.
  fs::rename(RegistryFolder(), RegistryFolder() + ".moved");
  WriteFile(RegistryFolder(), "a file");
  ReopenStores();
  ExpectEveryCall(ERROR_REGISTRY_IO_FAILED, "registry folder is a file", false);
  Key user;
  EXPECT_EQ(ERROR_REGISTRY_IO_FAILED, Open(HKEY_CURRENT_USER, "Software", &user, KEY_READ));
  fs::remove(RegistryFolder());
  fs::rename(RegistryFolder() + ".moved", RegistryFolder());

  // The database is a folder.
  fs::remove(MachineStoreFile());
  fs::create_directory(MachineStoreFile());
  ReopenStores();
  ExpectEveryCall(ERROR_REGISTRY_IO_FAILED, "database is a folder");
  EXPECT_TRUE(fs::is_directory(MachineStoreFile()));
}

TEST_F(DamagedStore, UsersFolderThatIsAFileFailsThatRootOnly) {
  const std::string users = RegistryFolder() + "/HKEY_CURRENT_USER";
  ReopenStores();
  fs::remove_all(users);
  WriteFile(users, "a file");
  Key key;
  EXPECT_EQ(ERROR_REGISTRY_IO_FAILED, Open(HKEY_CURRENT_USER, "Software", &key, KEY_READ));
  EXPECT_EQ(ERROR_REGISTRY_IO_FAILED, Create(HKEY_CURRENT_USER, "Software\\New", &key));
  EXPECT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, kSystemKey, &key, KEY_READ));
}

TEST_F(DamagedStore, MissingStoreReadsEmptyAndIsMadeByItsFirstWrite) {
  const std::string classes = RegistryFolder() + "/HKEY_CLASSES_ROOT.db";
  ASSERT_FALSE(fs::exists(classes));
  Key key;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, Open(HKEY_CLASSES_ROOT, "Zexed.Base", &key, KEY_READ));
  EXPECT_EQ(std::vector<std::string>{}, SubkeyNames(HKEY_CLASSES_ROOT));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, Reg().DeleteKey(HKEY_CLASSES_ROOT, "Zexed.Base"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, Reg().DeleteValue(HKEY_CLASSES_ROOT, "Stray"));
  // Reading made nothing.
  EXPECT_FALSE(fs::exists(classes));

  ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_CLASSES_ROOT, "Zexed.Base", &key));
  ASSERT_EQ(ERROR_SUCCESS, SetString(key.get(), "", "made"));
  key.Close();
  EXPECT_TRUE(fs::exists(classes));
  ReopenStores();
  EXPECT_EQ(std::vector<std::string>{"Zexed.Base"}, SubkeyNames(HKEY_CLASSES_ROOT));
  // Only the store's own files are left in the folder.
  for (const auto& entry : fs::directory_iterator(RegistryFolder()))
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".new")) << entry.path();
}

// Sets or clears the immutable attribute; false where the file system or
// the user cannot.
bool SetImmutable(const std::string& path, bool on) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return done;
}

TEST_F(DamagedStore, ImmutableStoreIsReadAndRefusesEveryWrite) {
  if (!SetImmutable(MachineStoreFile(), true)) GTEST_SKIP() << "the immutable attribute cannot be set here";
  struct Cleared {
    ~Cleared() { SetImmutable(MachineStoreFile(), false); }
  } cleared;
  ReopenStores();
  Key directions;
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, kDirectionsKey, &directions, KEY_READ));
  EXPECT_EQ(40u, SubkeyNames(directions.get()).size());
  Key system;
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, kSystemKey, &system, KEY_READ));
  Key key;
  EXPECT_EQ(ERROR_ACCESS_DENIED, Open(HKEY_LOCAL_MACHINE, kSystemKey, &key, KEY_ALL_ACCESS));
  EXPECT_EQ(ERROR_ACCESS_DENIED, Create(HKEY_LOCAL_MACHINE, "Software\\New", &key));
  EXPECT_EQ(ERROR_ACCESS_DENIED, SetString(system.get(), "NAME", "Renamed"));
  EXPECT_EQ(ERROR_ACCESS_DENIED, Reg().DeleteKey(system.get(), "Directions\\Direction1"));
  EXPECT_EQ(whole_, Contents(MachineStoreFile()));
  ExpectUserStoreWritable("immutable machine store");
}

// A small file system of its own mounted on the registry folder; needs root.
class FullDisk : public DamagedStore {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    RegistryTest::SetUp();
    fs::create_directories(RegistryFolder());
    if (mount("zx-full-disk", RegistryFolder().c_str(), "tmpfs", 0, "size=1m") != 0)
      GTEST_SKIP() << "no file system can be mounted here";
    mounted_ = true;
    ReopenStores();
  }
  void TearDown() override {
    if (!mounted_) return;
    platform::SetRoot(platform::Root());  // closes the stores on it
    umount2(RegistryFolder().c_str(), MNT_DETACH);
  }

  // Fills the file system with a file of its own until no byte is left.
  void Fill() {
    const int fd = open((RegistryFolder() + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    while (write(fd, block.data(), 1) > 0) {
    }
    close(fd);
  }
  void Empty() { fs::remove(RegistryFolder() + "/filler"); }

  bool mounted_ = false;
};

TEST_F(FullDisk, WriteThatFindsNoRoomIsRefusedAndLeavesNothingHalfDone) {
  Key system;
  ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, kSystemKey, &system));
  ASSERT_EQ(ERROR_SUCCESS, SetString(system.get(), "NAME", "Zerode System"));
  ASSERT_NO_FATAL_FAILURE(Fill());

  const std::string large(256 * 1024, 'x');
  EXPECT_EQ(ERROR_DISK_FULL, SetString(system.get(), "Large", large));
  DWORD size = 0;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, Reg().QueryValue(system.get(), "Large", nullptr, nullptr, nullptr, &size));
  // A store not made yet cannot be made either, and leaves no file behind.
  Key classes;
  EXPECT_EQ(ERROR_DISK_FULL, Create(HKEY_CLASSES_ROOT, "Zexed.Base", &classes));
  EXPECT_FALSE(fs::exists(RegistryFolder() + "/HKEY_CLASSES_ROOT.db"));
  for (const auto& entry : fs::directory_iterator(RegistryFolder()))
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".new")) << entry.path();

  // What was written before is whole, in this process and the next.
  ReopenStores();
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, kSystemKey, &system));
  char name[64] = {};
  size = sizeof name;
  EXPECT_EQ(ERROR_SUCCESS, Reg().QueryValue(system.get(), "NAME", nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size));
  EXPECT_STREQ("Zerode System", name);

  // With room again, the same writes succeed.
  Empty();
  EXPECT_EQ(ERROR_SUCCESS, SetString(system.get(), "Large", large));
  EXPECT_EQ(ERROR_SUCCESS, Create(HKEY_CLASSES_ROOT, "Zexed.Base", &classes));
}

// A tree deletion that finds no room answers that and takes nothing, in this
// process and the next.
TEST_F(FullDisk, TreeDeleteThatFindsNoRoomTakesNothing) {
  Key system;
  ASSERT_EQ(ERROR_SUCCESS, Create(HKEY_LOCAL_MACHINE, kSystemKey, &system));
  for (int i = 0; i < 40; ++i) {
    Key direction;
    const std::string path = "Directions\\Direction" + std::to_string(i);
    ASSERT_EQ(ERROR_SUCCESS, Create(system.get(), (path + "\\Files").c_str(), &direction));
    ASSERT_EQ(ERROR_SUCCESS, SetString(direction.get(), "Prefix", std::string(200, 'p')));
  }
  system.Close();
  ReopenStores();  // the log folded into the database: the deletion needs new room
  ASSERT_NO_FATAL_FAILURE(Fill());
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, kSystemKey, &system));
  const std::vector<std::string> whole = Tree(system.get());
  ASSERT_EQ(81u, whole.size());
  EXPECT_EQ(ERROR_DISK_FULL, Reg().DeleteTree(system.get(), "Directions"));
  EXPECT_EQ(whole, Tree(system.get()));
  system.Close();
  ReopenStores();
  ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_LOCAL_MACHINE, kSystemKey, &system));
  EXPECT_EQ(whole, Tree(system.get()));

  Empty();
  EXPECT_EQ(ERROR_SUCCESS, Reg().DeleteTree(system.get(), "Directions"));
  EXPECT_EQ(std::vector<std::string>{}, Tree(system.get()));
}

}  // namespace
}  // namespace zx::test

#endif
