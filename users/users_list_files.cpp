#include "users/users_list_files.h"

#include <algorithm>
#include <limits>
#include <new>

#include "catalogue/creating.h"
#include "platform/compound_files.h"
#include "platform/strings.h"

namespace zx::users {
namespace {

// The longest element name the compound file holds, in UTF-16 units.
constexpr std::size_t kMaxElementName = 31;

}  // namespace

// The pointer is borrowed from `name` and is good only while that string lives unchanged.
const OLECHAR* Ole(const std::u16string& name) { return reinterpret_cast<const OLECHAR*>(name.c_str()); }

std::string UsersListPath(const catalogue::Catalogue& catalogue, const char* fileName) {
  return catalogue::BasesFolderPath(catalogue, fileName);
}

bool UserElementName(std::string_view user, std::u16string* element) {
  std::u16string wide;
  // The element names of the users lists are names of the system code page.
  if (user.empty() || !platform::ToUtf16Exact(user, &wide) || !platform::CodePageHolds(wide)) return false;
  if (wide.size() > kMaxElementName) return false;
  for (char16_t c : wide)
    if (c == u'\\' || c == u'/' || c == u':' || c == u'!' || c == 0) return false;
  *element = std::move(wide);
  return true;
}

std::u16string NumberName(std::int64_t number) {
  const std::string text = std::to_string(number);
  return std::u16string(text.begin(), text.end());
}

// Skips blanks, takes one sign, then digits up to the first other character: "12ab" gives 12, and
// a name without digits gives 0.
std::int32_t NumberOfName(std::u16string_view name) {
  std::size_t at = 0;
  while (at < name.size() && (name[at] == u' ' || (name[at] >= u'\t' && name[at] <= u'\r'))) ++at;
  bool negative = false;
  if (at < name.size() && (name[at] == u'+' || name[at] == u'-')) negative = name[at++] == u'-';
  std::int64_t value = 0;
  constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
  for (; at < name.size() && name[at] >= u'0' && name[at] <= u'9'; ++at)
    if (value < kLimit) value = value * 10 + (name[at] - u'0');
  if (value > kLimit) value = kLimit;
  // The limit is 2147483648, so "-2147483648" still fits, while the positive case below is capped
  // at 2147483647.
  if (negative) return static_cast<std::int32_t>(-value);
  return value >= kLimit ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(value);
}

HRESULT OutOfMemoryBreaksOff(HRESULT status) {
  if (status == E_OUTOFMEMORY || status == STG_E_INSUFFICIENTMEMORY) throw std::bad_alloc();
  return status;
}

bool ListElements(IStorage* storage, std::vector<ListElement>* elements, HRESULT* ended) {
  ComPtr<IEnumSTATSTG> walk;
  const HRESULT began = OutOfMemoryBreaksOff(storage->EnumElements(0, nullptr, 0, walk.Put()));
  if (FAILED(began) || !walk) {
    if (ended) *ended = FAILED(began) ? began : E_FAIL;
    return false;
  }
  for (;;) {
    STATSTG stat{};
    ULONG fetched = 0;
    const HRESULT next = walk->Next(1, &stat, &fetched);
    if (next == E_OUTOFMEMORY || next == STG_E_INSUFFICIENTMEMORY) {
      CoTaskMemFree(stat.pwcsName);
      throw std::bad_alloc();
    }
    if (next == S_OK) {
      elements->push_back({stat.pwcsName ? reinterpret_cast<const char16_t*>(stat.pwcsName) : u"", stat.type});
    }
    CoTaskMemFree(stat.pwcsName);
    if (next != S_OK) {
      if (ended) *ended = FAILED(next) ? next : S_OK;
      return true;
    }
  }
}

// Answers -1 when no storage is found, so that one above it starts the numbering at 0. Elements of
// other types are ignored.
std::int32_t LargestNumber(IStorage* userStorage) {
  std::int32_t largest = -1;
  std::vector<ListElement> elements;
  ListElements(userStorage, &elements);
  for (const ListElement& element : elements)
    if (element.type == STGTY_STORAGE) largest = std::max(largest, NumberOfName(element.name));
  return largest;
}

HRESULT OpenStorage(IStorage* parent, const std::u16string& name, DWORD mode, ComPtr<IStorage>* child) {
  const HRESULT status = parent->OpenStorage(Ole(name), nullptr, mode, nullptr, 0, child->Put());
  if (FAILED(status)) return status;
  return *child ? S_OK : E_FAIL;
}

HRESULT CreateStorage(IStorage* parent, const std::u16string& name, ComPtr<IStorage>* child) {
  const HRESULT status = parent->CreateStorage(Ole(name), kCreate, 0, 0, child->Put());
  if (FAILED(status)) return status;
  return *child ? S_OK : E_FAIL;
}

}  // namespace zx::users
