// Archives from another writer: element names that would leave the
// direction's folder, device names, and a stream that claims more bytes
// than the file holds. Such names are made with the platform's storage
// where it takes them, and by rewriting a made name in place otherwise.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/bstr.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "storage/statuses.h"
#include "tests/support/storage_machine.h"
#include "tests/support/registry_seed.h"
#include "tests/support/sandbox.h"

namespace zx::test {
namespace {

class HostileArchiveTest : public StorageMachine {
 protected:
  void SetUp() override {
    StorageMachine::SetUp();
    SeedLawBase();
  }

  // An archive whose "er" storage holds "gendict.er" and one file stream of
  // the given name.
  std::string ArchiveWithFile(const std::u16string& name, const std::string& bytes = "evil") {
    const std::string path = NewFilePath("hostile");
    bool direct = false;
    {
      ComPtr<IStorage> root = CreateFile(path);
      ComPtr<IStorage> info = MakeStorage(root.Get(), "BaseInfo");
      WriteDescription(info.Get(), InfoBytes("Hostile", kGuidB), {{"er", "x"}});
      ComPtr<IStorage> files = MakeStorage(root.Get(), "Files");
      ComPtr<IStorage> er = MakeStorage(files.Get(), "er");
      PutStream(er.Get(), "gendict.er", "dictionary");
      ComPtr<IStream> stream;
      direct = SUCCEEDED(er->CreateStream(reinterpret_cast<const OLECHAR*>(name.c_str()), 0x1012, 0, 0, stream.Put()));
      if (!direct) {
        // A stand-in of the same length, renamed in the file below.
        stream.Reset();
        // The failed attempt may be due to the name alone, so the same call is made with a
        // harmless name. The temporary string lives until the call has returned.
        EXPECT_EQ(er->CreateStream(reinterpret_cast<const OLECHAR*>(StandIn(name).c_str()), 0x1012, 0, 0, stream.Put()),
                  S_OK);
      }
      // EXPECT_EQ above records a failure without stopping, so the stream can still be empty here.
      if (stream) {
        ULONG written = 0;
        stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
      }
    }
    // Must come after the block: the file is complete only once the storages are released, and
    // patching it earlier could be overwritten.
    if (!direct) PatchName(path, StandIn(name), name);
    return path;
  }
  // The same number of UTF-16 units as the real name, so the patch changes characters only and no
  // length or offset in the file: "a\b" gets three letters.
  static std::u16string StandIn(const std::u16string& name) { return std::u16string(name.size(), u'\x0416'); }

  // Everything below the scratch folder, to see that nothing else appeared.
  std::vector<std::string> ScratchTree() {
    std::vector<std::string> tree;
    Walk(ScratchFolder(), "", tree);
    return tree;
  }
  void Walk(const std::string& folder, const std::string& prefix, std::vector<std::string>& tree) {
    for (const platform::FolderEntry& entry : platform::SystemFileSystem().ListFolder(folder + "\\*.*")) {
      // Without this the walk would enter the folder itself and its parent again and never end.
      if (entry.name == "." || entry.name == "..") continue;
      // Entries ending in ".cfb" are left out, and a folder so named would not be entered.
      if (entry.name.size() > 4 && entry.name.substr(entry.name.size() - 4) == ".cfb") continue;
      tree.push_back(prefix + entry.name);
      // The listing uses the full path to descend but records a path relative to the scratch
      // folder, so two trees can be compared as plain lists.
      if (entry.isFolder) Walk(entry.fullPath, prefix + entry.name + "/", tree);
    }
  }
};

TEST_F(HostileArchiveTest, NamesThatAreNoPlainFileNamesAreRefusedBeforeAnythingIsMade) {
  // The names cover relative steps, separators, drive colons, control characters, wildcards, and
  // device names in any case, with an extension or a trailing space. "con.txt" still means the
  // console to Windows, and a trailing dot as in "trail." is dropped, so the file made would not
  // have the name asked for.
  const std::u16string names[] = {
      u".",        u"..",       u"a\\b",      u"..\\..\\..\\evil.txt", u"a/b",  u"/etc",
      u"c:d",      u"C:",       u"t\tx",      u"\x7F",                 u"nl\n", u"CON",
      u"con.txt",  u"NUL",      u"Com1",      u"LPT9.log",             u"aux ", u"trail.",
      u"x*y",      u"q?",       u"a|b",       u"<in>",
  };
  for (const std::u16string& name : names) {
    const std::string what = platform::FromUtf16(name);
    const std::string path = ArchiveWithFile(name);
    // Taken after the archive is written and before the first load, so a difference can only come
    // from loading.
    const std::vector<std::string> before = ScratchTree();
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    EnterEditMode(*catalogue);
    Bstr text(path);
    EXPECT_EQ(catalogue->LoadArchive(text.Get(), 1, nullptr), storage::kFileNameRefused) << what;
    ComPtr<IStorage> root = OpenFile(path);
    ASSERT_TRUE(root);
    // The same archive goes through the second entry point, on the same catalogue: a refused
    // LoadArchive must leave it usable, and both ways must apply the same name check.
    EXPECT_EQ(catalogue->LoadBaseFromStorage(root.Get(), nullptr), storage::kFileNameRefused) << what;
    EXPECT_EQ(catalogue->State().bases.size(), 2u) << what;
    EXPECT_EQ(ScratchTree(), before) << what;
    EXPECT_EQ(SubkeyNames(HKEY_LOCAL_MACHINE, kBasesKey), std::vector<std::string>{kGuidA}) << what;
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kBasesKey)) << what;
  }
}

