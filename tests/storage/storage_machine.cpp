/*
 * Builds and reads back the compound files that the storage tests work on, through the structured
 * storage API. Names go in as narrow strings and are converted for each call, and the objects come
 * back in ComPtr, which releases them. A failing call is recorded as a test failure, except where
 * the caller passes a status pointer to receive the result itself. The functions returning an
 * object then return an empty pointer, so a caller that goes on must check it.
 */
#include "tests/storage/storage_machine.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/strings.h"
#include "tests/support/sandbox.h"

namespace zx::test {
namespace {

// The pointer lives only as long as the string. Passing Ole(Wide(name)) straight into a call is
// fine, as the temporary lasts to the end of that expression; keeping the pointer would leave it
// dangling.
const OLECHAR* Ole(const std::u16string& text) { return reinterpret_cast<const OLECHAR*>(text.c_str()); }

}  // namespace

std::u16string Wide(const std::string& narrow) { return platform::ToUtf16(narrow); }

std::string StorageMachine::NewFilePath(const std::string& stem) {
  // One counter serves all stems for the whole run, so names don't repeat between tests:
  // "saved-1.cfb" may be followed by "made-2.cfb".
  static int counter = 0;
  return ScratchFolder() + "\\" + stem + "-" + std::to_string(++counter) + ".cfb";
}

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
    if (entry.name != "." && entry.name != "..") names.push_back(entry.name);
  // Sorted so that two listings can be compared as vectors.
  std::sort(names.begin(), names.end());
  return names;
}

ComPtr<IStorage> MakeStorage(IStorage* parent, const std::string& name) {
  ComPtr<IStorage> child;
  EXPECT_EQ(parent->CreateStorage(Ole(Wide(name)), 0x1012, 0, 0, child.Put()), S_OK) << name;
  return child;
}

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

void PutStream(IStorage* parent, const std::string& name, const std::string& bytes) {
  ComPtr<IStream> stream;
  ASSERT_EQ(parent->CreateStream(Ole(Wide(name)), 0x1012, 0, 0, stream.Put()), S_OK) << name;
  ULONG written = 0;
  // ASSERT leaves only this function; the calling test carries on after the failure.
  ASSERT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK) << name;
  ASSERT_EQ(written, bytes.size()) << name;
}

std::string StreamBytes(IStorage* parent, const std::string& name, HRESULT* status) {
  ComPtr<IStream> stream;
  const HRESULT hr = parent->OpenStream(Ole(Wide(name)), nullptr, 0x10, 0, stream.Put());
  // The status tells a missing stream from an empty one, since both give an empty string.
  if (status) *status = hr;
  if (FAILED(hr)) {
    if (!status) ADD_FAILURE() << "no stream " << name << ": " << std::hex << hr;
    return {};
  }
  std::string bytes;
  char buffer[4096];
  for (;;) {
    ULONG read = 0;
    if (FAILED(stream->Read(buffer, sizeof buffer, &read)) || read == 0) break;
    // Appends by count, so zero bytes are kept. A stream of 5000 bytes can come as 4096, then 904,
    // and a read of 0 ends the loop.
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
  while (elements->Next(1, &stat, &fetched) == S_OK) {
    children.push_back({platform::FromUtf16(reinterpret_cast<const char16_t*>(stat.pwcsName)), stat.type});
    // The enumerator allocates each name and leaves freeing it to the caller.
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

void WriteDescription(IStorage* storage, const std::string& info,
                      const std::vector<std::pair<std::string, std::string>>& streams) {
  PutStream(storage, "Info", info);
  for (const auto& [name, bytes] : streams) PutStream(storage, name, bytes);
}

std::string InfoBytes(const std::string& name, const std::string& uuid) {
  // The final zero is built by count, because a "\0" literal would append nothing.
  return "NAME=" + name + "\nUUID=" + uuid + "\n" + std::string(1, '\0');
}

}  // namespace zx::test
