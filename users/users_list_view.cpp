#include "users/users_list_view.h"

#include <optional>

#include "catalogue/creating.h"
#include "platform/compound_files.h"
#include "platform/com_ptr.h"
#include "platform/strings.h"
#include "storage/base_format.h"
#include "storage/statuses.h"
#include "users/users_list_files.h"

namespace zx::users {
namespace {

std::vector<ListElement> ChildrenOf(IStorage* storage) {
  std::vector<ListElement> children;
  ListElements(storage, &children);
  return children;
}

// One read of up to size bytes from the start of the stream, or the status
// with which it could not be opened or read.
HRESULT ReadOnce(IStorage* parent, const std::u16string& name, ULONG size, std::string* bytes) {
  ComPtr<IStream> stream;
  HRESULT status = parent->OpenStream(Ole(name), nullptr, kOpenForReading, 0, stream.Put());
  if (FAILED(status)) return status;
  if (!stream) return E_FAIL;
  bytes->assign(size, '\0');
  ULONG read = 0;
  status = stream->Read(bytes->data(), size, &read);
  if (FAILED(status)) return status;
  // A full buffer can mean a stream of exactly size bytes or a longer one, so callers can only
  // treat that length as too long.
  bytes->resize(read < size ? read : size);
  return S_OK;
}

StoredDescription ViewDescription(IStorage* description, std::string number) {
  StoredDescription view;
  view.number = std::move(number);
  std::string info;
  view.readable = ReadOnce(description, u"Info", storage::kInfoReadSize, &info);
  if (SUCCEEDED(view.readable)) {
    const storage::InfoValues values = storage::LastValues(storage::DecodeInfo(info));
    // The texts are bytes of the system code page.
    const bool decoded =
        platform::FromCodePageExact(values.name, &view.name) && platform::FromCodePageExact(values.uuid, &view.uuid);
    if (!decoded) {
      view.readable = storage::kNotInCodePage;
    } else if (info.size() >= storage::kInfoReadSize) {
      view.readable = E_FAIL;
    } else if (!storage::IsRegistryGuid(values.uuid)) {
      view.readable = storage::kStoredIdentifierRefused;
    }
  }
  for (const ListElement& child : ChildrenOf(description)) {
    if (child.type != STGTY_STREAM) continue;
    StoredDirection direction;
    direction.prefix = platform::FromUtf16(child.name);
    if (platform::EqualNoCase(direction.prefix, storage::kInfo)) continue;
    std::string bytes;
    if (FAILED(ReadOnce(description, child.name, storage::kDirectionReadSize, &bytes))) continue;
    const std::optional<std::string> genDict = storage::DecodeDirectionStream(bytes);
    direction.genDictUsable = genDict.has_value();
    if (genDict && !platform::FromCodePageExact(*genDict, &direction.genDict)) {
      direction.genDictUsable = false;
      if (SUCCEEDED(view.readable)) view.readable = storage::kNotInCodePage;
    }
    view.directions.push_back(std::move(direction));
  }
  return view;
}

}  // namespace

StoredList ViewUsersList(const catalogue::Catalogue& catalogue, const char* fileName, ListNotes* notes) {
  StoredList list;
  // No list is looked for relative to the current folder.
  list.opened = catalogue::CheckInstalledSystem(catalogue);
  if (FAILED(list.opened)) return list;
  list.path = catalogue::BasesFolder(catalogue) + "\\" + fileName;
  ComPtr<IStorage> root;
  list.opened = OpenListForReading(catalogue, fileName, notes, &root);
  if (FAILED(list.opened)) return list;
  for (const ListElement& user : ChildrenOf(root.Get())) {
    if (user.type != STGTY_STORAGE) continue;
    ComPtr<IStorage> userStorage;
    if (FAILED(OpenStorage(root.Get(), user.name, kOpenForReading, &userStorage))) continue;
    StoredUser view{platform::FromUtf16(user.name), {}};
    for (const ListElement& number : ChildrenOf(userStorage.Get())) {
      if (number.type != STGTY_STORAGE) continue;
      ComPtr<IStorage> description;
      if (FAILED(OpenStorage(userStorage.Get(), number.name, kOpenForReading, &description))) continue;
      view.descriptions.push_back(ViewDescription(description.Get(), platform::FromUtf16(number.name)));
    }
    list.users.push_back(std::move(view));
  }
  // A part that does not read back makes the list one that cannot be read
  // whole, even where the walk above passed over it.
  list.opened = ReadThrough(root.Get());
  if (FAILED(list.opened) && notes) notes->unreadable.push_back({list.path, list.opened});
  return list;
}

}  // namespace zx::users
