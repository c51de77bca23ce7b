// AddAllBases and the final release in edit mode with users lists of N
// users of 10 private bases each (two directions per base), the freeing of
// the catalogue AddAllBases filled timed apart from it, against the raw
// walk of the same list (every user's and base's storage opened, "Info"
// read once: the storage floor beneath AddAllBases, without the records and
// the bases' folders). The first AddAllBases makes every listed base's
// folder; the later ones find them. The platform's own floor of that first
// call is a bare loop of its calls (CreateDirectoryW; mkdir) making as many
// folders in one new folder.
//
// The list is written by a process of its own ("seed"), as a client's
// program writes it, and read by another ("measure"), so that what the
// writing leaves in a process's memory does not weigh on the reading. The
// measuring prints one line:
//   build users descriptions first_ms addallbases_ms us_per_description walk_ms release_ms bare_folders_ms
//   records_freed_ms peak_kib
//
//   zx_bench_users seed|measure N [--root-base DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "catalogue/catalogue.h"
#include "platform/files.h"
#include "platform/platform_root.h"
#include "platform/com_ptr.h"
#include "platform/compound_files.h"
#include "platform/strings.h"
#include "users/users_list_files.h"
#include "users/users_lists.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
using zx::catalogue::BaseRecord;
using zx::catalogue::Catalogue;
using zx::catalogue::DirectionRecord;

constexpr int kBasesPerUser = 10;

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double MedianMs(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return Median(std::move(times));
}

DirectionRecord Direction(const std::string& prefix, const std::string& key) {
  DirectionRecord direction;
  direction.name = "Direction " + prefix;
  direction.prefix = prefix;
  direction.dirId = prefix == "er" ? 0x1A : 0x1B;
  direction.regKey = key;
  direction.genDict = "General";
  return direction;
}

// A catalogue held in memory only: the system base in the folder, nothing
// read from or written to the registry.
Catalogue SystemOnly(const std::string& folder) {
  Catalogue catalogue;
  BaseRecord system;
  system.name = "Kernel";
  system.isDefault = 1;
  system.isPublic = 1;
  system.basePath = folder + "\\EDBase";
  system.regKey = "Software\\Corvane\\Zerode6DO\\Directions";
  system.directions.Append(Direction("er", system.regKey + "\\EngRus"));
  system.directions.Append(Direction("re", system.regKey + "\\RusEng"));
  catalogue.bases.Append(system);
  return catalogue;
}

// The user's ten private bases after the system base.
void PrivateBases(Catalogue& catalogue, int user) {
  while (catalogue.bases.size() > 1) catalogue.bases.Remove(catalogue.bases.size() - 1);
  for (int b = 0; b < kBasesPerUser; ++b) {
    BaseRecord base;
    char uuid[64];
    std::snprintf(uuid, sizeof uuid, "{%08X-0000-4000-8000-%012X}", user, b);
    base.uuid = uuid;
    base.name = "Base " + std::to_string(user) + "." + std::to_string(b);
    // A base that no registry entry names goes into the entry only while
    // its folder is there: one folder of the machine serves them all.
    base.basePath = catalogue.bases[0].basePath;
    base.directions.Append(Direction("er", "x\\EngRus"));
    base.directions.Append(Direction("re", "x\\RusEng"));
    catalogue.bases.Append(base);
  }
}

// Opens every user's storage and every numbered storage of "Users.dat" and
// reads "Info" once; the number of descriptions read.
std::size_t RawWalk(const std::string& listPath) {
  using zx::users::ListElement;
  zx::ComPtr<IStorage> root;
  // The engine the component reads the list with.
  if (FAILED(zx::platform::OpenCompoundFile(listPath, zx::users::kOpenForReading, root.Put()))) return 0;
  std::size_t read = 0;
  std::vector<ListElement> users;
  zx::users::ListElements(root.Get(), &users);
  for (const ListElement& user : users) {
    zx::ComPtr<IStorage> userStorage;
    if (FAILED(zx::users::OpenStorage(root.Get(), user.name, zx::users::kOpenForReading, &userStorage))) continue;
    std::vector<ListElement> numbers;
    zx::users::ListElements(userStorage.Get(), &numbers);
    for (const ListElement& number : numbers) {
      zx::ComPtr<IStorage> description;
      if (FAILED(zx::users::OpenStorage(userStorage.Get(), number.name, zx::users::kOpenForReading, &description)))
        continue;
      zx::ComPtr<IStream> info;
      const std::u16string infoName = u"Info";
      if (FAILED(description->OpenStream(zx::users::Ole(infoName), nullptr, zx::users::kOpenForReading, 0, info.Put())))
        continue;
      char bytes[1024];
      ULONG got = 0;
      if (SUCCEEDED(info->Read(bytes, sizeof bytes, &got))) ++read;
    }
  }
  return read;
}

// Folders of the bases that the bare loop makes, as many as AddAllBases
// makes, with names of the same length.
std::string BareName(int n) {
  char name[64];
  std::snprintf(name, sizeof name, "{%08X-0000-4000-8000-%012X}", n / kBasesPerUser, n % kBasesPerUser);
  return name;
}

#if defined(_WIN32)
std::string Scratch(int users, bool fresh) {
  const std::string folder = "C:\\zxbench-users-" + std::to_string(users);
  if (fresh) std::filesystem::remove_all(folder);
  return folder;
}
void Remove(const std::string& folder) { std::filesystem::remove_all(folder); }
const char* kBuild = "windows";

