// libFuzzer target: opens whatever it is given as a compound file, walks the
// whole tree and reads every stream, as a client would; a file that opens is
// also changed in place and must open again afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/com_ptr.h"
#include "platform/compound/compound.h"

// The fuzzer stands in for the platform's task memory.
void* CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }
void CoTaskMemFree(void* memory) { std::free(memory); }

namespace {

void ReadAll(IStorage* parent, const OLECHAR* name) {
  zx::ComPtr<IStream> stream;
  if (FAILED(parent->OpenStream(name, nullptr, STGM_SHARE_EXCLUSIVE, 0, stream.Put()))) return;
  STATSTG stat;
  if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) {
    LARGE_INTEGER move;
    move.QuadPart = static_cast<LONGLONG>(stat.cbSize.QuadPart / 2);
    stream->Seek(move, STREAM_SEEK_SET, nullptr);
    std::uint8_t probe[100];
    ULONG got = 0;
    stream->Read(probe, sizeof probe, &got);
    move.QuadPart = 0;
    stream->Seek(move, STREAM_SEEK_SET, nullptr);
  }
  std::vector<std::uint8_t> buffer(8192);
  for (;;) {
    ULONG got = 0;
    if (FAILED(stream->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &got)) || got == 0) break;
  }
}

}  // namespace

// Changes a file that opened: a stream rewritten across the mini-stream
// cutoff, a new storage, the first child destroyed; the result must open
// again.
void Modify(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> image(data, data + size);
  {
    zx::ComPtr<IStorage> root;
    if (FAILED(zx::compound::OpenImageForWriting(&image, root.Put()))) return;
    zx::ComPtr<IEnumSTATSTG> elements;
    STATSTG first{};
    ULONG fetched = 0;
    if (SUCCEEDED(root->EnumElements(0, nullptr, 0, elements.Put())) && elements->Next(1, &first, &fetched) == S_OK) {
      root->DestroyElement(first.pwcsName);
      CoTaskMemFree(first.pwcsName);
    }
    std::vector<std::uint8_t> bytes(5000, 0x5A);
    for (const std::size_t length : {std::size_t{100}, std::size_t{5000}, std::size_t{10}}) {
      zx::ComPtr<IStream> stream;
      if (FAILED(root->CreateStream(u"fuzz", 0x1012, 0, 0, stream.Put()))) break;
      ULONG written = 0;
      stream->Write(bytes.data(), static_cast<ULONG>(length), &written);
    }
    zx::ComPtr<IStorage> storage;
    root->CreateStorage(u"added", 0x1012, 0, 0, storage.Put());
    root->Commit(0);
  }
  zx::ComPtr<IStorage> again;
  if (FAILED(zx::compound::OpenImage(image.data(), image.size(), again.Put()))) __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zx::ComPtr<IStorage> root;
  if (FAILED(zx::compound::OpenImage(data, size, root.Put()))) return 0;
  Modify(data, size);
  // Depth first without recursion: a file may nest storages very deep.
  std::vector<zx::ComPtr<IStorage>> pending{root};
  while (!pending.empty()) {
    zx::ComPtr<IStorage> storage = pending.back();
    pending.pop_back();
    zx::ComPtr<IEnumSTATSTG> elements;
    if (FAILED(storage->EnumElements(0, nullptr, 0, elements.Put()))) continue;
    STATSTG stat;
    ULONG fetched = 0;
    while (elements->Next(1, &stat, &fetched) == S_OK) {
      if (stat.type == STGTY_STORAGE) {
        zx::ComPtr<IStorage> sub;
        if (SUCCEEDED(storage->OpenStorage(stat.pwcsName, nullptr, STGM_SHARE_EXCLUSIVE, nullptr, 0, sub.Put())))
          pending.push_back(sub);
      } else {
        ReadAll(storage.Get(), stat.pwcsName);
      }
      CoTaskMemFree(stat.pwcsName);
    }
  }
  return 0;
}
