/*
 * Builds compound files and a sample base for the storage tests, and reads storages and folders
 * back into plain strings and maps that a test can compare. The helpers call the structured
 * storage interfaces directly and hold the results in ComPtr, which releases them at the end of
 * the scope. Children lists one level of a storage, and SortedNames and Dump are built on it.
 * PatchName works on the closed file's raw bytes instead. Failures are recorded as test failures
 * unless the caller passes a status pointer to receive them.
 */
#include "tests/support/storage_machine.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/files.h"
#include "platform/strings.h"
#include "tests/support/registry_seed.h"
#include "tests/support/sandbox.h"

namespace zx::test {
namespace {

// The pointer lives as long as the string. In Ole(Wide(name)) the temporary lasts until the full
// call expression ends, so it must not be kept beyond that.
const OLECHAR* Ole(const std::u16string& text) { return reinterpret_cast<const OLECHAR*>(text.c_str()); }

}  // namespace

std::u16string Wide(const std::string& narrow) { return platform::ToUtf16(narrow); }

std::string StorageMachine::NewFilePath(const std::string& stem) {
  // The counter runs on through all tests of the program, so a name does not come back after the
  // scratch folder is emptied.
  static int counter = 0;
  return ScratchFolder() + "\\" + stem + "-" + std::to_string(++counter) + ".cfb";
}

// On failure the returned pointer is null and the test goes on, so a caller that can't rely on
// success must check it.
ComPtr<IStorage> StorageMachine::CreateFile(const std::string& path) {
  ComPtr<IStorage> root;
  EXPECT_EQ(StgCreateDocfile(Ole(Wide(path)), 0x1012, 0, root.Put()), S_OK) << path;
  return root;
}

ComPtr<IStorage> StorageMachine::OpenFile(const std::string& path, DWORD mode) {
  ComPtr<IStorage> root;
  EXPECT_EQ(StgOpenStorage(Ole(Wide(path)), nullptr, mode, nullptr, 0, root.Put()), S_OK) << path;
  return root;
}

std::vector<std::string> StorageMachine::BaseFolders() {
  std::vector<std::string> names;
  for (const platform::FolderEntry& entry : platform::SystemFileSystem().ListFolder(BasesFolder() + "\\*.*"))
    // Files beside them, such as the users lists, are no base folders.
    if (entry.isFolder && entry.name != "." && entry.name != "..") names.push_back(entry.name);
  // Sorted, so that comparisons don't depend on the order in which the file system lists the
  // folders.
  std::sort(names.begin(), names.end());
  return names;
}

// Registers the base first and then makes its folders from the top down, each parent before its
// children. The files of LawFiles() go into "er", while "re" stays empty. The file in "sub" is
// there to show whether a save reaches into subfolders.
void StorageMachine::SeedLawBase() {
  SeedBase(true, kGuidA, "Law", LawFolder(),
           {{"EngRus", "English-Russian", "er", "1A", "Legal", 0}, {"RusEng", "Russian-English", "re", "1B", "", 0}});
  platform::FileSystem& files = platform::SystemFileSystem();
  files.MakeFolder(BasesFolder());
  files.MakeFolder(LawFolder());
  files.MakeFolder(LawFolder() + "\\er");
  files.MakeFolder(LawFolder() + "\\re");
  for (const SeededFile& file : LawFiles()) WriteFile(LawFolder() + "\\er\\" + file.name, file.bytes);
  files.MakeFolder(LawFolder() + "\\er\\sub");
  WriteFile(LawFolder() + "\\er\\sub\\inner.txt", "never saved");
}

// The sizes sit around 4096 bytes, the limit below which a compound file keeps a stream in its
// mini stream: 4095 falls under it, 4096 just reaches it and 5000 also leaves a partly filled last
// sector. The single-byte and empty files cover the other end. Tests compare a save with the saved
// flags, so a new entry needs the right one.
std::vector<SeededFile> LawFiles() {
  return {
      {"gendict.er", Pattern(5000, 1), true},  // the prefix as extension, "gendict" in the title
      {"flex.er", Pattern(4096, 2), true},
      {"MyGenDict.ER", "g", true},
      {"a.er", "x", false},
      {"a.bak", "x", false},
      {"b.AL2", "x", false},
      {"c.id~", "x", false},
      {"a.e", "x", false},   // one letter, the prefix's first
      {"a.r", Pattern(4095, 3), true},
      {"a.txt", Pattern(1, 4), true},
      {"a", "", true},       // no extension: the extension is the whole name
      {"empty.dat", "", true},
  };
}

ComPtr<IStorage> MakeStorage(IStorage* parent, const std::string& name) {
  ComPtr<IStorage> child;
  EXPECT_EQ(parent->CreateStorage(Ole(Wide(name)), 0x1012, 0, 0, child.Put()), S_OK) << name;
  return child;
}

// With a status pointer a failure is the caller's to judge and no test failure is recorded, which
// suits tests that expect the storage to be missing.
ComPtr<IStorage> GetStorage(IStorage* parent, const std::string& name, HRESULT* status) {
  ComPtr<IStorage> child;
  const HRESULT hr = parent->OpenStorage(Ole(Wide(name)), nullptr, 0x10, nullptr, 0, child.Put());
  if (status) {
    *status = hr;
  } else {
    EXPECT_EQ(hr, S_OK) << name;
  }
  return child;
}

// Empty bytes still create the stream, with length zero. A failed ASSERT ends this function but
// not the test that called it.
void PutStream(IStorage* parent, const std::string& name, const std::string& bytes) {
  ComPtr<IStream> stream;
  ASSERT_EQ(parent->CreateStream(Ole(Wide(name)), 0x1012, 0, 0, stream.Put()), S_OK) << name;
  ULONG written = 0;
  ASSERT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK) << name;
  ASSERT_EQ(written, bytes.size()) << name;
}

