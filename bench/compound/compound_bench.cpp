// Writes and reads the benchmark's compound files through one implementation
// and prints the seconds taken; run.sh runs it for each peer and prints the
// table.
//
//   zx_bench_compound write|read IMPL WORKLOAD FILE
//     IMPL      engine (our engine, native paths), stg (the build's
//               StgCreateDocfile/StgOpenStorage: the platform's own on
//               Windows, ours on Linux), files (plain files in the folder
//               FILE: the floor)
//     WORKLOAD  big: 200 streams of 1 MiB in 10 storages
//               small: 20,000 streams of 1 KiB
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/com_ptr.h"
#include "platform/compound/compound.h"

namespace {

namespace fs = std::filesystem;

// Times one write or one read of a fixed set of streams and prints seconds and throughput. main
// turns the workload name into a Workload and sends it to the compound pair or the plain file
// pair. The compound pair differs by implementation only in CreateRoot and OpenRoot; after that
// all work goes through IStorage and IStream. Reading needs a file written earlier with the same
// implementation kind and workload, since names are rebuilt from counters and the total is checked
// against the workload.
constexpr DWORD kCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
// Used for the root, its storages and its streams alike. Elements inside a storage have to be
// opened with exclusive sharing, so that flag can't be dropped for them.
constexpr DWORD kRead = STGM_SHARE_EXCLUSIVE | STGM_READ;

struct Workload {
  int storages;
  int streamsPerStorage;
  std::size_t streamSize;
};

// Any name but "big" selects the small workload. That one has a single storage, which makes the
// compound functions put its streams straight in the root.
Workload Named(const std::string& name) {
  if (name == "big") return {10, 20, 1 << 20};
  return {1, 20000, 1024};
}

// Repeatable bytes, bits 13 to 20 of each product, so every implementation writes the same
// content: 0, 187, 119 and so on.
std::vector<std::uint8_t> Data(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  return bytes;
}

std::u16string Wide(const std::string& text) { return fs::path(text).u16string(); }
// The pointer lives only as long as text. Passing a temporary, as the callers do, works because it
// lasts until the end of the full call expression.
const OLECHAR* O(const std::u16string& text) { return reinterpret_cast<const OLECHAR*>(text.c_str()); }

// The structured-storage functions take Windows paths: drive Z: for a POSIX path.
std::u16string StoragePath(const std::string& path) {
  // Made absolute first, so a relative name also starts with a slash on Linux: "/tmp/a.dat"
  // becomes "Z:\tmp\a.dat". A Windows path starts with no slash and passes unchanged.
  std::string text = fs::absolute(path).string();
  if (!text.empty() && text[0] == '/') {
    std::string windows = "Z:";
    for (const char c : text) windows += c == '/' ? '\\' : c;
    text = windows;
  }
  return Wide(text);
}

// Only "engine" takes the native path. Every other name that reaches this point goes through the
// structured-storage function with a Windows path.
HRESULT CreateRoot(const std::string& impl, const std::string& path, IStorage** out) {
  if (impl == "engine") return zx::compound::CreateDocfile(path, kCreate, out);
  return StgCreateDocfile(O(StoragePath(path)), kCreate, 0, out);
}
HRESULT OpenRoot(const std::string& impl, const std::string& path, IStorage** out) {
  if (impl == "engine") return zx::compound::OpenStorage(path, kRead, out);
  return StgOpenStorage(O(StoragePath(path)), nullptr, kRead, nullptr, 0, out);
}

std::string Name(const char* stem, int i) { return stem + std::to_string(i); }

bool WriteCompound(const std::string& impl, const Workload& w, const std::string& path) {
  const std::vector<std::uint8_t> data = Data(w.streamSize);
  // Released on return, after the streams and storages opened from it, so closing the file falls
  // inside the time main measures.
  zx::ComPtr<IStorage> root;
  if (FAILED(CreateRoot(impl, path, root.Put()))) return false;
  for (int s = 0; s < w.storages; ++s) {
    // Starts as the root and is replaced by a new storage only when the workload has more than
    // one.
    zx::ComPtr<IStorage> storage = root;
    if (w.storages > 1 && FAILED(root->CreateStorage(O(Wide(Name("storage", s))), kCreate, 0, 0, storage.Put())))
      return false;
    for (int i = 0; i < w.streamsPerStorage; ++i) {
      zx::ComPtr<IStream> stream;
      if (FAILED(storage->CreateStream(O(Wide(Name("stream", i))), kCreate, 0, 0, stream.Put()))) return false;
      // In pieces of 64 KiB, as a copying client writes.
      for (std::size_t at = 0; at < data.size(); at += 65536) {
        // The last piece may be shorter. A stream of 1 MiB takes 16 writes of 65536 bytes, one of
        // 1 KiB a single write of 1024. A short write counts as a failure.
        const ULONG n = static_cast<ULONG>(std::min<std::size_t>(65536, data.size() - at));
        ULONG written = 0;
        if (FAILED(stream->Write(data.data() + at, n, &written)) || written != n) return false;
      }
    }
  }
  return true;
}

bool ReadCompound(const std::string& impl, const Workload& w, const std::string& path, std::uint64_t* total) {
  zx::ComPtr<IStorage> root;
  if (FAILED(OpenRoot(impl, path, root.Put()))) return false;
  std::vector<std::uint8_t> buffer(65536);
  for (int s = 0; s < w.storages; ++s) {
    zx::ComPtr<IStorage> storage = root;
    if (w.storages > 1 && FAILED(root->OpenStorage(O(Wide(Name("storage", s))), nullptr, kRead, nullptr, 0, storage.Put())))
      return false;
    for (int i = 0; i < w.streamsPerStorage; ++i) {
      zx::ComPtr<IStream> stream;
      if (FAILED(storage->OpenStream(O(Wide(Name("stream", i))), nullptr, kRead, 0, stream.Put()))) return false;
      for (;;) {
        // The end of a stream shows as a successful read of 0 bytes, so the loop ends on got and
        // not on the status.
        ULONG got = 0;
        if (FAILED(stream->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &got))) return false;
        if (got == 0) break;
        *total += got;
      }
    }
  }
  return true;
}

