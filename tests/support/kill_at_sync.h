// Running the administration tool as a process killed at its n-th durable
// write (Linux): the library of tests/support/kill_at_sync/ is preloaded and
// counts the program's syncs. The test program's tests.cmake defines
// ZX_KILL_AT_SYNC_LIBRARY, and ZX_TOOL_PATH where it runs the tool.
#pragma once

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/platform_root.h"

extern char** environ;

namespace zx::test {

struct KilledRun {
  bool killed = false;  // it died at the n-th sync
  int code = -1;        // its exit code when it ended by itself
};

// Runs a program (args[0] is its path) with this process's environment, less
// its LD_PRELOAD, and the settings ("NAME=value"), its output thrown away,
// killed at its n-th sync (0: never).
inline KilledRun RunProgramKilledAt(std::vector<std::string> args, std::vector<std::string> settings, long n) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  settings.push_back(std::string("LD_PRELOAD=") + ZX_KILL_AT_SYNC_LIBRARY);
  settings.push_back("ZX_KILL_AT_SYNC=" + std::to_string(n));
  std::vector<char*> env;
  for (char** entry = environ; *entry; ++entry)
    if (std::string(*entry).rfind("LD_PRELOAD=", 0) != 0) env.push_back(*entry);
  for (std::string& setting : settings) env.push_back(setting.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  KilledRun run;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return run;
  run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

#if defined(ZX_TOOL_PATH)
// Runs the tool in this program's root with the words, killed at the n-th
// sync (0: never).
inline KilledRun RunKilledAt(const std::vector<std::string>& words, long n) {
  std::vector<std::string> args = {ZX_TOOL_PATH, "--root", platform::Root()};
  args.insert(args.end(), words.begin(), words.end());
  return RunProgramKilledAt(std::move(args), {}, n);
}
#endif

}  // namespace zx::test
#endif
