// The main of every test program: GoogleTest inside the sandbox. On Windows a
// crash ends the process with a non-zero code (GoogleTest cannot catch it
// under Wine).
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/com.h"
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
  zx::test::InstallSandbox();
  const int result = RUN_ALL_TESTS();
  zx::test::RemoveSandbox();
  return result;
}
