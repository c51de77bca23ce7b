// Catalogue creation with N bases of four directions each, against the raw
// cost of the same registry reads made straight through the platform's
// registry (the floor). Prints one line per N:
//   build bases creation_ms floor_ms ratio us_per_base
//
//   zx_bench_catalogue [--root-base DIR] N...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "component/catalogue_object.h"
#include "platform/platform_root.h"
#include "platform/registry.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

using zx::platform::Registry;
using Clock = std::chrono::steady_clock;

// Measures how long a catalogue takes to create as the number of bases grows, and compares it with
// bare registry reads. For each N, main gives the process an empty registry through FreshRegistry,
// fills it with Seed, then times creation and RawReads with MedianMs over the same keys. The
// counts both sides return are checked before a line is printed, so a figure stands only for a
// complete load. The registry is reached through one Registry reference, while FreshRegistry
// changes what lies behind it.
const char* kSystemKey = "Software\\Corvane\\Zerode6DO";
const char* kBasesKey = "SOFTWARE\\Corvane\\ZEXT6\\Zext ED\\Bases";

// Ends the process on failure, so callers never get a null key. The caller owns the key and must
// close it.
HKEY Create(Registry& reg, HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (reg.CreateKey(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    std::exit(1);
  }
  return key;
}

void SetString(Registry& reg, HKEY key, const char* name, const std::string& value) {
  reg.SetValue(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
}

// Expects an empty registry from FreshRegistry, since bases left from a larger N would be counted
// too.
void Seed(Registry& reg, int bases) {
  HKEY system = Create(reg, HKEY_LOCAL_MACHINE, kSystemKey);
  SetString(reg, system, "NAME", "System");
  reg.CloseKey(system);
  for (int b = 0; b < bases; ++b) {
    char uuid[64];
    // The product wraps at 32 bits and scatters the first group, while the last group keeps b and
    // so keeps names unique. b = 1 gives 9E3779B1 and b = 2 gives 3C6EF362, so name order differs
    // from creation order.
    std::snprintf(uuid, sizeof uuid, "{%08X-0000-4000-8000-%012X}", b * 2654435761u, b);
    const std::string baseKey = std::string(kBasesKey) + "\\" + uuid;
    HKEY base = Create(reg, HKEY_LOCAL_MACHINE, baseKey);
    SetString(reg, base, "NAME", "Base " + std::to_string(b));
    reg.CloseKey(base);
    HKEY directions = Create(reg, HKEY_LOCAL_MACHINE, baseKey + "\\Directions");
    // RawReads asks for EdBasePath but not for Path, so of these two values only one enters the
    // expected count in main.
    SetString(reg, directions, "EdBasePath", std::string("C:\\Zexed\\Bases\\") + uuid);
    SetString(reg, directions, "Path", std::string("C:\\Zexed\\Bases\\") + uuid);
    for (int d = 0; d < 4; ++d) {
      // The path is relative to the open directions key, which therefore stays open until the loop
      // is done.
      HKEY direction = Create(reg, directions, "d" + std::to_string(d));
      SetString(reg, direction, "Name", "Direction " + std::to_string(d));
      SetString(reg, direction, "Prefix", "p" + std::to_string(d));
      SetString(reg, direction, "DirID", std::to_string(d + 1));
      SetString(reg, direction, "GenDict", "gendict.p" + std::to_string(d));
      // The one value stored as a number; its size is the 4 bytes of a DWORD, with no terminating
      // null to add.
      const DWORD zero = 0;
      reg.SetValue(direction, "NeedRebuild", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4);
      reg.CloseKey(direction);
    }
    reg.CloseKey(directions);
  }
}

// The same opens, enumerations and reads that loading makes, without the
// records and objects around them.
long RawReads(Registry& reg) {
  long values = 0;
  char text[1024];
  // QueryValue overwrites size with the length of the data, so it is set again for each read. Only
  // successful reads are counted, which lets main notice a missing value.
  auto read = [&](HKEY key, const char* name) {
    DWORD size = sizeof text;
    if (reg.QueryValue(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS) ++values;
  };
  HKEY bases = nullptr;
  // Zero values can't match the count expected for a seeded registry, so main reports the failure.
  if (reg.OpenKey(HKEY_LOCAL_MACHINE, kBasesKey, 0, KEY_READ, &bases) != ERROR_SUCCESS) return 0;
  for (DWORD i = 0;; ++i) {
    char name[261];
    // In and out parameter: the buffer's size going in, the name's length coming out. It must be
    // reset for each index, or a longer name after a shorter one would not fit.
    DWORD length = sizeof name;
    if (reg.EnumKey(bases, i, name, &length) != ERROR_SUCCESS) break;
    const std::string baseKey = std::string(kBasesKey) + "\\" + name;
    HKEY base = nullptr;
    reg.OpenKey(HKEY_LOCAL_MACHINE, baseKey.c_str(), 0, KEY_READ, &base);
    read(base, "NAME");
    reg.CloseKey(base);
    const std::string directionsKey = baseKey + "\\Directions";
    HKEY directions = nullptr;
    reg.OpenKey(HKEY_LOCAL_MACHINE, directionsKey.c_str(), 0, KEY_READ, &directions);
    read(directions, "EdBasePath");
    for (DWORD d = 0;; ++d) {
      char sub[261];
      DWORD subLength = sizeof sub;
      if (reg.EnumKey(directions, d, sub, &subLength) != ERROR_SUCCESS) break;
      HKEY direction = nullptr;
      // Opened by its full path from the machine root, not relative to the directions key, so the
      // cost of walking the path is part of the floor.
      reg.OpenKey(HKEY_LOCAL_MACHINE, (directionsKey + "\\" + sub).c_str(), 0, KEY_READ, &direction);
      for (const char* value : {"Name", "Prefix", "DirID", "GenDict", "NeedRebuild"}) read(direction, value);
      reg.CloseKey(direction);
    }
    reg.CloseKey(directions);
  }
  reg.CloseKey(bases);
  return values;
}

// Runs the work at least once. The run counts main passes are odd, so the middle element is the
// true median: with 15 runs it is times[7], the eighth smallest.
double MedianMs(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

#if defined(_WIN32)
// The machine roots redirected to a scratch key of this run.
void FreshRegistry(int bases) {
  // Kept between calls, because the redirection of one N has to be undone and its key closed
  // before the next N gets its own.
  static HKEY machine = nullptr;
  static const std::string scratch = "Software\\ZexedbaseBench\\" + std::to_string(GetCurrentProcessId());
  // Undo the redirection first, then close the old key and delete the tree, and only then create
  // and redirect to the new one. The process id in the path keeps runs side by side apart.
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  if (machine) RegCloseKey(machine);
  RegDeleteTreeA(HKEY_CURRENT_USER, scratch.c_str());
  RegCreateKeyExA(HKEY_CURRENT_USER, (scratch + "\\" + std::to_string(bases)).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                  nullptr, &machine, nullptr);
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine);
}
void CleanUp() {
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\ZexedbaseBench\\" + std::to_string(GetCurrentProcessId())).c_str());
}
const char* kBuild = "windows";
#else
std::string rootBase;
void FreshRegistry(int bases) {
  const std::string root = rootBase + "/" + std::to_string(bases);
  // Clears what an earlier run with the same N left, so that Seed starts from nothing.
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  zx::platform::SetRoot(root);
}
void CleanUp() { std::filesystem::remove_all(rootBase); }
const char* kBuild = "linux";
#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
#if !defined(_WIN32)
  // CleanUp removes rootBase as a whole. The suffix with the process id makes it a folder of this
  // run, so the temporary folder or the DIR given by --root-base stays.
  rootBase = (std::filesystem::temp_directory_path() / ("zxbench-" + std::to_string(::getpid()))).string();
#endif
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--root-base" && i + 1 < argc) {
#if !defined(_WIN32)
      rootBase = std::string(argv[++i]) + "/zxbench-" + std::to_string(::getpid());
#else
      // Steps over DIR, which has no use on Windows, so that it isn't taken for a count.
      ++i;
#endif
    } else {
      counts.push_back(std::atoi(arg.c_str()));
    }
  }
  if (counts.empty()) counts = {1, 100, 1000, 10000};

  Registry& reg = zx::platform::SystemRegistry();
  for (int bases : counts) {
    FreshRegistry(bases);
    Seed(reg, bases);
    // Fewer runs as N grows, to bound the total time: 15 below 1000, 5 from 1000 and 3 from 10000.
    const int runs = bases >= 10000 ? 3 : (bases >= 1000 ? 5 : 15);
    long loaded = 0;
    // The catalogue pointer ends with the lambda, so its release is timed along with the creation.
    const double creation = MedianMs(runs, [&] {
      zx::ComPtr<zx::component::CatalogueObject> catalogue = zx::component::CreateCatalogue();
      loaded = static_cast<long>(catalogue->State().bases.size());
    });
    long values = 0;
    const double floor = MedianMs(runs, [&] { values = RawReads(reg); });
    // The catalogue lists the N seeded bases and one more. The raw reads find 22 values per base:
    // its NAME, its EdBasePath and five values in each of four directions, 2 + 4 * 5.
    if (loaded != bases + 1 || values != bases * 22L) {
      std::fprintf(stderr, "loaded %ld bases and read %ld values, expected %d and %ld\n", loaded, values, bases + 1,
                   bases * 22L);
      return 1;
    }
    std::printf("%s %d %.3f %.3f %.2f %.2f\n", kBuild, bases, creation, floor, floor > 0 ? creation / floor : 0.0,
                creation * 1000.0 / bases);
    // Large counts take long, so each line is pushed out as soon as it is known.
    std::fflush(stdout);
  }
  CleanUp();
  return 0;
}
