#include "storage/storage_calls.h"

#include "platform/strings.h"
#include "storage/statuses.h"
#include "storage/storage_failure.h"

namespace zx::storage {
namespace {

const OLECHAR* Ole(const std::u16string& name) { return reinterpret_cast<const OLECHAR*>(name.c_str()); }

// Frees the name the enumerator allocated for the caller.
class StatName {
 public:
  explicit StatName(STATSTG& stat) : stat_(stat) {}
  StatName(const StatName&) = delete;
  StatName& operator=(const StatName&) = delete;
  ~StatName() { CoTaskMemFree(stat_.pwcsName); }

 private:
  STATSTG& stat_;
};

}  // namespace

std::u16string ElementName(std::string_view narrow) {
  std::u16string wide;
  if (!platform::ToUtf16Exact(narrow, &wide)) Fail(kNotInCodePage);
  return wide;
}

std::string NarrowName(std::u16string_view element) {
  std::string narrow;
  if (!platform::FromUtf16Exact(element, &narrow)) Fail(kNotInCodePage);
  return narrow;
}

std::string CodePageText(std::string_view text) {
  std::string bytes;
  if (!platform::ToCodePageExact(text, &bytes)) Fail(kNotInCodePage);
  return bytes;
}

std::string TextOfCodePage(std::string_view bytes) {
  std::string text;
  if (!platform::FromCodePageExact(bytes, &text)) Fail(kNotInCodePage);
  return text;
}

ComPtr<IStorage> CreateChildStorage(IStorage* parent, const std::u16string& name) {
  ComPtr<IStorage> child;
  Check(parent->CreateStorage(Ole(name), kCreateMode, 0, 0, child.Put()));
  if (!child) Fail(E_FAIL);
  return child;
}

ComPtr<IStorage> OpenChildStorage(IStorage* parent, const std::u16string& name) {
  ComPtr<IStorage> child;
  Check(parent->OpenStorage(Ole(name), nullptr, kReadMode, nullptr, 0, child.Put()));
  if (!child) Fail(E_FAIL);
  return child;
}

ComPtr<IStream> CreateChildStream(IStorage* parent, const std::u16string& name) {
  ComPtr<IStream> child;
  Check(parent->CreateStream(Ole(name), kCreateMode, 0, 0, child.Put()));
  if (!child) Fail(E_FAIL);
  return child;
}

ComPtr<IStream> OpenChildStream(IStorage* parent, const std::u16string& name) {
  ComPtr<IStream> child;
  Check(parent->OpenStream(Ole(name), nullptr, kReadMode, 0, child.Put()));
  if (!child) Fail(E_FAIL);
  return child;
}

void WriteAll(IStream* stream, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ULONG chunk = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
    ULONG written = 0;
    Check(stream->Write(bytes, chunk, &written));
    if (written == 0 || written > chunk) Fail(STG_E_WRITEFAULT);
    bytes += written;
    size -= written;
  }
}

ULONG ReadOnce(IStream* stream, void* buffer, ULONG size) {
  ULONG read = 0;
  Check(stream->Read(buffer, size, &read));
  if (read > size) Fail(STG_E_READFAULT);
  return read;
}

std::uint64_t StreamSize(IStream* stream) {
  STATSTG stat{};
  Check(stream->Stat(&stat, STATFLAG_NONAME));
  CoTaskMemFree(stat.pwcsName);
  return stat.cbSize.QuadPart;
}

void ForEachElement(IStorage* storage, const std::function<void(const Element&)>& visit) {
  ComPtr<IEnumSTATSTG> elements;
  Check(storage->EnumElements(0, nullptr, 0, elements.Put()));
  if (!elements) Fail(E_FAIL);
  for (;;) {
    STATSTG stat{};
    ULONG fetched = 0;
    if (elements->Next(1, &stat, &fetched) != S_OK) {
      CoTaskMemFree(stat.pwcsName);
      break;
    }
    StatName owned(stat);
    Element element;
    if (stat.pwcsName) element.name = reinterpret_cast<const char16_t*>(stat.pwcsName);
    element.type = stat.type;
    visit(element);
  }
}

}  // namespace zx::storage
