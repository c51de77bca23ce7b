// A machine for the users-list tests: the edit machine's system base
// ("Kernel", directions "er" 0x1A and "re" 0x1B), and users lists written and
// read by hand with the build's own structured storage.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/com.h"
#include "platform/com_ptr.h"
#include "tests/support/storage_machine.h"
#include "tests/support/edit_machine.h"

namespace zx::test {

inline const std::string kGuidC = "{CCCCCCCC-0000-1111-2222-333333333333}";
inline const std::string kGuidD = "{DDDDDDDD-0000-1111-2222-333333333333}";
inline const std::string kGuidE = "{EEEEEEEE-0000-1111-2222-333333333333}";

// One base description filed by hand: the bytes of "Info" and the direction
// streams.
struct Filed {
  std::string number;
  std::string info;
  std::vector<std::pair<std::string, std::string>> streams;
};
inline Filed Description(const std::string& number, const std::string& name, const std::string& uuid,
                         std::vector<std::pair<std::string, std::string>> streams = {{"er", "Filed"}}) {
  return {number, InfoBytes(name, uuid), std::move(streams)};
}

class UsersMachine : public EditMachine {
 protected:
  std::string ListPath(const std::string& file) const { return BasesFolder() + "\\" + file; }

  // Adds the descriptions under the user's storage of the list (made when
  // missing, the file too).
  void File(const std::string& file, const std::string& user, const std::vector<Filed>& descriptions);

  // What a list holds: "user/number" -> the "Info" text up to its zero byte,
  // with "|prefix=genDict" for each direction stream in the storage's order.
  std::map<std::string, std::string> Contents(const std::string& file);

  // The bytes of a file, empty when it is missing.
  std::string FileBytes(const std::string& path);

  // The catalogue's bases from position 1 on: "name|owner|isPublic|uuid".
  static std::vector<std::string> Listed(const component::CatalogueObject& catalogue);
};

// "NAME=n\nUUID=u\n" as the text of Contents.
inline std::string InfoText(const std::string& name, const std::string& uuid) {
  return "NAME=" + name + "\nUUID=" + uuid + "\n";
}

// A saved base as an archive file at the Windows path: "BaseInfo" with
// "Info", the stream "er" ("Saved") and a stream for each of the other
// names, "Files" with the storage "er" holding "gendict.er". The path is
// returned.
std::string MakeArchive(const std::string& path, const std::string& name, const std::string& uuid,
                        const std::vector<std::string>& otherStreams = {});

ComPtr<IStorage> OpenCompound(const std::string& path, DWORD mode, HRESULT* status = nullptr);

}  // namespace zx::test
