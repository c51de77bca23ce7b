// The compound files the component writes itself: files go into and out of
// an archive in large chunks and the archive holds what a copy in small
// pieces puts there; archives and users lists come from the
// component's own engine on both builds, and the build's structured
// storage (the platform's own under Wine) reads them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/bstr.h"
#include "platform/compound_files.h"
#include "platform/files.h"
#include "platform/strings.h"
#include "platform/variant.h"
#include "storage/base_description.h"
#include "storage/copy_buffer.h"
#include "tests/support/format_checker.h"
#include "tests/support/storage_machine.h"
#include "tests/support/registry_seed.h"

namespace zx::test {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kChunk = storage::kMostCopyChunk;

std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::unique_ptr<platform::FileReader> reader = platform::SystemFileSystem().OpenRead(path);
  if (!reader) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(reader->Length()));
  std::size_t at = 0, done = 0;
  while (at < bytes.size() && reader->Read(bytes.data() + at, bytes.size() - at, &done) && done > 0) at += done;
  bytes.resize(at);
  return bytes;
}

class ArchiveEngineTest : public StorageMachine {
 protected:
  // The public base "Sizes" (kGuidA): direction "er" holding one file of
  // each size, direction "re" empty.
  void SeedSizes(const std::vector<std::size_t>& sizes) {
    SeedBase(true, kGuidA, "Sizes", FolderOf(kGuidA),
             {{"EngRus", "English-Russian", "er", "1A", "Legal", 0}, {"RusEng", "Russian-English", "re", "1B", "", 0}});
    platform::FileSystem& files = platform::SystemFileSystem();
    for (const std::string& folder : {BasesFolder(), FolderOf(kGuidA), FolderOf(kGuidA) + "\\er", FolderOf(kGuidA) + "\\re"})
      files.MakeFolder(folder);
    for (std::size_t i = 0; i < sizes.size(); ++i)
      WriteFile(FolderOf(kGuidA) + "\\er\\s" + std::to_string(sizes[i]) + ".dat", Pattern(sizes[i], unsigned(i + 1)));
  }
  std::string Save() {
    const std::string path = NewFilePath("sizes");
    ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
    Variant name = Variant::AdoptBstr(platform::ToBstr("Sizes"));
    Bstr text(path);
    EXPECT_EQ(catalogue->SaveArchive(*name, text.Get(), nullptr), S_OK);
    return path;
  }
};

// The tree the save makes, written by the component's engine with the
// writes of 1 KiB each that a save once made.
void WriteInSmallPieces(const catalogue::BaseRecord& base, const std::string& folder, const std::string& path) {
  ComPtr<IStorage> root;
  ASSERT_EQ(platform::CreateCompoundFile(path, 0x1012, root.Put()), S_OK);
  {
    ComPtr<IStorage> info = MakeStorage(root.Get(), "BaseInfo");
    ASSERT_EQ(storage::WriteBaseInfo(base, info.Get()), S_OK);
  }
  ComPtr<IStorage> files = MakeStorage(root.Get(), "Files");
  ComPtr<IStorage> er = MakeStorage(files.Get(), "er");
  for (const platform::FolderEntry& entry : platform::SystemFileSystem().ListFolder(folder + "\\*.*")) {
    if (entry.isFolder) continue;
    const std::vector<std::uint8_t> bytes = Bytes(entry.fullPath);
    ComPtr<IStream> stream;
    ASSERT_EQ(er->CreateStream(reinterpret_cast<const OLECHAR*>(Wide(entry.name).c_str()), 0x1012, 0, 0, stream.Put()),
              S_OK);
    for (std::size_t at = 0; at < bytes.size(); at += 1024) {
      const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(1024, bytes.size() - at));
      ULONG written = 0;
      ASSERT_EQ(stream->Write(bytes.data() + at, piece, &written), S_OK);
      ASSERT_EQ(written, piece);
    }
  }
  er.Reset();
  MakeStorage(files.Get(), "re");
}

TEST_F(ArchiveEngineTest, FilesAroundTheChunkSizeGiveTheSameArchiveAndComeBackWhole) {
  SeedSizes({0, 1, kChunk - 1, kChunk, kChunk + 1, 3 * kChunk + 7, kMiB + 1});
  const std::string saved = Save();
  catalogue::BaseRecord base;
  NewCatalogue()->State().GetCopy(1, base);
  const std::string reference = NewFilePath("pieces");
  WriteInSmallPieces(base, FolderOf(kGuidA) + "\\er", reference);
  // The same elements with the same bytes: only where the sectors lie may
  // differ (a stream written in one piece goes straight to the regular
  // sectors, where 1 KiB pieces passed through the mini stream first).
  EXPECT_EQ(Dump(OpenFile(saved).Get()), Dump(OpenFile(reference).Get()));
  const compound::FormatReport report = compound::CheckFormat(Bytes(saved));
  EXPECT_TRUE(report.ok()) << report.Text();

  // Loaded again, every file is as it was.
  const std::map<std::string, std::string> original = FolderFiles(FolderOf(kGuidA) + "\\er");
  ASSERT_EQ(original.size(), 7u);
  ComPtr<component::CatalogueObject> catalogue = NewCatalogue();
  EnterEditMode(*catalogue);
  Bstr text(saved);
  ASSERT_EQ(catalogue->LoadArchive(text.Get(), 1, nullptr), S_OK);
  const catalogue::BaseRecord& loaded = catalogue->State().bases[catalogue->State().bases.size() - 1];
  EXPECT_NE(loaded.basePath, FolderOf(kGuidA));
  EXPECT_EQ(FolderFiles(loaded.basePath + "\\er"), original);
}

TEST_F(ArchiveEngineTest, ArchivesAreTheEnginesOwnAndTheBuildsStorageReadsThem) {
  SeedSizes({0, 1, 5000, 70000});
  const std::string saved = Save();
  const compound::FormatReport report = compound::CheckFormat(Bytes(saved));
  EXPECT_TRUE(report.ok()) << report.Text();
  // The build's own structured storage, the platform's under Wine.
  const std::map<std::string, std::string> tree = Dump(OpenFile(saved).Get());
  EXPECT_EQ(tree.at("Files/er/s70000.dat"), Pattern(70000, 4));
  EXPECT_EQ(tree.at("Files/er/s0.dat"), "");
  EXPECT_EQ(tree.count("Files/re/"), 1u);
#if defined(_WIN32)
  // The check tells the engines apart: the same tree made by the platform's
  // own engine breaks the format's rules that ours keeps.
  const std::string platformMade = NewFilePath("platform");
  {
    ComPtr<IStorage> root = CreateFile(platformMade);
    ASSERT_TRUE(root);
    ComPtr<IStorage> files = MakeStorage(root.Get(), "Files");
    ComPtr<IStorage> er = MakeStorage(files.Get(), "er");
    for (const char* name : {"s0.dat", "s1.dat", "s5000.dat", "s70000.dat"}) PutStream(er.Get(), name, "x");
  }
  EXPECT_FALSE(compound::CheckFormat(Bytes(platformMade)).ok());
#endif
}

}  // namespace
}  // namespace zx::test
