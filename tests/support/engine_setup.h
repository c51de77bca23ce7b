// The reference dictionary engine in tests: where its module is, its
// registration, and its call journal. Header-only: the test folder's
// tests.cmake defines ZX_ENGINE_FILE (the module's file in the build tree)
// and makes the engine a dependency.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/activation.h"
#include "platform/com.h"
#include "tests/support/sandbox.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace zx::test {

// The engine module as a Windows path (drive Z: is the file system's root
// on both builds).
inline std::string EngineModulePath() {
  std::string path = "Z:";
  for (char c : std::string(ZX_ENGINE_FILE)) path += (c == '/') ? '\\' : c;
  return path;
}

// Registers the engine through its own DllRegisterServer, in this process.
inline HRESULT RegisterEngine() { return platform::RegisterServerModule(EngineModulePath()); }
inline HRESULT UnregisterEngine() { return platform::RegisterServerModule(EngineModulePath(), true); }

// Whether the engine module is loaded in this process now.
inline bool EngineLoaded() {
#if defined(_WIN32)
  return GetModuleHandleA(EngineModulePath().c_str()) != nullptr;
#else
  void* handle = dlopen(ZX_ENGINE_FILE, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
#endif
}

// The engine's journal of received calls, kept in a file of the scratch
// folder while the object lives.
class EngineJournal {
 public:
  EngineJournal() : path_(ScratchFolderNative() + "/engine-journal.log") {
    std::remove(path_.c_str());
    Set(path_.c_str());
  }
  ~EngineJournal() { Set(nullptr); }
  EngineJournal(const EngineJournal&) = delete;
  EngineJournal& operator=(const EngineJournal&) = delete;

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::ifstream file(path_);
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }
  void Clear() const { std::remove(path_.c_str()); }

 private:
  static void Set(const char* value) {
#if defined(_WIN32)
    SetEnvironmentVariableA("ZXENGINE_JOURNAL", value);
#else
    if (value)
      setenv("ZXENGINE_JOURNAL", value, 1);
    else
      unsetenv("ZXENGINE_JOURNAL");
#endif
  }

  std::string path_;
};

}  // namespace zx::test
