/*
 * Writes compound files by hand and reads them back as plain text, so that a test can compare what
 * the component stores with an expected map or list. A users list nests three levels, a storage
 * for each user, a numbered storage for each description, and its streams; File builds them and
 * Contents walks them back. Storages are held in ComPtrs and let go when a helper returns, which
 * leaves the file free for the component to open. OpenCompound is the exception: its caller owns
 * the root and keeps the file open until releasing it.
 */
#include "tests/users/users_machine.h"

#include <memory>

#include "platform/files.h"

namespace zx::test {

ComPtr<IStorage> OpenCompound(const std::string& path, DWORD mode, HRESULT* status) {
  ComPtr<IStorage> root;
  const std::u16string wide = Wide(path);
  const HRESULT hr =
      StgOpenStorage(reinterpret_cast<const OLECHAR*>(wide.c_str()), nullptr, mode, nullptr, 0, root.Put());
  if (status) *status = hr;
  return root;
}

std::string MakeArchive(const std::string& path, const std::string& name, const std::string& uuid,
                        const std::vector<std::string>& otherStreams) {
  const std::u16string wide = Wide(path);
  ComPtr<IStorage> root;
  EXPECT_EQ(StgCreateDocfile(reinterpret_cast<const OLECHAR*>(wide.c_str()), 0x1012, 0, root.Put()), S_OK);
  if (!root) return path;
  ComPtr<IStorage> info = MakeStorage(root.Get(), "BaseInfo");
  // The direction's text carries its own zero byte, as Contents expects when it cuts a stream's
  // bytes at the first zero.
  std::vector<std::pair<std::string, std::string>> streams = {{"er", std::string("Saved") + '\0'}};
  for (const std::string& other : otherStreams) streams.push_back({other, std::string("Odd") + '\0'});
  WriteDescription(info.Get(), InfoBytes(name, uuid), streams);
  ComPtr<IStorage> files = MakeStorage(root.Get(), "Files");
  ComPtr<IStorage> er = MakeStorage(files.Get(), "er");
  PutStream(er.Get(), "gendict.er", "the dictionary's bytes");
  return path;
}

void UsersMachine::File(const std::string& file, const std::string& user, const std::vector<Filed>& descriptions) {
  platform::SystemFileSystem().MakeFolder(BasesFolder());
  // Opening comes before creating, so that a second call for the same list adds to it; a test
  // files bob and then anna in one "Users.dat".
  ComPtr<IStorage> root = OpenCompound(ListPath(file), 0x12);
  if (!root) {
    const std::u16string wide = Wide(ListPath(file));
    ASSERT_EQ(StgCreateDocfile(reinterpret_cast<const OLECHAR*>(wide.c_str()), 0x1012, 0, root.Put()), S_OK);
  }
  HRESULT status = S_OK;
  ComPtr<IStorage> userStorage;
  const std::u16string name = Wide(user);
  status = root->OpenStorage(reinterpret_cast<const OLECHAR*>(name.c_str()), nullptr, 0x12, nullptr, 0,
                             userStorage.Put());
  // A user already in the list keeps the earlier descriptions, and the new numbers are added
  // beside them.
  if (FAILED(status)) userStorage = MakeStorage(root.Get(), user);
  ASSERT_TRUE(userStorage);
  for (const Filed& filed : descriptions) {
    ComPtr<IStorage> numbered = MakeStorage(userStorage.Get(), filed.number);
    ASSERT_TRUE(numbered);
    WriteDescription(numbered.Get(), filed.info, filed.streams);
  }
}

std::map<std::string, std::string> UsersMachine::Contents(const std::string& file) {
  std::map<std::string, std::string> contents;
  ComPtr<IStorage> root = OpenCompound(ListPath(file), 0x10);
  // A list that cannot be opened gives an empty map, the same as one without descriptions; a test
  // that must tell them apart checks for the file itself.
  if (!root) return contents;
  for (const Child& user : Children(root.Get())) {
    if (user.type != STGTY_STORAGE) continue;
    ComPtr<IStorage> userStorage = GetStorage(root.Get(), user.name);
    for (const Child& number : Children(userStorage.Get())) {
      if (number.type != STGTY_STORAGE) continue;
      ComPtr<IStorage> description = GetStorage(userStorage.Get(), number.name);
      std::string text = StreamBytes(description.Get(), "Info");
      // Without a zero byte find gives npos and substr keeps the whole text.
      text = text.substr(0, text.find('\0'));
      for (const Child& stream : Children(description.Get()))
        if (stream.name != "Info") {
          const std::string bytes = StreamBytes(description.Get(), stream.name);
          text += "|" + stream.name + "=" + bytes.substr(0, bytes.find('\0'));
        }
      contents[user.name + "/" + number.name] = text;
    }
  }
  return contents;
}

std::string UsersMachine::FileBytes(const std::string& path) {
  std::unique_ptr<platform::FileReader> reader = platform::SystemFileSystem().OpenRead(path);
  if (!reader) return {};
  std::string bytes(static_cast<std::size_t>(reader->Length()), '\0');
  std::size_t done = 0;
  if (!reader->Read(bytes.data(), bytes.size(), &done)) return {};
  // Cut to the bytes really read, so that no filler zeros from the allocation enter a comparison.
  bytes.resize(done);
  return bytes;
}

std::vector<std::string> UsersMachine::Listed(const component::CatalogueObject& catalogue) {
  std::vector<std::string> listed;
  const catalogue::Catalogue& state = catalogue.State();
  // Position 0 is left out, so listed[i] is bases[i + 1]; an empty catalogue gives an empty list,
  // as the loop never starts.
  for (std::size_t i = 1; i < state.bases.size(); ++i) {
    const catalogue::BaseRecord& base = state.bases[i];
    listed.push_back(base.name + "|" + base.owner + "|" + std::to_string(base.isPublic) + "|" + base.uuid);
  }
  return listed;
}

}  // namespace zx::test
