/*
 * Joins the decoder, parser, applier and exporter to files. Import gathers the bytes, decodes
 * them, parses them into operations and applies these to the registry; export builds the complete
 * bytes from a key before a file is opened. The overloads without a registry argument pass in the
 * system's registry and file system.
 */
#include "tools/regfile/reg_file.h"

#include <vector>

#include "platform/status_text.h"
#include "tools/regfile/reg_apply.h"
#include "tools/regfile/reg_export.h"
#include "tools/regfile/reg_parser.h"
#include "tools/regfile/reg_text.h"

namespace zx::regfile {
namespace {

bool FileFail(RegError* error, const std::string& what, DWORD status) {
  error->line = 0;
  error->message = what + ": " + platform::ErrorText(status);
  return false;
}

}  // namespace

bool ImportRegBytes(platform::Registry& registry, std::string_view bytes, RegError* error) {
  DecodedText text;
  std::vector<RegOperation> operations;
  // The || stops at the first failure, so parsing needs decoded text and nothing reaches the
  // registry unless both steps succeed.
  if (!DecodeRegFile(bytes, &text, error) || !ParseRegText(text, &operations, error)) return false;
  return ApplyOperations(registry, operations, error);
}

bool ImportRegFile(platform::Registry& registry, platform::FileSystem& files, const std::string& path,
                   RegError* error) {
  std::unique_ptr<platform::FileReader> reader = files.OpenRead(path);
  if (!reader) return FileFail(error, "cannot open " + path, files.LastError());
  std::string bytes;
  char buffer[65536];
  // A read may deliver less than the buffer holds; only a successful read of zero bytes ends the
  // file.
  for (;;) {
    std::size_t done = 0;
    if (!reader->Read(buffer, sizeof buffer, &done)) return FileFail(error, "cannot read " + path, files.LastError());
    if (done == 0) break;
    bytes.append(buffer, done);
  }
  return ImportRegBytes(registry, bytes, error);
}

bool ImportRegFile(const std::string& path, RegError* error) {
  return ImportRegFile(platform::SystemRegistry(), platform::SystemFileSystem(), path, error);
}

bool ExportRegBytes(platform::Registry& registry, std::string_view keyName, std::string* bytes, RegError* error) {
  std::u16string text;
  if (!ExportKeyText(registry, keyName, &text, error)) return false;
  *bytes = EncodeUtf16File(text);
  return true;
}

bool ExportRegFile(platform::Registry& registry, platform::FileSystem& files, std::string_view keyName,
                   const std::string& path, RegError* error) {
  std::string bytes;
  // The export is finished before OpenWrite, so a missing or unreadable key does not touch an
  // existing file at path.
  if (!ExportRegBytes(registry, keyName, &bytes, error)) return false;
  std::unique_ptr<platform::FileWriter> writer = files.OpenWrite(path);
  if (!writer) return FileFail(error, "cannot create " + path, files.LastError());
  // Finish must succeed as well before the export counts as written.
  if (!writer->Write(bytes.data(), bytes.size()) || !writer->Finish())
    return FileFail(error, "cannot write " + path, files.LastError());
  return true;
}

bool ExportRegFile(std::string_view keyName, const std::string& path, RegError* error) {
  return ExportRegFile(platform::SystemRegistry(), platform::SystemFileSystem(), keyName, path, error);
}

}  // namespace zx::regfile
