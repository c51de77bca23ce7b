// Opening the users lists without ever losing one. "Missing" and
// "unreadable" are different answers: only a missing list is started anew;
// a damaged one is moved whole into the bases folder's "Lost" before a new
// one takes its place; a list another program holds open is waited for, for
// a bounded time; and any other failure is handed back with the file left as
// it is.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "platform/com.h"
#include "platform/com_ptr.h"

namespace zx::users {

// How long a list that another program holds open is waited for.
inline constexpr std::chrono::milliseconds kListWait{30000};

// What the work on the users lists met, for the caller to tell.
struct ListNotes {
  struct SetAside {
    std::string path;    // the list's path
    std::string keptAs;  // where its bytes are now, in "Lost"
    HRESULT status;      // why it could not be read
  };
  struct Unreadable {
    std::string path;
    HRESULT status;
  };
  // A base whose description an entry written could not hold.
  struct LeftOut {
    std::string name;
    HRESULT status;
  };
  // Called once for each list an operation starts to wait for.
  std::function<void(const std::string& path)> onWait;
  std::chrono::milliseconds wait = kListWait;
  std::vector<SetAside> setAside;
  std::vector<Unreadable> unreadable;
  std::vector<LeftOut> leftOut;
};

// Statuses that say the file is there but is no whole compound file: not
// one at all (an empty or foreign file), a damaged header, a damaged
// structure.
bool IsDamage(HRESULT status);
// Statuses that say the file is not there.
bool IsMissing(HRESULT status);
// Statuses that say another holder has it open.
bool IsHeld(HRESULT status);

// Opens the list for reading, waiting while another program holds it.
// STG_E_FILENOTFOUND (or STG_E_PATHNOTFOUND) when it is missing; any other
// failure is also noted in notes->unreadable.
HRESULT OpenListForReading(const catalogue::Catalogue& catalogue, const char* fileName, ListNotes* notes,
                           ComPtr<IStorage>* root);

// Opens the list for writing, waiting while another program holds it, and
// reads it through first. A missing list is created; a damaged one (a file
// that does not open as a compound file, or one in which a part does not
// read back) is moved whole into "Lost" under a name of its own, noted in
// notes->setAside, and a new list is created in its place. Any other failure
// (the wait running out included) is answered with the file left as it was.
// With create false a missing list answers STG_E_FILENOTFOUND and a damaged
// one its status, nothing moved.
HRESULT OpenListForWriting(const catalogue::Catalogue& catalogue, const char* fileName, ListNotes* notes,
                           ComPtr<IStorage>* root, bool create = true);

// Every storage and stream of the storage opened and read through; the
// first failure.
HRESULT ReadThrough(IStorage* storage);
// The same for one child of parent: a storage as ReadThrough reads it, a
// stream to its end.
HRESULT ReadThroughChild(IStorage* parent, const std::u16string& name, DWORD type);

}  // namespace zx::users