std::string StreamBytes(IStorage* parent, const std::string& name, HRESULT* status) {
  ComPtr<IStream> stream;
  const HRESULT hr = parent->OpenStream(Ole(Wide(name)), nullptr, 0x10, 0, stream.Put());
  if (status) *status = hr;
  if (FAILED(hr)) {
    if (!status) ADD_FAILURE() << "no stream " << name << ": " << std::hex << hr;
    return {};
  }
  std::string bytes;
  char buffer[4096];
  for (;;) {
    ULONG read = 0;
    // The end is recognised by a count of zero, not by the status, since a short read may still
    // succeed: 5000 bytes arrive as 4096, 904 and then 0.
    if (FAILED(stream->Read(buffer, sizeof buffer, &read)) || read == 0) break;
    bytes.append(buffer, read);
  }
  return bytes;
}

std::vector<Child> Children(IStorage* storage) {
  std::vector<Child> children;
  ComPtr<IEnumSTATSTG> elements;
  if (FAILED(storage->EnumElements(0, nullptr, 0, elements.Put()))) {
    ADD_FAILURE() << "EnumElements failed";
    return children;
  }
  STATSTG stat{};
  ULONG fetched = 0;
  // Next gives S_OK while it delivers the one element asked for and S_FALSE at the end.
  while (elements->Next(1, &stat, &fetched) == S_OK) {
    children.push_back({platform::FromUtf16(reinterpret_cast<const char16_t*>(stat.pwcsName)), stat.type});
    // The enumerator allocates the name for the caller, who must free it; the text has been copied
    // into children by then.
    CoTaskMemFree(stat.pwcsName);
  }
  return children;
}

std::vector<std::string> SortedNames(IStorage* storage) {
  std::vector<std::string> names;
  for (const Child& child : Children(storage)) names.push_back(child.name);
  std::sort(names.begin(), names.end());
  return names;
}