TEST_F(HostileArchiveTest, PlainNamesWithDotsAndDeviceLookalikesLoad) {
  // Each is close to a refused name: "CONFIG" only begins like a device, "COM10" has one digit too
  // many, "...x" does not end in a dot, and a leading space is kept, unlike a trailing one.
  const std::u16string names[] = {u"...x", u"CONFIG", u"nul2.txt", u"COM10", u"a.b.c", u" lead", u"Ümlaut"};
  for (const std::u16string& name : names) {
    std::string narrow;
    if (!platform::FromUtf16Exact(name, &narrow)) continue;  // not in this code page
    const std::string path = ArchiveWithFile(name, "plain");
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    EnterEditMode(*catalogue);
    Bstr text(path);
    ASSERT_EQ(catalogue->LoadArchive(text.Get(), 1, nullptr), S_OK) << narrow;
    // Bases from earlier rounds stay registered, as nothing is set up anew in this loop, so the
    // new base is found as the last one and not at a fixed index.
    const catalogue::BaseRecord& base = catalogue->State().bases[catalogue->State().bases.size() - 1];
    EXPECT_EQ(FolderFiles(base.basePath + "\\er"),
              (std::map<std::string, std::string>{{"gendict.er", "dictionary"}, {narrow, "plain"}}))
        << narrow;
  }
}

TEST_F(HostileArchiveTest, NameOutsideTheCodePageIsRefusedNotReplaced) {
  // A lone surrogate: no code page holds it; replaced by "?", two such names
  // would become one file.
  const std::string path = ArchiveWithFile(std::u16string{u'a', static_cast<char16_t>(0xDC01)});
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  Bstr text(path);
  // A different status from the one for forbidden names: the name fails at conversion.
  EXPECT_EQ(catalogue->LoadArchive(text.Get(), 1, nullptr), storage::kNotInCodePage);
  EXPECT_EQ(BaseFolders(), std::vector<std::string>{kGuidA});
}

TEST_F(HostileArchiveTest, StreamClaimingMoreBytesThanTheFileHoldsFailsTheLoad) {
  const std::u16string name = u"claims.dat";
  const std::string path = ArchiveWithFile(name, std::string(5000, 'c'));
  {
    // The stream's size in its directory entry (120 bytes after the name)
    // becomes almost 2 GB.
    const std::string native = platform::NativePath(path);
    std::string image;
    {
      std::ifstream in(native, std::ios::binary);
      image.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string needle;
    // Names are stored as UTF-16 with the low byte first, so each unit becomes its byte and a
    // zero. This holds only for characters below 256, which suits "claims.dat": 20 bytes to search
    // for.
    for (char16_t unit : name) needle += {static_cast<char>(unit), '\0'};
    const std::size_t at = image.find(needle);
    ASSERT_NE(at, std::string::npos);
    // Low byte first, this reads 0x7FFFFF00, or 2147483392 bytes, against the 5000 really written.
    const unsigned char size[8] = {0x00, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0};
    // Eight bytes replace eight, so the file keeps its length and every other offset stays valid.
    image.replace(at + 120, 8, reinterpret_cast<const char*>(size), 8);
    std::ofstream out(native, std::ios::binary | std::ios::trunc);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
  }
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  Bstr text(path);
  const HRESULT status = catalogue->LoadArchive(text.Get(), 1, nullptr);
  // Any failure will do, as the exact code is not part of the rule; what counts is that no base
  // joins the two already there.
  EXPECT_TRUE(FAILED(status)) << std::hex << status;
  EXPECT_EQ(catalogue->State().bases.size(), 2u);
}

}  // namespace
}  // namespace zx::test
