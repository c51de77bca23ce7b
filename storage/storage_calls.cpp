/*
 * Wraps the structured-storage calls so that a failing status leaves as an exception from Check or
 * Fail, and callers deal only in values and owning pointers. One enumeration loop serves both
 * public walks, which differ in how they treat a failing Next. Reading through and copying are
 * built on the strict walk and recurse into child storages. Elements are opened share-exclusive,
 * so each child is released before the walk moves on to its sibling.
 */
#include "storage/storage_calls.h"

#include "platform/strings.h"
#include "storage/statuses.h"
#include "storage/storage_failure.h"

namespace zx::storage {
namespace {

// The pointer is into name and lasts only as long as that string is alive and unchanged. The cast
// relies on OLECHAR being 16 bits wide, as char16_t is.
const OLECHAR* Ole(const std::u16string& name) { return reinterpret_cast<const OLECHAR*>(name.c_str()); }

// Frees the name the enumerator allocated for the caller.
class StatName {
 public:
  explicit StatName(STATSTG& stat) : stat_(stat) {}
  // A copy would free the same name twice.
  StatName(const StatName&) = delete;
  StatName& operator=(const StatName&) = delete;
  ~StatName() { CoTaskMemFree(stat_.pwcsName); }

 private:
  // A reference, so the STATSTG must outlive this object.
  STATSTG& stat_;
};

}  // namespace

std::u16string ElementName(std::string_view narrow) {
  std::u16string wide;
  // Substitute characters are not accepted: they could turn two names into one element, and
  // creating the second would replace the first.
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
  // Guards against a call that reports success without handing over an object; callers use the
  // result without testing it.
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
    // Write takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB takes
    // pieces of 1, 1 and 0.5.
    const ULONG chunk = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
    ULONG written = 0;
    Check(stream->Write(bytes, chunk, &written));
    // A partial write just goes round again. Zero bytes would loop forever, and a count above
    // chunk could wrap size past zero and run beyond the data.
    if (written == 0 || written > chunk) Fail(STG_E_WRITEFAULT);
    bytes += written;
    size -= written;
  }
}

ULONG ReadOnce(IStream* stream, void* buffer, ULONG size) {
  ULONG read = 0;
  Check(stream->Read(buffer, size, &read));
  // A count above size can't be true of this buffer, and callers would go on to use that many
  // bytes of it. Fewer bytes than asked for is no failure here.
  if (read > size) Fail(STG_E_READFAULT);
  return read;
}

std::uint64_t StreamSize(IStream* stream) {
  STATSTG stat{};
  Check(stream->Stat(&stat, STATFLAG_NONAME));
  CoTaskMemFree(stat.pwcsName);
  return stat.cbSize.QuadPart;
}

namespace {

void WalkElements(IStorage* storage, bool whole, const std::function<void(const Element&)>& visit) {
  ComPtr<IEnumSTATSTG> elements;
  Check(storage->EnumElements(0, nullptr, 0, elements.Put()));
  if (!elements) Fail(E_FAIL);
  for (;;) {
    // Zeroed on each turn, so the name is null when Next fills in nothing, and freeing it is
    // harmless.
    STATSTG stat{};
    ULONG fetched = 0;
    const HRESULT next = elements->Next(1, &stat, &fetched);
    if (next != S_OK) {
      CoTaskMemFree(stat.pwcsName);
      // S_FALSE, the ordinary end of an enumeration, ends both kinds of walk quietly; an error
      // status gets out only when whole is set.
      if (whole) Check(next);
      break;
    }
    // Frees the name at the end of the turn, also when visit throws. The element holds its own
    // copy of the name.
    StatName owned(stat);
    Element element;
    if (stat.pwcsName) element.name = reinterpret_cast<const char16_t*>(stat.pwcsName);
    element.type = stat.type;
    visit(element);
  }
}

// Whether two element names are one, as the format compares them.
bool SameElementName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds a to z only (97 - 32 = 65, 'A'); other characters have to be identical.
    const char16_t x = a[i] >= u'a' && a[i] <= u'z' ? static_cast<char16_t>(a[i] - 32) : a[i];
    const char16_t y = b[i] >= u'a' && b[i] <= u'z' ? static_cast<char16_t>(b[i] - 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

void ForEachElement(IStorage* storage, const std::function<void(const Element&)>& visit) {
  WalkElements(storage, false, visit);
}

void ForEachElementWhole(IStorage* storage, const std::function<void(const Element&)>& visit) {
  WalkElements(storage, true, visit);
}

void ReadThroughChild(IStorage* parent, const std::u16string& name, DWORD type) {
  if (type == STGTY_STORAGE) {
    ComPtr<IStorage> child = OpenChildStorage(parent, name);
    ReadThroughStorage(child.Get());
  } else if (type == STGTY_STREAM) {
    ComPtr<IStream> stream = OpenChildStream(parent, name);
    char buffer[4096];
    // The bytes are dropped, as the reading itself is the test. A read that doesn't fill the
    // buffer counts as the end: 10000 bytes take reads of 4096, 4096 and 1808, while 8192 bytes
    // take a third read that returns 0.
    while (ReadOnce(stream.Get(), buffer, sizeof buffer) == sizeof buffer) {
    }
  }
}

void ReadThroughStorage(IStorage* storage) {
  ForEachElementWhole(storage, [&](const Element& element) { ReadThroughChild(storage, element.name, element.type); });
}

// Source and target must be different storages, since each element is still open in one while its
// namesake is created in the other. Nothing is committed here; that is left to the caller.
void CopyElements(IStorage* from, IStorage* to, const std::u16string& skip) {
  ForEachElementWhole(from, [&](const Element& element) {
    if (!skip.empty() && SameElementName(element.name, skip)) return;
    if (element.type == STGTY_STORAGE) {
      ComPtr<IStorage> source = OpenChildStorage(from, element.name);
      ComPtr<IStorage> target = CreateChildStorage(to, element.name);
      // The empty name switches skipping off below the first level, so an element deeper down that
      // bears the skipped name is copied.
      CopyElements(source.Get(), target.Get(), u"");
    } else if (element.type == STGTY_STREAM) {
      ComPtr<IStream> source = OpenChildStream(from, element.name);
      ComPtr<IStream> target = CreateChildStream(to, element.name);
      char buffer[64 * 1024];
      // Runs until a read returns 0, so a short read in mid-stream loses nothing. An empty stream
      // is still created in the target.
      for (ULONG read; (read = ReadOnce(source.Get(), buffer, sizeof buffer)) > 0;) WriteAll(target.Get(), buffer, read);
    }
  });
}

}  // namespace zx::storage