bool WriteFiles(const Workload& w, const std::string& folder) {
  const std::vector<std::uint8_t> data = Data(w.streamSize);
  // Deletes FILE with everything in it, so it must name a folder that holds nothing else. Without
  // this, files of a larger earlier workload would remain.
  fs::remove_all(folder);
  for (int s = 0; s < w.storages; ++s) {
    // Even a single storage gets its folder "storage0", unlike in the compound files; ReadFiles
    // builds the same path.
    const fs::path dir = fs::path(folder) / Name("storage", s);
    fs::create_directories(dir);
    for (int i = 0; i < w.streamsPerStorage; ++i) {
      std::ofstream out(dir / Name("stream", i), std::ios::binary);
      for (std::size_t at = 0; at < data.size(); at += 65536)
        out.write(reinterpret_cast<const char*>(data.data() + at), static_cast<std::streamsize>(std::min<std::size_t>(65536, data.size() - at)));
      // The stream keeps its error state, so one test after the loop covers all pieces.
      if (!out) return false;
    }
  }
  return true;
}

bool ReadFiles(const Workload& w, const std::string& folder, std::uint64_t* total) {
  std::vector<char> buffer(65536);
  for (int s = 0; s < w.storages; ++s) {
    for (int i = 0; i < w.streamsPerStorage; ++i) {
      // The last read of a file may come up short and set the failure state, yet gcount still
      // holds its bytes. A 1 KiB file gives 1024 on the first read and 0 on the second, which ends
      // the loop.
      std::ifstream in(fs::path(folder) / Name("storage", s) / Name("stream", i), std::ios::binary);
      if (!in) return false;
      while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) *total += static_cast<std::uint64_t>(in.gcount());
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: zx_bench_compound write|read engine|stg|files big|small FILE\n");
    return 2;
  }
  const std::string action = argv[1], impl = argv[2], file = argv[4];
  const Workload w = Named(argv[3]);
  // Building the data, opening and closing all count, since they happen inside the functions
  // called below.
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t total = 0;
  bool ok;
  if (impl == "files")
    ok = action == "write" ? WriteFiles(w, file) : ReadFiles(w, file, &total);
  else
    ok = action == "write" ? WriteCompound(impl, w, file) : ReadCompound(impl, w, file, &total);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) {
    std::fprintf(stderr, "zx_bench_compound: %s with %s failed\n", action.c_str(), impl.c_str());
    return 1;
  }
  // Both workloads are whole numbers far below 2^53, so the double is exact and the comparison
  // below is reliable: 209,715,200 for big, 20,480,000 for small.
  const double bytes = static_cast<double>(w.storages) * w.streamsPerStorage * static_cast<double>(w.streamSize);
  if (action == "read" && total != static_cast<std::uint64_t>(bytes)) {
    std::fprintf(stderr, "zx_bench_compound: read %llu bytes, expected %.0f\n", static_cast<unsigned long long>(total), bytes);
    return 1;
  }
  // Megabytes of 10^6 bytes: big in 0.5 s prints 419.43.
  std::printf("%.4f %.2f\n", seconds, bytes / seconds / 1e6);
  return 0;
}
