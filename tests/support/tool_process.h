// Running the administration tool as a process from a test. The test
// program's tests.cmake defines ZX_TOOL_PATH as the tool's file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/platform_root.h"
#include "platform/strings.h"
#include "tests/support/sandbox.h"
#include "tests/support/tool_run.h"

#include <vector>

#if defined(_WIN32)
#include "platform/com.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
extern char** environ;
#endif

namespace zx::test {

inline std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// A registry file's string: backslashes and quotes escaped.
inline std::string RegString(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return "\"" + out + "\"";
}

// The tool's command line up to its command words: on Linux in this test
// program's platform root, under Wine the tool's Linux path reached through Z:.
inline std::string ToolCommand() {
  const std::string path = ZX_TOOL_PATH;
#if defined(_WIN32)
  std::string windows = "Z:";
  for (char c : path) windows += c == '/' ? '\\' : c;
  return Quote(windows);
#else
  return Quote(path) + " --root " + Quote(platform::Root());
#endif
}

// A test that runs the tool to its end, and the scratch files it hands the
// tool or reads back; Base is the test's own fixture.
template <class Base = ::testing::Test>
class ToolRunner : public Base {
 public:
  // A file of this program's scratch folder as the host names it (a POSIX
  // path on Linux, which the tool turns into a Z: path itself), its bytes
  // written, and read back (empty when it is missing).
  static std::string Native(const std::string& name) { return ScratchFolderNative() + "/" + name; }
  static void Write(const std::string& name, const std::string& bytes) { WriteNative(Native(name), bytes); }
  static std::string Read(const std::string& name) { return ReadNative(Native(name)); }

  // Runs the tool with the rest of its command line (words quoted where
  // needed); its exit code, with what it wrote in out_ and errors_ and in
  // the files NAME-out.txt and NAME-err.txt (emptied before it starts, so
  // that they can be read while it runs).
  int Run(const std::string& words, const std::string& name = "run") {
    return RunLine(ToolCommand() + " " + words, name);
  }
  // The same for a whole command line (on Linux as a shell runs it).
  int RunLine(const std::string& line, const std::string& name = "run") {
    const std::string outFile = name + "-out.txt", errFile = name + "-err.txt";
    Write(outFile, "");
    Write(errFile, "");
    const int status = RunCommandLine(line, Native(outFile), Native(errFile));
    out_ = Read(outFile);
    errors_ = Read(errFile);
    return status;
  }
  bool Says(const std::string& text) const { return out_.find(text) != std::string::npos; }
  bool Complains(const std::string& text) const { return errors_.find(text) != std::string::npos; }

  // The keys of a registry file (what follows its REGEDIT4 header) written
  // into the tool's machine by the tool's own import.
  void ImportKeys(const std::string& name, const std::string& keys) {
    Write(name, "REGEDIT4\r\n\r\n" + keys);
    ASSERT_EQ(Run("reg import " + Quote(Native(name))), 0) << name << ": " << errors_;
  }

  std::string out_;
  std::string errors_;
};

// The tool's machine for a test: empty when the test begins, and emptied of
// the system's and the bases' keys when it ends. On Linux it is the
// sandbox's root; under Wine the build prefix's registry, the tests' alone:
// a system found there was left by a run that did not finish, and is left
// as found for a look, and the test fails rather than pass untested.
template <class Base = ::testing::Test>
class ToolMachine : public ToolRunner<Base> {
 public:
  // Fails the test when the tool's machine holds a system already.
  void ExpectEmptyMachine() {
    if (this->Run("list --json") == 0) {
      foundMachine_ = true;
      FAIL() << "the tool's machine holds a system already, left by an earlier run; remove the Windows build's "
                "wineprefix to start again";
    }
    ASSERT_TRUE(this->Complains("holds no installed system")) << this->errors_;
  }
  // The system base "Kernel" with its folder and system files' folder and
  // the direction EngRus (er, 0x1A), through the tool's import.
  void SeedKernel(const std::string& systemFolder, const std::string& systemFiles) {
    const std::string system = "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\Zerode6DO";
    this->ImportKeys("seed.reg", system + "]\r\n\"NAME\"=\"Kernel\"\r\n\r\n" + system + "\\Directions]\r\n\"EdBasePath\"=" +
                               RegString(systemFolder) + "\r\n\"Path\"=" + RegString(systemFiles) + "\r\n\r\n" +
                               system +
                               "\\Directions\\EngRus]\r\n\"Name\"=\"English-Russian\"\r\n\"Prefix\"=\"er\"\r\n"
                               "\"DirID\"=\"1A\"\r\n");
  }
  // Removes what the tests write into the tool's machine; nothing when the
  // machine was found holding a system.
  void EmptyMachine() {
    if (foundMachine_) return;
    this->Write("cleanup.reg", "REGEDIT4\r\n\r\n[-HKEY_LOCAL_MACHINE\\Software\\Corvane]\r\n\r\n"
                               "[-HKEY_CURRENT_USER\\Software\\Corvane]\r\n");
    this->Run("reg import " + Quote(this->Native("cleanup.reg")));
  }

