// The structured-storage implementations the tests run against: on Linux our
// engine through the global StgCreateDocfile/StgOpenStorage; on Windows the
// platform's own and our engine side by side, so that the same cases hold
// the engine to the platform.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/com_ptr.h"

namespace zx::test::compound {

constexpr DWORD kCreate = 0x1012;  // STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE
constexpr DWORD kWrite = 0x12;     // STGM_SHARE_EXCLUSIVE | STGM_READWRITE
constexpr DWORD kRead = 0x10;      // STGM_SHARE_EXCLUSIVE | STGM_READ

struct StorageApi {
  std::string name;  // "platform" or "engine"
  bool platform;
  // Paths are Windows paths.
  HRESULT (*create)(const std::string& path, DWORD mode, IStorage** out);
  HRESULT (*open)(const std::string& path, DWORD mode, IStorage** out);
};

std::vector<StorageApi> Implementations();
// Our engine alone (its own behaviour where it deliberately differs).
StorageApi Engine();
// For gtest's parameter names and messages.
std::string ApiName(const StorageApi& api);
inline void PrintTo(const StorageApi& api, std::ostream* out) { *out << api.name; }

// A fresh path in the scratch folder (Windows path) and its native spelling.
std::string NewPath(const std::string& stem);
std::string Native(const std::string& windowsPath);

std::u16string W(const std::string& ascii);

// The administration tool of this build, for the tests that run its cfb commands.
inline const std::string kTool = std::string(ZX_BINARY_DIR) + "/tools/zexedbase";
const OLECHAR* O(const std::u16string& text);
inline const OLECHAR* O(const char16_t* text) { return reinterpret_cast<const OLECHAR*>(text); }

// Bytes that depend on seed and position, so that misplaced sectors show.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed);

HRESULT WriteStream(IStorage* storage, const std::u16string& name, const std::vector<std::uint8_t>& bytes,
                    DWORD mode = kCreate);
// The whole stream, or an empty vector and the failing status in *status.
std::vector<std::uint8_t> ReadStream(IStorage* storage, const std::u16string& name, HRESULT* status = nullptr);

struct Child {
  std::u16string name;
  DWORD type;
  std::uint64_t size;
};
std::vector<Child> List(IStorage* storage, HRESULT* status = nullptr);

std::vector<std::uint8_t> ReadFileBytes(const std::string& nativePath);
void WriteFileBytes(const std::string& nativePath, const std::vector<std::uint8_t>& bytes);

}  // namespace zx::test::compound
