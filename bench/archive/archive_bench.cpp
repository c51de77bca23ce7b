// SaveArchive and LoadArchive of a base, one operation per process so that
// each reports its own peak memory. Prints one line:
//   build operation shape files bytes milliseconds peak_kib
//
//   zx_bench_archive seed SHAPE FOLDER      a machine and the base "Bench" (Windows path FOLDER for files)
//   zx_bench_archive save SHAPE ARCHIVE     SaveArchive of "Bench" into ARCHIVE (Windows path)
//   zx_bench_archive load SHAPE ARCHIVE     LoadArchive of ARCHIVE in edit mode
//   zx_bench_archive bare SHAPE PATH        nothing: the peak memory of the process itself
//                                           (under Wine, Wine's own)
//   zx_bench_archive idle SHAPE PATH        the catalogue object made, nothing done with it
//   zx_bench_archive make SHAPE FOLDER      the platform's own floor of a load: the shape's
//                                           folders and files made in FOLDER (a new Windows
//                                           path) by a bare loop of the platform's calls
//                                           (CreateDirectoryW, CreateFileW, WriteFile and
//                                           CloseHandle; mkdir, open, write and close)
//   zx_bench_archive read SHAPE FOLDER      the platform's own floor of a save: each file of
//                                           the base seeded in FOLDER opened, read whole and
//                                           closed by a bare loop of the platform's calls
//                                           (CreateFileW, ReadFile and CloseHandle; open,
//                                           read and close)
// SHAPE is "big" (4 directions of 50 files of 1 MiB), "small2k" or
// "small16k" (one direction of 2,000 or 16,000 files of 1 KiB: one folder).
// On Linux --root DIR comes first and names the platform root.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/peak_memory.h"
#include "component/catalogue_object.h"
#include "platform/bstr.h"
#include "platform/files.h"
#include "platform/platform_root.h"
#include "platform/registry.h"
#include "platform/variant.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Seeds a catalogue with files, or times one save or load of it, and prints a result line. main
// strips an optional root, picks the Shape and branches: seed goes to Seed, which writes registry
// keys and files and returns without timing. save and load need a machine that was seeded before,
// because they find "Bench" through those keys. Both run between two clock readings, and the peak
// memory is read after them, when the line is printed.
const char* kSystemKey = "Software\\Corvane\\Zerode6DO";
const char* kBasesKey = "SOFTWARE\\Corvane\\ZEXT6\\Zext ED\\Bases";
// Serves twice in Seed, as the key name below kBasesKey and as the folder name below Bases, so
// EdBasePath and the registry entry point at the same base.
const char* kBaseUuid = "{B3B3B3B3-0000-4000-8000-000000000001}";
// The index is the direction number d. The same text becomes the Prefix value and the name of the
// folder that holds the direction's files, so the two must stay equal.
const char* kPrefixes[4] = {"enru", "ruen", "deru", "frru"};

struct Shape {
  int directions;
  int filesPerDirection;
  std::size_t fileSize;
};

Shape ShapeOf(const std::string& name) {
  if (name == "big") return {4, 50, 1u << 20};
  if (name == "small2k") return {1, 2000, 1024};
  if (name == "small16k") return {1, 16000, 1024};
  std::fprintf(stderr, "unknown shape %s\n", name.c_str());
  std::exit(2);
}

const char* BuildName() {
#if defined(_WIN32)
  return "windows";
#else
  return "linux";
#endif
}

