// The main of every test program: GoogleTest inside the sandbox. On Windows a
// crash ends the process with a non-zero code (GoogleTest cannot catch it
// under Wine). A run that asks for a code page (ZX_EXPECT_CODE_PAGE, set by
// the test registration for the runs under each code page) fails at once
// when the program finds another one, so that no run passes under a code
// page it was not meant for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/com.h"
#include "platform/strings.h"
#include "tests/support/sandbox.h"

#if defined(_WIN32)
namespace {
LONG WINAPI OnCrash(EXCEPTION_POINTERS* info) {
  std::fprintf(stderr, "test program crashed: exception 0x%08lx\n",
               static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}
}  // namespace
#endif

int main(int argc, char** argv) {
#if defined(_WIN32)
  SetUnhandledExceptionFilter(OnCrash);
#endif
  testing::InitGoogleTest(&argc, argv);
  const unsigned codePage = zx::platform::SystemCodePage();
  std::printf("system code page %u\n", codePage);
  if (const char* expected = std::getenv("ZX_EXPECT_CODE_PAGE"); expected && *expected) {
    if (std::to_string(codePage) != expected) {
      std::fprintf(stderr, "this run is meant for code page %s, but the system code page is %u\n", expected, codePage);
      return 1;
    }
  }
  zx::test::InstallSandbox();
  const int result = RUN_ALL_TESTS();
  zx::test::RemoveSandbox();
  return result;
}
