// Where Windows paths land on the Linux build's file system.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/platform_root.h"

#if !defined(_WIN32)

namespace zx::platform {
namespace {

TEST(PathMapping, DrivesAndSeparators) {
  const std::string c = Root() + "/drive_c";
  struct Case {
    const char* windows;
    std::string native;
  };
  const Case cases[] = {
      {"C:\\Bases\\x", c + "/Bases/x"},
      {"c:/Bases//x\\", c + "/Bases/x"},
      {"C:\\", c},
      {"C:", c},
      {"\\Bases", c + "/Bases"},
      {"Z:\\etc\\hosts", "/etc/hosts"},
      {"Z:\\", "/"},
      {"D:\\data", Root() + "/drive_d/data"},
      {"C:\\a\\.\\b\\..\\c", c + "/a/c"},
      {"C:\\name.  \\x", c + "/name/x"},  // trailing dots and blanks go
      // ".." never climbs out of a drive's folder.
      {"C:\\..\\..\\etc\\passwd", c + "/etc/passwd"},
      {"C:\\a\\..\\..\\..\\b", c + "/b"},
      {"Z:\\..\\..\\tmp", "/tmp"},
      {"", ""},
      {"\\\\server\\share", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.windows);
    EXPECT_EQ(NativePath(k.windows), k.native);
  }
}

}  // namespace
}  // namespace zx::platform

#endif