// Calls itself for each inner storage and puts the storage's name before the paths found there. A
// storage "Files" holding an empty storage "re" gives "Files/" and "Files/re/"; the slash keeps an
// empty storage apart from an empty stream.
std::map<std::string, std::string> Dump(IStorage* storage) {
  std::map<std::string, std::string> elements;
  for (const Child& child : Children(storage)) {
    if (child.type == STGTY_STORAGE) {
      elements[child.name + "/"] = "";
      ComPtr<IStorage> inner = GetStorage(storage, child.name);
      // GetStorage has already recorded the failure, so the rest can still be dumped.
      if (!inner) continue;
      for (const auto& [path, bytes] : Dump(inner.Get())) elements[child.name + "/" + path] = bytes;
    } else {
      elements[child.name] = StreamBytes(storage, child.name);
    }
  }
  return elements;
}

// Looks at one level only: a subfolder appears by name, without its contents. A file that can't be
// opened is listed with no bytes.
std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  platform::FileSystem& system = platform::SystemFileSystem();
  for (const platform::FolderEntry& entry : system.ListFolder(folder + "\\*.*")) {
    if (entry.name == "." || entry.name == "..") continue;
    if (entry.isFolder) {
      files[entry.name + "/"] = "";
      continue;
    }
    std::unique_ptr<platform::FileReader> reader = system.OpenRead(entry.fullPath);
    std::string bytes;
    char buffer[4096];
    std::size_t done = 0;
    while (reader && reader->Read(buffer, sizeof buffer, &done) && done > 0) bytes.append(buffer, done);
    files[entry.name] = bytes;
  }
  return files;
}

// A linear congruential generator in wrapping 32-bit arithmetic, so the same size and seed give
// the same bytes on any platform. Each byte comes from bits 16 to 23, as the lowest bits of such a
// generator repeat quickly. With seed 0 the state goes from 1 to 1103527590, and the first byte is
// 0xC6.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  return bytes;
}

void PatchName(const std::string& windowsPath, const std::u16string& from, const std::u16string& to) {
  // Equal lengths keep every other byte of the file in its place and the name length stored in the
  // directory entry correct.
  ASSERT_EQ(from.size(), to.size());
  const std::string native = platform::NativePath(windowsPath);
  std::string image;
  {
    std::ifstream in(native, std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), {});
  }
  const auto bytesOf = [](const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) {
      // Low byte first: U+0416 becomes 16 04.
      bytes.push_back(static_cast<char>(unit & 0xFF));
      bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
  };
  // Directory entries hold the name in UTF-16LE with a terminating zero.
  const std::string needle = bytesOf(from) + std::string(2, '\0');
  // The zero at the end keeps "Info" from matching the start of "Info2". A longer name that ends
  // in "Info" would still match, and so would stream contents, which is why a second match is
  // refused below.
  const std::size_t at = image.find(needle);
  ASSERT_NE(at, std::string::npos) << "no element named so in " << windowsPath;
  ASSERT_EQ(image.find(needle, at + 1), std::string::npos) << "the name is there twice";
  // The last two bytes of the needle are the terminating zero and stay as they are: for "Info" 8
  // of its 10 bytes are replaced.
  image.replace(at, needle.size() - 2, bytesOf(to));
  std::ofstream out(native, std::ios::binary | std::ios::trunc);
  out.write(image.data(), static_cast<std::streamsize>(image.size()));
}

void WriteDescription(IStorage* storage, const std::string& info,
                      const std::vector<std::pair<std::string, std::string>>& streams) {
  PutStream(storage, "Info", info);
  for (const auto& [name, bytes] : streams) PutStream(storage, name, bytes);
}

std::string InfoBytes(const std::string& name, const std::string& uuid) {
  // The zero byte is added as a string of length one, because appending a literal stops at its
  // terminator. It counts in the size: "Law" with kGuidA gives 54 bytes.
  return "NAME=" + name + "\nUUID=" + uuid + "\n" + std::string(1, '\0');
}

}  // namespace zx::test
