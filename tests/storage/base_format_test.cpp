// Decoding the "Info" stream and the direction streams, and the registry
// form of identifiers: the rules as tables.
#include <gtest/gtest.h>

#include <string>

#include "storage/base_format.h"

namespace zx::test {
namespace {

using storage::DecodeDirectionStream;
using storage::DecodeInfo;
using storage::LastValues;

TEST(InfoDecoding, LinesAreJudgedOneByOneAndLaterOnesWin) {
  struct Case {
    std::string bytes;
    bool hasName;
    std::string name;
    bool hasUuid;
    std::string uuid;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"NAME=Law\nUUID={X}\n\0"s, true, "Law", true, "{X}"},
      {"UUID={X}\nNAME=Law\n"s, true, "Law", true, "{X}"},  // the order of lines does not matter
      {"NAME=a=b\nUUID=\n"s, true, "a=b", true, ""},        // everything after the first "="
      {"NAME=UUID=x\n"s, false, "", true, "UUID=x"},         // "UUID=" anywhere makes an identifier line
      {"NAME=UUID=x\nUUID=y\n"s, false, "", true, "y"},      // and the next identifier line replaces it
      {"NAME=a\nNAME=b\n"s, true, "b", false, ""},
      {"NAME=a\r\nUUID=b\r\n"s, true, "a\r", true, "b\r"},   // a carriage return stays in the value
      {"NAME=a\nUUID=b"s, true, "a", false, ""},             // bytes after the last 0x0A do not count
      {"NAME=a\0UUID=b\n"s, false, "", false, ""},           // the text ends at the first zero byte
      {"NAME=a\n\0UUID=b\n"s, true, "a", false, ""},
      {"garbage\nxNAME=c\nuuid=lower\n"s, true, "c", false, ""},  // markers anywhere, in upper case only
      {""s, false, "", false, ""},
  };
  for (const Case& c : cases) {
    const storage::InfoValues values = LastValues(DecodeInfo(c.bytes));
    EXPECT_EQ(values.hasName, c.hasName) << c.bytes;
    EXPECT_EQ(values.name, c.name) << c.bytes;
    EXPECT_EQ(values.hasUuid, c.hasUuid) << c.bytes;
    EXPECT_EQ(values.uuid, c.uuid) << c.bytes;
  }
}

TEST(InfoDecoding, WrittenTextDecodesToWhatWasWritten) {
  const std::string text = storage::InfoText("Médecine = Law", "{A}");
  EXPECT_EQ(text, "NAME=Médecine = Law\nUUID={A}\n");
  const storage::InfoValues values = LastValues(DecodeInfo(text));
  EXPECT_EQ(values.name, "Médecine = Law");
  EXPECT_EQ(values.uuid, "{A}");
  // A zero byte ends a value, as the writer's "%s" ends it.
  EXPECT_EQ(storage::InfoText(std::string("ab\0cd", 5), ""), "NAME=ab\nUUID=\n");
}

TEST(DirectionStreamDecoding, UpTo255BytesReadAreUsed) {
  struct Case {
    std::string bytes;
    bool used;
    std::string value;
  };
  const std::string long254(254, 'g');
  const Case cases[] = {
      {long254 + '\0', true, long254},               // 255 bytes: survives
      {std::string(255, 'g'), true, std::string(255, 'g')},  // no zero byte at all, still shorter than the read
      {std::string(255, 'g') + '\0', false, ""},     // the read is full: not used
      {std::string(256, 'g'), false, ""},
      {std::string("ab\0cd", 5), true, "ab"},
      {std::string(1, '\0'), true, ""},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    const std::string read = c.bytes.substr(0, storage::kDirectionReadSize);
    const auto value = DecodeDirectionStream(read);
    EXPECT_EQ(value.has_value(), c.used) << c.bytes.size();
    if (value) {
      EXPECT_EQ(*value, c.value) << c.bytes.size();
    }
  }
}

TEST(RegistryGuid, OnlyTheRegistryFormPasses) {
  const std::pair<std::string, bool> cases[] = {
      {"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", true},
      {"{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}", true},
      {"", false},
      {"{}", false},
      {"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", false},
      {"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}", false},    // 37 characters
      {"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F90}", false},  // 39
      {"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG}", false},
      {"(0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9)", false},
      {"{0A1B2C3D04E5F-6071-8293-A4B5C6D7E8F9}", false},
      {"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9", false},
      {"{..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\.}", false},
      {"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8\\9}", false},
      {std::string("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\0", 39), false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(storage::IsRegistryGuid(text), valid) << text;
}

}  // namespace
}  // namespace zx::test
