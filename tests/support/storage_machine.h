// A machine for the storage and users tests: the edit machine's system base (directions
// "er" 0x1A and "re" 0x1B), and compound files made with the build's own
// structured storage (our engine on Linux, the platform's under Wine).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/com.h"
#include "platform/com_ptr.h"
#include "tests/support/edit_machine.h"

namespace zx::test {

inline const std::string kGuidA = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
inline const std::string kGuidB = "{11111111-2222-3333-4444-555555555555}";

class StorageMachine : public EditMachine {
 protected:
  // A new compound file in the scratch folder (Windows path returned).
  std::string NewFilePath(const std::string& stem);
  ComPtr<IStorage> CreateFile(const std::string& path);
  ComPtr<IStorage> OpenFile(const std::string& path, DWORD mode = 0x10);

  // Base folders in the bases folder (folders only: the users lists lie
  // there too).
  std::vector<std::string> BaseFolders();

  // The public base "Law" (kGuidA) with its folder: direction "er" (0x1A,
  // general dictionary "Legal") holding the files of LawFiles() and a
  // subfolder, direction "re" (0x1B) with an empty folder.
  void SeedLawBase();
  std::string LawFolder() const { return FolderOf(kGuidA); }
};

// The files of the "er" folder of the base "Law", name and bytes, and which
// of them a save takes.
struct SeededFile {
  std::string name;
  std::string bytes;
  bool saved;
};
std::vector<SeededFile> LawFiles();

// Every element below a storage: "BaseInfo/Info" -> its bytes, "Files/re/"
// -> "" for a storage.
std::map<std::string, std::string> Dump(IStorage* storage);
// The files directly in a folder, name -> bytes; subfolders as "name/".
std::map<std::string, std::string> FolderFiles(const std::string& folder);
// Bytes that depend on seed and position.
std::string Pattern(std::size_t size, unsigned seed);

// Replaces an element's name in a compound file by another of the same
// length, in place (the names other writers accept and ours does not make).
void PatchName(const std::string& windowsPath, const std::u16string& from, const std::u16string& to);

std::u16string Wide(const std::string& narrow);
ComPtr<IStorage> MakeStorage(IStorage* parent, const std::string& name);
ComPtr<IStorage> GetStorage(IStorage* parent, const std::string& name, HRESULT* status = nullptr);
void PutStream(IStorage* parent, const std::string& name, const std::string& bytes);
// The stream's bytes; with *status the failing status (then empty).
std::string StreamBytes(IStorage* parent, const std::string& name, HRESULT* status = nullptr);

struct Child {
  std::string name;
  DWORD type;
  bool operator==(const Child& other) const { return name == other.name && type == other.type; }
};
std::vector<Child> Children(IStorage* storage);
// Child names sorted, for comparisons that must not depend on the storage's
// order.
std::vector<std::string> SortedNames(IStorage* storage);

// A base description made by hand: "Info" with the given bytes and one
// stream per (name, bytes) pair.
void WriteDescription(IStorage* storage, const std::string& info,
                      const std::vector<std::pair<std::string, std::string>>& streams);

// "NAME=...\nUUID=...\n" and the zero byte.
std::string InfoBytes(const std::string& name, const std::string& uuid);

}  // namespace zx::test
