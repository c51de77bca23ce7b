#include "tests/support/edit_machine.h"

#include <filesystem>
#include <fstream>

#include "platform/bstr.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "tests/support/registry_seed.h"
#include "tests/support/sandbox.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zx::test {

void EditMachine::SetUp() {
  FreshMachine();
  // Must come before SystemFolder(), which appends to kernel_; the parent folder is then made
  // before its child.
  kernel_ = ScratchFolder() + "\\Kernel";
  platform::SystemFileSystem().MakeFolder(kernel_);
  platform::SystemFileSystem().MakeFolder(SystemFolder());
  SeedSystemBase("Kernel", SystemFolder(), kernel_ + "\\System",
                 {{"EngRus", "English-Russian", "er", "1A", "General", -1},
                  {"RusEng", "Russian-English", "re", "1B", "General", -1}});
  // Values of the system base's own that every new base takes along.
  SetString(HKEY_LOCAL_MACHINE, kSystemKey, "Version", "6.0");
  SetDword(HKEY_LOCAL_MACHINE, kSystemKey + "\\Directions", "Format", 3);
  SetString(HKEY_LOCAL_MACHINE, kSystemKey + "\\Options", "Spelling", "on");
}

// Registers the base first, then makes its folders from the outermost inwards. The results of
// MakeFolder are not checked, so seeding a second base may find the bases folder already there.
void EditMachine::SeedBaseWithFolder(bool isPublic, const std::string& uuid, const std::string& name) {
  SeedBase(isPublic, uuid, name, FolderOf(uuid), {{"EngRus", "English-Russian", "er", "1A", "Own", 0}});
  platform::FileSystem& files = platform::SystemFileSystem();
  files.MakeFolder(BasesFolder());
  files.MakeFolder(FolderOf(uuid));
  files.MakeFolder(FolderOf(uuid) + "\\er");
  WriteFile(FolderOf(uuid) + "\\er\\gendict.er", "dictionary");
}

// EXPECT records a failure and goes on, so the caller can still receive a null pointer. ASSERT
// would not compile in a function that returns a value.
ComPtr<component::CatalogueObject> EditMachine::NewCatalogue(catalogue::Environment environment) {
  ComPtr<component::CatalogueObject> catalogue = component::CreateCatalogue(environment);
  EXPECT_TRUE(catalogue);
  return catalogue;
}

void EditMachine::EnterEditMode(component::CatalogueObject& catalogue) {
  Bstr user("editor");
  EXPECT_EQ(catalogue.SetEditMode(user.Get(), 1), S_OK);
}

// A failed ASSERT leaves only this function; the calling test goes on with the failure recorded.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::unique_ptr<platform::FileWriter> writer = platform::SystemFileSystem().OpenWrite(path);
  ASSERT_TRUE(writer) << path;
  ASSERT_TRUE(writer->Write(bytes.data(), bytes.size()));
  ASSERT_TRUE(writer->Finish());
}

std::string ReadFile(const std::string& path) {
  std::unique_ptr<platform::FileReader> reader = platform::SystemFileSystem().OpenRead(path);
  if (!reader) return "<unreadable>";
  std::string bytes;
  char buffer[4096];
  std::size_t done = 0;
  while (reader->Read(buffer, sizeof buffer, &done) && done > 0) bytes.append(buffer, done);
  return bytes;
}

bool FileExists(const std::string& path) { return platform::SystemFileSystem().FileExists(path); }

namespace {

void CollectBelow(const std::string& folder, const std::string& inside, std::map<std::string, std::string>& files) {
  platform::FileSystem& fileSystem = platform::SystemFileSystem();
  for (const platform::FolderEntry& entry : fileSystem.ListFolder(folder + "\\*.*")) {
    if (entry.name == "." || entry.name == "..") continue;
    if (entry.isFolder) {
      files[inside + entry.name + "\\"] = "";
      CollectBelow(entry.fullPath, inside + entry.name + "\\", files);
      continue;
    }
    std::string bytes;
    if (std::unique_ptr<platform::FileReader> reader = fileSystem.OpenRead(entry.fullPath)) {
      char buffer[4096];
      std::size_t done = 0;
      while (reader->Read(buffer, sizeof buffer, &done) && done > 0) bytes.append(buffer, done);
    }
    files[inside + entry.name] = bytes;
  }
}

}  // namespace

std::map<std::string, std::string> FilesBelow(const std::string& folder) {
  std::map<std::string, std::string> files;
  CollectBelow(folder, "", files);
  return files;
}
bool FolderExists(const std::string& path) { return platform::SystemFileSystem().FolderExists(path); }

void SetReadOnly(const std::string& path, bool readOnly) {
#if defined(_WIN32)
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL)) << path;
#else
  // On Linux the mode guards the file's contents only: deleting it depends on the folder's
  // permissions, and root can write regardless.
  ASSERT_EQ(chmod(platform::NativePath(path).c_str(), readOnly ? 0444 : 0644), 0) << path;
#endif
}

bool MakeFolderLink(const std::string& link, const std::string& target) {
#if defined(_WIN32)
  // Wine 8 answers success here and makes nothing; only a link that is there
  // counts.
  CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
#else
  symlink(platform::NativePath(target).c_str(), platform::NativePath(link).c_str());
#endif
  // The calls' own results are ignored and the folder is looked up instead, so nothing may stand
  // at the link's path beforehand.
  return FolderExists(link);
}

// A key that cannot be opened gives an empty list, the same as a key without subkeys.
std::vector<std::string> SubkeyNames(HKEY root, const std::string& path) {
  std::vector<std::string> names;
  platform::Registry& registry = platform::SystemRegistry();
  HKEY key = nullptr;
  if (registry.OpenKey(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    char name[300];
    // Reset on each turn, because EnumKey takes the buffer size here and puts the name's length in
    // its place.
    DWORD length = sizeof name;
    if (registry.EnumKey(key, i, name, &length) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  registry.CloseKey(key);
  return names;
}

}  // namespace zx::test
