// A BSTR made from wide text keeps its units as they are.
#include <gtest/gtest.h>

#include <string>

#include "platform/bstr.h"

namespace zx {
namespace {

std::basic_string<OLECHAR> Units(BSTR text) { return std::basic_string<OLECHAR>(text, SysStringLen(text)); }

TEST(BstrWide, KeepsEveryUnitOfTheWideText) {
  const std::basic_string<OLECHAR> nul(OLESTR("a\0b"), 3);
  for (const std::basic_string<OLECHAR>& text :
       {std::basic_string<OLECHAR>(), std::basic_string<OLECHAR>(OLESTR("plain")),
        std::basic_string<OLECHAR>(OLESTR("M\u00e9decine \u0421\u043b\u043e\u0432\u0430\u0440\u044c \u65e5\u672c")),
        std::basic_string<OLECHAR>(OLESTR("\U0001F600")), nul}) {
    Bstr b(text);
    ASSERT_NE(b.Get(), nullptr);
    EXPECT_EQ(Units(b.Get()), text);
  }
}

}  // namespace
}  // namespace zx
