/*
 * Starts programs for tests with their standard streams redirected, waits for them and turns their
 * end into an int, once for Windows and once for POSIX. In both builds RunCommandLine is the whole
 * path: it names the streams' files, has StartProgram start the child and blocks until the child
 * ends. A failure to start or to wait is added to the running GoogleTest test where it happens,
 * and callers see just -1 or false. ReadNative and WriteNative serve both builds.
 */
#include "tests/support/tool_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#if defined(_WIN32)
#include "platform/com.h"
#include "platform/status_text.h"
#include "platform/strings.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
extern char** environ;
#endif

namespace zx::test {

std::string ReadNative(const std::string& path) {
  // Binary mode keeps "\r\n" as two bytes on Windows. A stream that did not open is at its end at
  // once, which gives the empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteNative(const std::string& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of this statement, so a program started
  // next finds the bytes in the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

#if defined(_WIN32)
std::string LastErrorText() {
  // Taken first, because the calls below may change the thread's last error. The lookup wants an
  // HRESULT, so 2 is passed as 0x80070002, while the text shows the plain 2.
  const DWORD code = GetLastError();
  const std::string words = platform::SystemStatusWords(HRESULT_FROM_WIN32(code));
  return (words.empty() ? std::string("error") : words) + " (" + std::to_string(code) + ")";
}

namespace {

// A handle the started program inherits, or nullptr with the failure added.
class InheritedFile {
 public:
  InheritedFile(const std::string& path, DWORD access, DWORD disposition) {
    // TRUE makes the handle inheritable; without it the number handed to the child would name
    // nothing there.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const std::u16string wide = platform::ToUtf16(path);
    // Sharing everything lets a test read the output file while the program still writes to it.
    handle_ = CreateFileW(reinterpret_cast<const wchar_t*>(wide.c_str()), access,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited, disposition,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
      ADD_FAILURE() << "cannot open " << path << " for a program's standard stream: " << LastErrorText();
      // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null. Turning it into null leaves
      // Get's callers and the destructor one value to test.
      handle_ = nullptr;
    }
  }
  ~InheritedFile() {
    if (handle_) CloseHandle(handle_);
  }
  InheritedFile(const InheritedFile&) = delete;
  InheritedFile& operator=(const InheritedFile&) = delete;
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace

bool StartProgram(const std::string& line, STARTUPINFOW& startup, bool inheritHandles, PROCESS_INFORMATION& started) {
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    // CreateProcessW may write into the line it is given.
    std::u16string wide = platform::ToUtf16(line);
    // With no application name given, the system takes the program from the line's first word.
    if (CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(wide.data()), nullptr, nullptr, inheritHandles ? TRUE : FALSE,
                       CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started))
      return true;
    // Under Wine on a loaded machine the new process now and then ends
    // before its start is complete, before any code of the program has run;
    // that start alone is tried again, and said.
    if (GetLastError() == ERROR_INTERNAL_ERROR && attempt < kAttempts) {
      std::fprintf(stderr, "the system could not complete the start of %s: %s; starting it again\n", line.c_str(),
                   LastErrorText().c_str());
      // Attempts 1 and 2 can come back here; a third failure goes on to the report below.
      continue;
    }
    ADD_FAILURE() << "cannot start " << line << ": " << LastErrorText();
    return false;
  }
}

int RunCommandLine(const std::string& line, const std::string& outPath, const std::string& errPath) {
  // These three stay open until the function returns, which is after the child's end, and then
  // close themselves.
  const InheritedFile input("NUL", GENERIC_READ, OPEN_EXISTING);
  const InheritedFile output(outPath, GENERIC_WRITE, CREATE_ALWAYS);
  const InheritedFile errors(errPath, GENERIC_WRITE, CREATE_ALWAYS);
  if (!input.Get() || !output.Get() || !errors.Get()) return -1;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Without this flag the three handles below are ignored.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.Get();
  startup.hStdOutput = output.Get();
  startup.hStdError = errors.Get();
  PROCESS_INFORMATION process{};
  if (!StartProgram(line, startup, true, process)) return -1;
  CloseHandle(process.hThread);
  DWORD code = 0;
  // The exit code is asked for only after the wait succeeded; a process still running would answer
  // STILL_ACTIVE.
  const bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(process.hProcess, &code);
  if (!ended) ADD_FAILURE() << "cannot wait for the end of " << line << ": " << LastErrorText();
  CloseHandle(process.hProcess);
  // The cast keeps the bits, so a crash code such as 0xC0000005 comes back as -1073741819.
  return ended ? static_cast<int>(code) : -1;
}

#else

pid_t StartProgram(const std::vector<std::string>& args, const std::string& outPath, const std::string& errPath) {
  if (args.empty()) {
    ADD_FAILURE() << "no program to start";
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The files are opened in the child as descriptors 0, 1 and 2, so the test program's own streams
  // are untouched.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // argv needs writable characters, which the const args cannot give. The copy must not grow or
  // change once its pointers are taken.
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  // posix_spawn does not search PATH, so the first word must be a path. It returns the error
  // number, which is why the message uses that and not errno.
  const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) {
    std::string line;
    for (const std::string& word : args) line += (line.empty() ? "" : " ") + word;
    ADD_FAILURE() << "cannot start " << line << ": " << std::strerror(started);
    return -1;
  }
  return child;
}

int WaitForProgram(pid_t child) {
  int status = 0;
  pid_t waited;
  // A signal handled by the test program can interrupt the wait while the child still runs; the
  // wait then starts over.
  while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  if (waited != child) {
    ADD_FAILURE() << "cannot wait for the end of process " << child << ": " << std::strerror(errno);
    return -1;
  }
  // A real exit code lies between 0 and 255, so -1 cannot be mistaken for one.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunCommandLine(const std::string& line, const std::string& outPath, const std::string& errPath) {
  // What gets started is the shell, so a command it cannot find shows as the shell's exit code
  // 127, not as a failed start.
  const pid_t child = StartProgram({"/bin/sh", "-c", line}, outPath, errPath);
  return child < 0 ? -1 : WaitForProgram(child);
}

#endif

}  // namespace zx::test
