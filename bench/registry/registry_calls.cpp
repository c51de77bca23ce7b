// The cost of each read call of the build's registry, per call, over a tree
// shaped like a catalogue: N keys of five values each, deep below
// HKEY_CURRENT_USER. Each measurement runs over all N keys; the first pass of
// the process and the median of the passes after it are printed:
//   build call first_us median_us
//
//   zx_bench_registry [--root-base DIR] [N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform_root.h"
#include "platform/registry.h"

namespace {

using zx::platform::Registry;
using Clock = std::chrono::steady_clock;

// Times single registry calls over N seeded keys and prints the first pass apart from the median
// of the later ones. main seeds the tree, then runs the passes in which each key is opened,
// queried, enumerated and closed, with one time slot per kind of call. The handles are shared by
// the slots, so their order within a pass is fixed. Two more measurements work from the parent key
// through PerCall, and the tree is deleted at the end.
constexpr int kPasses = 7;
// The position matters: the first name is the first query on a fresh handle, the other four are
// the repeated ones. The call counts 4 and 6 per key in main depend on there being five names.
const char* const kValueNames[] = {"Name", "Prefix", "DirID", "GenDict", "NeedRebuild"};

// The static reads the clock once, so every call gives the same path in a run, while separate runs
// get different ones.
std::string AreaPath() {
  static const std::string path =
      "Software\\ZexedbaseBench\\calls" + std::to_string(Clock::now().time_since_epoch().count() % 1000000007) +
      "\\Corvane\\Zext ED\\Bases";
  return path;
}

// Adding 1000000 gives names of equal length: 0 becomes {1000000} and 42 becomes {1000042}. The
// relative open near the end of main builds the same name and must follow any change here.
std::string KeyPath(int i) { return AreaPath() + "\\{" + std::to_string(1000000 + i) + "}"; }

// Ends the process on the first error, since a failed call would be timed as if it had done its
// work.
void Check(LONG status, const char* what) {
  if (status == ERROR_SUCCESS) return;
  std::fprintf(stderr, "%s failed: %ld\n", what, static_cast<long>(status));
  std::exit(1);
}

void Seed(Registry& reg, int keys) {
  for (int i = 0; i < keys; ++i) {
    HKEY key = nullptr;
    Check(reg.CreateKey(HKEY_CURRENT_USER, KeyPath(i).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
          "CreateKey");
    for (const char* name : kValueNames) {
      const std::string data = std::string(name) + " of " + std::to_string(i);
      Check(reg.SetValue(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                         static_cast<DWORD>(data.size() + 1)),
            "SetValue");
    }
    reg.CloseKey(key);
  }
}

// Removes the tree below HKEY_CURRENT_USER\Software\ZexedbaseBench.
void DeleteTree(Registry& reg, HKEY parent, const std::string& path) {
  HKEY key = nullptr;
  if (reg.OpenKey(parent, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  char name[261];
  // Index 0 is asked for again each time, because deleting a subkey moves the next one into its
  // place. Children go first and the key is closed before its own deletion, as DeleteKey takes
  // only a key without subkeys.
  DWORD length = sizeof name;
  while ((length = sizeof name, reg.EnumKey(key, 0, name, &length)) == ERROR_SUCCESS) DeleteTree(reg, key, name);
  reg.CloseKey(key);
  reg.DeleteKey(parent, path.c_str());
}

struct Timing {
  double first = 0;
  double median = 0;
};

// Microseconds per call of `pass`, which makes `calls` calls.
Timing PerCall(long calls, const std::function<void()>& pass) {
  // Divides the time of a pass by calls, so that number must match what the pass really does,
  // including a final call that ends an enumeration.
  std::vector<double> times;
  for (int i = 0; i < kPasses; ++i) {
    const auto start = Clock::now();
    pass();
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls);
  }
  Timing timing{times.front(), 0};
  // The first pass stays in front and out of the sort, as it may carry costs that later passes
  // don't.
  std::sort(times.begin() + 1, times.end());
  // With 7 passes the six later times lie at 1 to 6 and the index is 1 + 6 / 2 = 4, the upper of
  // the two middle ones.
  timing.median = times[1 + (times.size() - 1) / 2];
  return timing;
}

}  // namespace

int main(int argc, char** argv) {
  int keys = 1000;
  std::string rootBase = (std::filesystem::temp_directory_path() / "zxbench-registry").string();
  // Any argument that isn't the option is taken as N and raised to at least 1, so the divisions by
  // the number of calls never meet zero.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--root-base" && i + 1 < argc)
      rootBase = std::string(argv[++i]) + "/zxbench-registry";
    else
      keys = std::max(1, std::atoi(arg.c_str()));
  }
  // The clock value gives each run a folder of its own, which can be removed whole at the end.
  const std::string root = rootBase + "-" + std::to_string(Clock::now().time_since_epoch().count());
  // Has to happen before Seed writes its first key. Where the root can't be chosen, the keys go
  // into the user's real registry and DeleteTree removes them.
  if (zx::platform::RootIsSelectable()) {
    std::filesystem::create_directories(root);
    zx::platform::SetRoot(root);
  }
  const char* build = zx::platform::RootIsSelectable() ? "linux" : "windows";
  Registry& reg = zx::platform::SystemRegistry();
  Seed(reg, keys);

  std::vector<std::string> paths;
  // Built in advance, so that putting strings together isn't timed with OpenKey.
  for (int i = 0; i < keys; ++i) paths.push_back(KeyPath(i));
  // Filled by slot 0, used by slots 1 to 4 and closed by slot 5, in every pass.
  std::vector<HKEY> handles(keys, nullptr);
  char text[256];
  DWORD size = 0;
  auto report = [&](const char* call, const Timing& timing) {
    std::printf("%s %s %.3f %.3f\n", build, call, timing.first, timing.median);
    std::fflush(stdout);
  };

  // Each pass opens every key anew, reads its values and closes it.
  const char* names[] = {"OpenKey(7-level-path)", "QueryValue(first-on-handle)", "QueryValue(again)",
                         "QueryValue(missing)", "EnumValue", "CloseKey"};
  std::vector<std::vector<double>> times(std::size(names));
  for (int pass = 0; pass < kPasses; ++pass) {
    // Adds one time per pass to the slot. PerCall can't serve here, as it would repeat one kind of
    // call without opening fresh handles between.
    auto measure = [&](std::size_t slot, long calls, const std::function<void()>& work) {
      const auto start = Clock::now();
      work();
      times[slot].push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls);
    };
    // The path has seven levels: Software, ZexedbaseBench, the calls key, Corvane, Zext ED, Bases
    // and the numbered key.
    measure(0, keys, [&] {
      for (int i = 0; i < keys; ++i)
        Check(reg.OpenKey(HKEY_CURRENT_USER, paths[i].c_str(), 0, KEY_READ, &handles[i]), "OpenKey");
    });
    // Must directly follow the opening, so that this is the first query each handle sees.
    measure(1, keys, [&] {
      for (int i = 0; i < keys; ++i) {
        size = sizeof text;
        Check(reg.QueryValue(handles[i], kValueNames[0], nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              "QueryValue");
      }
    });
    measure(2, keys * 4L, [&] {
      for (int i = 0; i < keys; ++i)
        for (int v = 1; v < 5; ++v) {
          // The call replaces size with the data's length, so the next one needs the full size
          // again.
          size = sizeof text;
          Check(reg.QueryValue(handles[i], kValueNames[v], nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
                "QueryValue");
        }
    });
    measure(3, keys, [&] {
      for (int i = 0; i < keys; ++i) {
        size = sizeof text;
        // Not found is the expected answer. Anything else, success included, is a failure, and a
        // fixed error status is passed so that Check ends the process even then.
        if (reg.QueryValue(handles[i], "Missing", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) !=
            ERROR_FILE_NOT_FOUND)
          Check(ERROR_MORE_DATA, "QueryValue of a missing value");
      }
    });
    // Six calls per key: five values and the call that finds no more and ends the loop.
    measure(4, keys * 6L, [&] {
      for (int i = 0; i < keys; ++i)
        for (DWORD v = 0;; ++v) {
          char name[64];
          DWORD length = sizeof name;
          size = sizeof text;
          if (reg.EnumValue(handles[i], v, name, &length, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) !=
              ERROR_SUCCESS)
            break;
        }
    });
    measure(5, keys, [&] {
      for (int i = 0; i < keys; ++i) Check(reg.CloseKey(handles[i]), "CloseKey");
    });
  }
  for (std::size_t slot = 0; slot < times.size(); ++slot) {
    Timing timing{times[slot].front(), 0};
    std::sort(times[slot].begin() + 1, times[slot].end());
    timing.median = times[slot][1 + (times[slot].size() - 1) / 2];
    report(names[slot], timing);
  }

  HKEY area = nullptr;
  Check(reg.OpenKey(HKEY_CURRENT_USER, AreaPath().c_str(), 0, KEY_READ, &area), "OpenKey");
  // One call more than there are keys, for the one that ends the enumeration.
  report("EnumKey", PerCall(keys + 1L, [&] {
           for (DWORD i = 0;; ++i) {
             char name[64];
             DWORD length = sizeof name;
             if (reg.EnumKey(area, i, name, &length) != ERROR_SUCCESS) break;
           }
         }));
  // The figure is the mean of an open and a close, two calls per key. Building the name is inside
  // the timed part here.
  report("OpenKey+CloseKey(1-level-from-handle)", PerCall(keys * 2L, [&] {
           for (int i = 0; i < keys; ++i) {
             HKEY key = nullptr;
             const std::string name = "{" + std::to_string(1000000 + i) + "}";
             Check(reg.OpenKey(area, name.c_str(), 0, KEY_READ, &key), "OpenKey");
             reg.CloseKey(key);
           }
         }));
  // Closed before the deletion below, which removes this key too.
  reg.CloseKey(area);

  // AreaPath begins with this key, so the deletion takes all its levels and the N keys.
  DeleteTree(reg, HKEY_CURRENT_USER, "Software\\ZexedbaseBench");
  if (zx::platform::RootIsSelectable()) std::filesystem::remove_all(root);
  return 0;
}