// Opens or creates the key anew for each value, so calls may come in any order and may repeat a
// path. A key that can't be created ends the process with 1.
void SetString(HKEY root, const std::string& path, const char* name, const std::string& value) {
  zx::platform::Registry& reg = zx::platform::SystemRegistry();
  HKEY key = nullptr;
  if (reg.CreateKey(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    std::exit(1);
  }
  // A REG_SZ size counts the terminating null, hence size() + 1: "System" is stored with 7 bytes.
  reg.SetValue(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
  reg.CloseKey(key);
}

void Seed(const Shape& shape, const std::string& folder) {
  zx::platform::FileSystem& files = zx::platform::SystemFileSystem();
  const std::string systemFolder = folder + "\\EDBase";
  const std::string basesFolder = folder + "\\Bases";
  const std::string baseFolder = basesFolder + "\\" + kBaseUuid;
  for (const std::string& made : {folder, systemFolder, basesFolder, baseFolder}) files.MakeFolder(made);
  SetString(HKEY_LOCAL_MACHINE, kSystemKey, "NAME", "System");
  const std::string systemDirections = std::string(kSystemKey) + "\\Directions";
  SetString(HKEY_LOCAL_MACHINE, systemDirections, "EdBasePath", systemFolder);
  const std::string baseKey = std::string(kBasesKey) + "\\" + kBaseUuid;
  SetString(HKEY_LOCAL_MACHINE, baseKey, "NAME", "Bench");
  SetString(HKEY_LOCAL_MACHINE, baseKey + "\\Directions", "EdBasePath", baseFolder);
  std::string bytes(shape.fileSize, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  for (int d = 0; d < shape.directions; ++d) {
    const std::string prefix = kPrefixes[d];
    for (const std::string& key : {systemDirections + "\\D" + std::to_string(d), baseKey + "\\Directions\\D" + std::to_string(d)}) {
      SetString(HKEY_LOCAL_MACHINE, key, "Name", "Direction " + std::to_string(d));
      SetString(HKEY_LOCAL_MACHINE, key, "Prefix", prefix);
      SetString(HKEY_LOCAL_MACHINE, key, "DirID", std::to_string(d + 1));
      SetString(HKEY_LOCAL_MACHINE, key, "GenDict", "General");
    }
    const std::string directionFolder = baseFolder + "\\" + prefix;
    files.MakeFolder(directionFolder);
    for (int f = 0; f < shape.filesPerDirection; ++f) {
      std::unique_ptr<zx::platform::FileWriter> writer =
          files.OpenWrite(directionFolder + "\\f" + std::to_string(f) + ".dat");
      if (!writer || !writer->Write(bytes.data(), bytes.size()) || !writer->Finish()) {
        std::fprintf(stderr, "cannot write the files\n");
        std::exit(1);
      }
    }
  }
}

// The files of a load made by the platform's bare calls, one after another
// in this process, with the bytes of the seeded files; false on a failure.
bool MakeBare(const Shape& shape, const std::string& folder) {
  std::string bytes(shape.fileSize, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
#if defined(_WIN32)
  auto wide = [](const std::string& text) { return std::wstring(text.begin(), text.end()); };
  if (!CreateDirectoryW(wide(folder).c_str(), nullptr)) return false;
  for (int d = 0; d < shape.directions; ++d) {
    const std::string directionFolder = folder + "\\" + kPrefixes[d];
    if (!CreateDirectoryW(wide(directionFolder).c_str(), nullptr)) return false;
    for (int f = 0; f < shape.filesPerDirection; ++f) {
      const std::wstring name = wide(directionFolder + "\\f" + std::to_string(f) + ".dat");
      HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) return false;
      DWORD written = 0;
      const BOOL wrote = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
      if (!CloseHandle(file) || !wrote || written != bytes.size()) return false;
    }
  }
#else
  const std::string native = zx::platform::NativePath(folder);
  if (mkdir(native.c_str(), 0777) != 0) return false;
  for (int d = 0; d < shape.directions; ++d) {
    const std::string directionFolder = native + "/" + kPrefixes[d];
    if (mkdir(directionFolder.c_str(), 0777) != 0) return false;
    for (int f = 0; f < shape.filesPerDirection; ++f) {
      const std::string name = directionFolder + "/f" + std::to_string(f) + ".dat";
      const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) return false;
      const bool wrote = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
      if (close(fd) != 0 || !wrote) return false;
    }
  }
#endif
  return true;
}

// The files of the base seeded in folder read by the platform's bare calls,
// one after another in this process; false on a failure or a short file.
bool ReadBare(const Shape& shape, const std::string& folder) {
  const std::string baseFolder = folder + "\\Bases\\" + kBaseUuid;
  std::string bytes(shape.fileSize, '\0');
#if defined(_WIN32)
  auto wide = [](const std::string& text) { return std::wstring(text.begin(), text.end()); };
  for (int d = 0; d < shape.directions; ++d) {
    const std::string directionFolder = baseFolder + "\\" + kPrefixes[d];
    for (int f = 0; f < shape.filesPerDirection; ++f) {
      const std::wstring name = wide(directionFolder + "\\f" + std::to_string(f) + ".dat");
      HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file == INVALID_HANDLE_VALUE) return false;
      DWORD got = 0;
      const BOOL read = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
      if (!CloseHandle(file) || !read || got != bytes.size()) return false;
    }
  }
#else
  const std::string native = zx::platform::NativePath(baseFolder);
  for (int d = 0; d < shape.directions; ++d) {
    const std::string directionFolder = native + "/" + kPrefixes[d];
    for (int f = 0; f < shape.filesPerDirection; ++f) {
      const std::string name = directionFolder + "/f" + std::to_string(f) + ".dat";
      const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return false;
      const bool read = ::read(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
      if (close(fd) != 0 || !read) return false;
    }
  }
#endif
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int at = 1;
  if (argc > at + 1 && std::strcmp(argv[at], "--root") == 0) {
    zx::platform::SetRoot(argv[at + 1]);
    at += 2;
  }
  if (argc != at + 3) {
    std::fprintf(stderr, "usage: zx_bench_archive [--root DIR] seed|save|load|make|read|bare|idle SHAPE PATH\n");
    return 2;
  }
  const std::string operation = argv[at], shapeName = argv[at + 1], path = argv[at + 2];
  const Shape shape = ShapeOf(shapeName);
  if (operation == "seed") {
    Seed(shape, path);
    return 0;
  }
  if (operation == "make" || operation == "read") {
    const Clock::time_point start = Clock::now();
    if (operation == "make" ? !MakeBare(shape, path) : !ReadBare(shape, path)) {
      std::fprintf(stderr, "the bare loop could not %s the files in %s\n", operation.c_str(), path.c_str());
      return 1;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const int files = shape.directions * shape.filesPerDirection;
    std::printf("%s %s %s %d %llu %.1f %ld\n", BuildName(), operation.c_str(), shapeName.c_str(), files,
                static_cast<unsigned long long>(files) * shape.fileSize, ms, zx::bench::PeakKib());
    return 0;
  }
  if (operation == "bare") {
    std::printf("%s bare - 0 0 0 %ld\n", BuildName(), zx::bench::PeakKib());
    return 0;
  }
  zx::ComPtr<zx::component::CatalogueObject> catalogue = zx::component::CreateCatalogue();
  if (operation == "idle") {
    std::printf("%s idle - 0 0 0 %ld\n", BuildName(), zx::bench::PeakKib());
    return 0;
  }
  zx::Bstr archive(path);
  const Clock::time_point start = Clock::now();
  HRESULT status = E_INVALIDARG;
  if (operation == "save") {
    zx::Variant base = zx::Variant::AdoptBstr(zx::platform::ToBstr("Bench"));
    status = catalogue->SaveArchive(*base, archive.Get(), nullptr);
  } else if (operation == "load") {
    zx::Bstr user("bench");
    catalogue->SetEditMode(user.Get(), 1);
    status = catalogue->LoadArchive(archive.Get(), 1, nullptr);
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (FAILED(status)) {
    std::fprintf(stderr, "%s failed: 0x%08X\n", operation.c_str(), static_cast<unsigned>(status));
    return 1;
  }
  const int files = shape.directions * shape.filesPerDirection;
  std::printf("%s %s %s %d %llu %.1f %ld\n", BuildName(), operation.c_str(), shapeName.c_str(), files,
              static_cast<unsigned long long>(files) * shape.fileSize, ms, zx::bench::PeakKib());
  return 0;
}
