// Statuses in words for the tools: the same words on both builds, a Win32
// error reads alike on its own and carried as an HRESULT, and a status
// outside the table still shows its number (under Windows with the
// system's own words).
#include "platform/status_text.h"

#include <gtest/gtest.h>

#include "catalogue/catalogue.h"

namespace zx::platform {
namespace {

TEST(StatusText, WordsAndNumberAlikeOnBothBuilds) {
  struct Case {
    HRESULT status;
    const char* text;
  };
  const Case cases[] = {
      {HRESULT_FROM_WIN32(ERROR_REGISTRY_CORRUPT), "a registry database file is damaged (0x800703F7)"},
      {HRESULT_FROM_WIN32(ERROR_REGISTRY_IO_FAILED), "a registry database file could not be read or written (0x800703F8)"},
      {E_ACCESSDENIED, "access denied (0x80070005)"},
      {HRESULT_FROM_WIN32(ERROR_DISK_FULL), "the disk is full (0x80070070)"},
      {RPC_E_DISCONNECTED,
       "the object is disconnected: its base or direction is gone, or its catalogue was released (0x80010108)"},
      {E_FAIL, "unspecified failure (0x80004005)"},
      {catalogue::kNoInstalledSystem,
       "no system is installed: the system base is not registered, or has no folder (0x80070645)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, StatusText(c.status));
  EXPECT_EQ("access denied (error 5)", ErrorText(ERROR_ACCESS_DENIED));
  EXPECT_EQ("the registry key has been deleted (error 1018)", ErrorText(ERROR_KEY_DELETED));
}

TEST(StatusText, StatusOutsideTheTableKeepsItsNumber) {
  const std::string unknown = StatusText(static_cast<HRESULT>(0x8BAD0001u));
  EXPECT_NE(std::string::npos, unknown.find("(0x8BAD0001)")) << unknown;
  // ERROR_INVALID_FUNCTION is not in the table: Windows has words for it.
  const std::string outside = ErrorText(1);
#if defined(_WIN32)
  EXPECT_EQ(std::string::npos, outside.find("does not know")) << outside;
  EXPECT_GT(outside.size(), std::string(" (error 1)").size()) << outside;
#else
  EXPECT_EQ("an error this system does not know (error 1)", outside);
#endif
  EXPECT_NE(std::string::npos, outside.find("(error 1)")) << outside;
}

}  // namespace
}  // namespace zx::platform
