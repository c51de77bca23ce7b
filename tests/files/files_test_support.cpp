/*
 * Moves whole files and name lists through the file layer under test, so the tests can compare
 * plain strings and vectors.
 */
#include "tests/files/files_test_support.h"

namespace zx::test {

// A failed assertion leaves only this helper; the calling test runs on.
void FilesTest::WriteFile(const std::string& path, const std::string& content) {
  auto writer = fs().OpenWrite(path);
  ASSERT_TRUE(writer) << path << " status " << fs().LastError();
  ASSERT_TRUE(writer->Write(content.data(), content.size()));
  ASSERT_TRUE(writer->Finish());
}

// A failed open returns its status as text, so a comparison fails with the reason visible.
std::string FilesTest::ReadFile(const std::string& path) {
  auto reader = fs().OpenRead(path);
  if (!reader) return "<cannot open: " + std::to_string(fs().LastError()) + ">";
  std::string content;
  char buffer[1024];
  std::size_t done = 0;
  while (reader->Read(buffer, sizeof buffer, &done) && done > 0) content.append(buffer, done);
  return content;
}

std::vector<std::string> FilesTest::Names(const std::string& pattern) {
  std::vector<std::string> names;
  for (const platform::FolderEntry& entry : fs().ListFolder(pattern)) names.push_back(entry.name);
  return names;
}

}  // namespace zx::test