bool MakeBareFolders(const std::string& folder, int count) {
  auto wide = [](const std::string& text) { return std::wstring(text.begin(), text.end()); };
  if (!CreateDirectoryW(wide(folder).c_str(), nullptr)) return false;
  for (int n = 0; n < count; ++n)
    if (!CreateDirectoryW(wide(folder + "\\" + BareName(n)).c_str(), nullptr)) return false;
  return true;
}
#else
std::string rootBase;
std::string Scratch(int users, bool fresh) {
  const std::string root = rootBase + "/" + std::to_string(users);
  if (fresh) {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "/drive_c");
  }
  zx::platform::SetRoot(root);
  return "C:\\bench";
}
void Remove(const std::string&) {
  std::filesystem::remove_all(rootBase);
}
const char* kBuild = "linux";

bool MakeBareFolders(const std::string& folder, int count) {
  const std::string native = zx::platform::NativePath(folder);
  if (mkdir(native.c_str(), 0777) != 0) return false;
  for (int n = 0; n < count; ++n)
    if (mkdir((native + "/" + BareName(n)).c_str(), 0777) != 0) return false;
  return true;
}
#endif

int Seed(int users) {
  const std::string folder = Scratch(users, true);
  zx::platform::SystemFileSystem().MakeFolder(folder);
  zx::platform::SystemFileSystem().MakeFolder(folder + "\\EDBase");
  Catalogue writer = SystemOnly(folder);
  for (int u = 0; u < users; ++u) {
    PrivateBases(writer, u);
    if (FAILED(zx::users::WriteUserEntry(writer, "user" + std::to_string(u)))) {
      std::fprintf(stderr, "cannot write the entry of user%d\n", u);
      return 1;
    }
  }
  return 0;
}

int Measure(int users) {
  const std::string folder = Scratch(users, false);
  // Enough runs that a median of the shared machine's timings holds still
  // at every size (the smallest sizes run in well under a millisecond).
  const int runs = users >= 1000 ? 7 : (users >= 100 ? 21 : 41);
  std::size_t listed = 0;
  HRESULT added = S_OK;
  const double first = MedianMs(1, [&] {
    Catalogue catalogue = SystemOnly(folder);
    added = zx::users::AddAllBases(catalogue);
  });
  // AddAllBases on its own, and apart from it the freeing of the catalogue
  // it filled (the records of every base listed).
  std::vector<double> addTimes;
  std::vector<double> freeTimes;
  for (int i = 0; i < runs; ++i) {
    auto catalogue = std::make_unique<Catalogue>(SystemOnly(folder));
    const auto start = Clock::now();
    if (SUCCEEDED(added)) added = zx::users::AddAllBases(*catalogue);
    const auto done = Clock::now();
    listed = catalogue->bases.size() - 1;
    catalogue.reset();
    const auto freed = Clock::now();
    addTimes.push_back(std::chrono::duration<double, std::milli>(done - start).count());
    freeTimes.push_back(std::chrono::duration<double, std::milli>(freed - done).count());
  }
  const double addAll = Median(addTimes);
  const double freeing = Median(freeTimes);
  if (FAILED(added)) {
    std::fprintf(stderr, "AddAllBases failed with 0x%08lX\n", static_cast<unsigned long>(added));
    return 1;
  }
  const std::size_t descriptions = static_cast<std::size_t>(users) * kBasesPerUser;
  if (listed != descriptions) {
    std::fprintf(stderr, "AddAllBases listed %zu bases, expected %zu\n", listed, descriptions);
    return 1;
  }
  std::size_t walked = 0;
  const double walk = MedianMs(runs, [&] { walked = RawWalk(folder + "\\Bases\\Users.dat"); });
  if (walked != descriptions) {
    std::fprintf(stderr, "the walk read %zu descriptions, expected %zu\n", walked, descriptions);
    return 1;
  }
  // The final release of a catalogue in edit mode for one user, its entry
  // replaced in a file holding all the others.
  Catalogue editing = SystemOnly(folder);
  PrivateBases(editing, users / 2);
  editing.editMode = 1;
  editing.editUser = "user" + std::to_string(users / 2);
  const double release = MedianMs(runs, [&] { zx::users::FinalRelease(editing); });
  bool made = true;
  const double bare = MedianMs(1, [&] { made = MakeBareFolders(folder + "\\Bare", static_cast<int>(descriptions)); });
  if (!made) {
    std::fprintf(stderr, "the bare loop could not make the folders\n");
    return 1;
  }
  std::printf("%s %d %zu %.3f %.3f %.2f %.3f %.3f %.3f %.3f %ld\n", kBuild, users, descriptions, first, addAll,
              addAll * 1000.0 / static_cast<double>(descriptions), walk, release, bare, freeing, zx::bench::PeakKib());
  std::fflush(stdout);
  Remove(folder);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#if !defined(_WIN32)
  rootBase = (std::filesystem::temp_directory_path() / "zxbench-users").string();
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--root-base") {
#if !defined(_WIN32)
      rootBase = args[i + 1] + "/zxbench-users";
#endif
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      break;
    }
  if (args.size() != 2 || (args[0] != "seed" && args[0] != "measure")) {
    std::fprintf(stderr, "usage: zx_bench_users seed|measure N [--root-base DIR]\n");
    return 2;
  }
  const int users = std::atoi(args[1].c_str());
  return args[0] == "seed" ? Seed(users) : Measure(users);
}
