/*
 * Puts what the archive commands exchange with the storage layer into the form the other side
 * needs. A failing HRESULT goes through Explain and becomes a sentence for the user; a path goes
 * through ComponentPath and becomes the Windows path that the component takes. The two share no
 * state and do not call each other.
 */
#include "tools/admin/archive_files.h"

#include <cstdio>

#include "platform/status_text.h"
#include "storage/statuses.h"
#include "tools/admin/reporting.h"
#include "tools/admin/storage_path.h"

namespace zx::tool {
namespace {

namespace fs = std::filesystem;

}  // namespace

// A status with words of its own ends with its number from Hex in parentheses; one that matches no
// case leaves early with the text of platform::StatusText, to which nothing is added.
std::string Explain(HRESULT status) {
  std::string words;
  if (status == storage::kFileNameRefused) {
    words = "the archive holds a file name that would not stay inside its direction's folder";
  } else if (status == storage::kStoredIdentifierRefused) {
    words = "the stored identifier is not a GUID in registry form, or the stored name is empty";
  } else if (status == storage::kNotInCodePage) {
    words = "a name holds a character that the system code page cannot hold";
  } else if (status == storage::kBaseOnMachine) {
    words = "a base of that identifier is registered on this machine";
  } else if (status == storage::kNameTaken) {
    words = "another base of this machine bears that name";
  } else if (status == STG_E_FILENOTFOUND || status == STG_E_PATHNOTFOUND) {
    words = "not found (no such file, or the archive lacks a part of a saved base)";
  } else if (status == STG_E_FILEALREADYEXISTS || status == STG_E_INVALIDHEADER || status == STG_E_DOCFILECORRUPT) {
    words = "not a compound file, or a damaged one";
  } else if (status == STG_E_SHAREVIOLATION || status == STG_E_LOCKVIOLATION) {
    words = "the file is in use";
  } else if (status == STG_E_ACCESSDENIED || status == E_ACCESSDENIED) {
    words = "access denied";
  } else if (status == STG_E_MEDIUMFULL || status == HRESULT_FROM_WIN32(ERROR_DISK_FULL)) {
    words = "the disk is full";
  } else if (status == STG_E_INVALIDNAME) {
    words = "a name that the compound file refuses (too long, or holding \\ / : !)";
  } else if (status == E_INVALIDARG) {
    words = "no such base";
  } else if (status == E_OUTOFMEMORY || status == STG_E_INSUFFICIENTMEMORY) {
    words = "out of memory";
  } else if (status == E_FAIL) {
    words = "a file could not be opened, read or written";
  } else {
    return platform::StatusText(status);
  }
  return words + " (" + Hex(status) + ")";
}

std::string ComponentPath(const fs::path& path) {
  std::string text = HostPathText(fs::absolute(path));
  // The path is absolute by now, so a relative one given on a POSIX host also begins with a slash:
  // /srv/a.bak becomes Z:\srv\a.bak. Text that begins otherwise, such as with a drive letter, is
  // returned as it is.
  if (!text.empty() && text[0] == '/') {
    std::string windows = "Z:";
    for (const char c : text) windows += c == '/' ? '\\' : c;
    return windows;
  }
  return text;
}

}  // namespace zx::tool
