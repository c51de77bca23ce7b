// A machine for the tests that lock, create and remove bases: a system base
// with two directions and some values of its own in the scratch folder, and
// helpers for seeded bases with real folders and files.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "component/catalogue_object.h"
#include "platform/com_ptr.h"

namespace zx::test {

inline const std::string kBasesKey = "SOFTWARE\\Corvane\\ZEXT6\\Zext ED\\Bases";
inline const std::string kSystemKey = "Software\\Corvane\\Zerode6DO";

class EditMachine : public ::testing::Test {
 protected:
  void SetUp() override;

  // The system base's folder, its bases folder, and a base folder in it.
  std::string SystemFolder() const { return kernel_ + "\\EDBase"; }
  std::string BasesFolder() const { return kernel_ + "\\Bases"; }
  std::string FolderOf(const std::string& uuid) const { return BasesFolder() + "\\" + uuid; }

  // A public or private base registered with a real folder holding one
  // direction folder and a file.
  void SeedBaseWithFolder(bool isPublic, const std::string& uuid, const std::string& name);

  // A new catalogue object on the given platform (the build's own by default).
  ComPtr<component::CatalogueObject> NewCatalogue(catalogue::Environment environment = catalogue::Environment::System());
  // Edit mode on for a user.
  static void EnterEditMode(component::CatalogueObject& catalogue);

  std::string kernel_;
};

// Files and folders, through the build's own file layer.
void WriteFile(const std::string& path, const std::string& bytes);
// The bytes of a file; "<unreadable>" when it cannot be opened.
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// Everything below a folder by its path inside it: each file ("er\\a.txt")
// with its bytes, each folder ("er\\") with none.
std::map<std::string, std::string> FilesBelow(const std::string& folder);
bool FolderExists(const std::string& path);
// Marks a file read-only (the READONLY attribute; no write permission on Linux)
// or writable again.
void SetReadOnly(const std::string& path, bool readOnly);
// A symbolic link at `link` to the folder `target`; false where none can be
// made here (then the test says so and is skipped).
bool MakeFolderLink(const std::string& link, const std::string& target);

// The names of the subkeys and values of a key.
std::vector<std::string> SubkeyNames(HKEY root, const std::string& path);

}  // namespace zx::test
