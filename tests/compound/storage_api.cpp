/*
 * Lets one test body run against different structured-storage implementations, and gives tests the
 * means to fill, read back and list a storage. A test picks a StorageApi, makes a Windows path in
 * the scratch folder and calls through the two function pointers, whose adapters convert the path
 * where their target needs UTF-16. The stream and listing helpers then work on the returned
 * IStorage and release each interface they open before returning. Failures come back as HRESULTs,
 * so the caller decides what they mean.
 */
#include "tests/compound/storage_api.h"

#include <atomic>
#include <fstream>
#include <iterator>

#include "platform/compound/compound.h"
#include "platform/unicode.h"
#include "tests/support/sandbox.h"

namespace zx::test::compound {
namespace {

std::u16string Wide(const std::string& text) { return platform::unicode::Utf8ToUtf16(text); }

#if defined(_WIN32)
HRESULT PlatformCreate(const std::string& path, DWORD mode, IStorage** out) {
  // The named local keeps the converted text alive for the whole call, since only a pointer into
  // it is passed on.
  const std::u16string wide = Wide(path);
  return ::StgCreateDocfile(reinterpret_cast<const OLECHAR*>(wide.c_str()), mode, 0, out);
}
HRESULT PlatformOpen(const std::string& path, DWORD mode, IStorage** out) {
  const std::u16string wide = Wide(path);
  return ::StgOpenStorage(reinterpret_cast<const OLECHAR*>(wide.c_str()), nullptr, mode, nullptr, 0, out);
}
// The engine takes native paths; on Windows the Windows path is the native one.
HRESULT EngineCreate(const std::string& path, DWORD mode, IStorage** out) {
  return zx::compound::CreateDocfile(path, mode, out);
}
HRESULT EngineOpen(const std::string& path, DWORD mode, IStorage** out) {
  return zx::compound::OpenStorage(path, mode, out);
}
#else
// The global functions, as the component calls them.
HRESULT EngineCreate(const std::string& path, DWORD mode, IStorage** out) {
  const std::u16string wide = Wide(path);
  return ::StgCreateDocfile(wide.c_str(), mode, 0, out);
}
HRESULT EngineOpen(const std::string& path, DWORD mode, IStorage** out) {
  const std::u16string wide = Wide(path);
  return ::StgOpenStorage(wide.c_str(), nullptr, mode, nullptr, 0, out);
}
#endif

}  // namespace

StorageApi Engine() { return {"engine", false, EngineCreate, EngineOpen}; }

std::vector<StorageApi> Implementations() {
#if defined(_WIN32)
  return {{"platform", true, PlatformCreate, PlatformOpen}, Engine()};
#else
  return {Engine()};
#endif
}

std::string ApiName(const StorageApi& api) { return api.name; }

std::string NewPath(const std::string& stem) {
  // Atomic and shared by all stems, so two calls in one process never get the same number, even
  // from different threads.
  static std::atomic<int> counter{0};
  return ScratchFolder() + "\\" + stem + std::to_string(counter++) + ".stg";
}

std::string Native(const std::string& windowsPath) {
  const std::string scratch = ScratchFolder();
  // rfind with position 0 matches only at the start, so a path outside the scratch folder comes
  // back unchanged.
  if (windowsPath.rfind(scratch, 0) != 0) return windowsPath;
  std::string rest = windowsPath.substr(scratch.size());
#if !defined(_WIN32)
  for (char& c : rest)
    if (c == '\\') c = '/';
#endif
  return ScratchFolderNative() + rest;
}

std::u16string W(const std::string& ascii) { return Wide(ascii); }
// The pointer is into text, so a temporary such as O(W("s")) lasts only until the end of the full
// expression.
const OLECHAR* O(const std::u16string& text) { return reinterpret_cast<const OLECHAR*>(text.c_str()); }

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  // The + 1 gives seed 0 the state 1; from state 0 the xorshift steps below would yield 0 forever.
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // i >> 9 goes up by one every 512 bytes, which ties each byte to its block as well as to the
    // sequence.
    bytes[i] = static_cast<std::uint8_t>(x ^ (i >> 9));
  }
  return bytes;
}

HRESULT WriteStream(IStorage* storage, const std::u16string& name, const std::vector<std::uint8_t>& bytes,
                    DWORD mode) {
  ComPtr<IStream> stream;
  HRESULT hr = storage->CreateStream(O(name), mode, 0, 0, stream.Put());
  if (FAILED(hr)) return hr;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // 70000 bytes go out as 65536 and then 4464. Empty input skips the loop and leaves a stream
    // that was created but never written.
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - done, 65536));
    ULONG written = 0;
    hr = stream->Write(bytes.data() + done, chunk, &written);
    if (FAILED(hr)) return hr;
    if (written != chunk) return E_FAIL;
    done += chunk;
  }
  return S_OK;
}

std::vector<std::uint8_t> ReadStream(IStorage* storage, const std::u16string& name, HRESULT* status) {
  std::vector<std::uint8_t> bytes;
  ComPtr<IStream> stream;
  HRESULT hr = storage->OpenStream(O(name), nullptr, kRead, 0, stream.Put());
  if (SUCCEEDED(hr)) {
    std::uint8_t buffer[65536];
    for (;;) {
      ULONG got = 0;
      hr = stream->Read(buffer, sizeof buffer, &got);
      // The end shows as a successful read of 0 bytes; a short read alone does not stop the loop.
      if (FAILED(hr) || got == 0) break;
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
  }
  if (status) *status = hr;
  if (FAILED(hr)) bytes.clear();
  return bytes;
}

std::vector<Child> List(IStorage* storage, HRESULT* status) {
  std::vector<Child> children;
  ComPtr<IEnumSTATSTG> elements;
  HRESULT hr = storage->EnumElements(0, nullptr, 0, elements.Put());
  if (SUCCEEDED(hr)) {
    STATSTG stat;
    ULONG fetched = 0;
    while ((hr = elements->Next(1, &stat, &fetched)) == S_OK) {
      std::u16string name;
      for (const OLECHAR* c = stat.pwcsName; c && *c; ++c) name.push_back(static_cast<char16_t>(*c));
      // Next hands over ownership of the name, so it is freed once copied, for each element.
      CoTaskMemFree(stat.pwcsName);
      children.push_back({name, stat.type, stat.cbSize.QuadPart});
    }
    // S_FALSE is how Next reports the end, so it counts as success. After a real failure the
    // children found so far are still returned, unlike the bytes in ReadStream.
    if (hr == S_FALSE) hr = S_OK;
  }
  if (status) *status = hr;
  return children;
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& nativePath) {
  std::ifstream in(nativePath, std::ios::binary);
  // A file that cannot be opened gives an empty vector, the same as an empty file.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& nativePath, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(nativePath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zx::test::compound