 private:
  bool foundMachine_ = false;
};

// The tool running as a process of its own, started with its command words
// (in this program's platform root on Linux), its output thrown away (on
// Linux its errors into errorsFile when one is named); with readErrors its
// error stream comes to this process through a pipe instead. Destroying it
// waits for it to end.
class ToolProcess {
 public:
  explicit ToolProcess(const std::vector<std::string>& words, const std::string& errorsFile = std::string(),
                       bool readErrors = false) {
#if defined(_WIN32)
    (void)errorsFile;
    std::string line = ToolCommand();
    for (const std::string& word : words) line += " " + Quote(word);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    HANDLE writeEnd = nullptr;
    if (readErrors) {
      SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
      if (!CreatePipe(&errors_, &writeEnd, &inherited, 0)) {
        ADD_FAILURE() << "cannot make a pipe for the tool's errors: " << LastErrorText();
        return;
      }
      SetHandleInformation(errors_, HANDLE_FLAG_INHERIT, 0);
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
      startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
      startup.hStdError = writeEnd;
    }
    PROCESS_INFORMATION info{};
    if (StartProgram(line, startup, readErrors, info)) {
      CloseHandle(info.hThread);
      process_ = info.hProcess;
    }
    if (writeEnd) CloseHandle(writeEnd);
#else
    std::vector<std::string> args = {ZX_TOOL_PATH, "--root", platform::Root()};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (readErrors && pipe2(pipeEnds, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "cannot make a pipe for the tool's errors: " << std::strerror(errno);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (readErrors) {
      posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    } else {
      posix_spawn_file_actions_addopen(&actions, 2, errorsFile.empty() ? "/dev/null" : errorsFile.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ)) {
      ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(failed);
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (readErrors) {
      close(pipeEnds[1]);
      errors_ = pipeEnds[0];
    }
#endif
  }
  ~ToolProcess() {
    Wait();
#if defined(_WIN32)
    if (errors_) CloseHandle(errors_);
#else
    if (errors_ >= 0) close(errors_);
#endif
  }

  // Reads the error stream (readErrors) until it holds the text or ends;
  // what it read. ErrorsToEnd reads until it ends.
  std::string ErrorsToEnd() { return ErrorsUntil(std::string()); }
  std::string ErrorsUntil(const std::string& text) {
    std::string read;
    char buffer[256];
    while (text.empty() || read.find(text) == std::string::npos) {
#if defined(_WIN32)
      DWORD got = 0;
      if (!errors_ || !::ReadFile(errors_, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
#else
      if (errors_ < 0) break;
      const ssize_t got = ReadSome(buffer, sizeof buffer);
      if (got <= 0) break;
#endif
      read.append(buffer, static_cast<std::size_t>(got));
    }
    return read;
  }
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  bool Started() const {
#if defined(_WIN32)
    return process_ != nullptr;
#else
    return pid_ > 0;
#endif
  }
  // Whether it has ended, without waiting.
  bool Ended() {
    if (ended_ || !Started()) return true;
#if defined(_WIN32)
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) return false;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    code_ = static_cast<int>(code);
    CloseHandle(process_);
    process_ = nullptr;
#else
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
    ended_ = true;
    return true;
  }
#if !defined(_WIN32)
  // Ctrl-C, as a terminal sends it: delivered while the process is held, so
  // that it comes in the middle of what the process was doing.
  void Interrupt() {
    if (!Started() || ended_) return;
    kill(pid_, SIGSTOP);
    kill(pid_, SIGINT);
    kill(pid_, SIGCONT);
  }
#endif
  // Waits for the end; the exit code (-1 when it never started).
  int Wait() {
    if (!ended_ && Started()) {
#if defined(_WIN32)
      WaitForSingleObject(process_, INFINITE);
#else
      int status = 0;
      if (waitpid(pid_, &status, 0) == pid_) {
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        ended_ = true;
      }
#endif
      Ended();
    }
    return code_;
  }

 private:
#if defined(_WIN32)
  HANDLE process_ = nullptr;
  HANDLE errors_ = nullptr;
#else
  ssize_t ReadSome(char* buffer, std::size_t size) {
    ssize_t got;
    while ((got = ::read(errors_, buffer, size)) < 0 && errno == EINTR) {
    }
    return got;
  }
  pid_t pid_ = -1;
  int errors_ = -1;
#endif
  bool ended_ = false;
  int code_ = -1;
};

}  // namespace zx::test
