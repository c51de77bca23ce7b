#include "platform/status_text.h"

#include <cstdint>
#include <cstdio>

namespace zx::platform {
namespace {

struct Words {
  // In kErrors the plain error number, in kResults the whole HRESULT; unsigned, so that values
  // from 0x80000000 up fit without a cast.
  std::uint32_t code;
  const char* words;
};

// Win32 errors, also when carried as an HRESULT of facility 7.
constexpr Words kErrors[] = {
    {2, "the file or registry key was not found"},
    {3, "the path was not found"},
    {5, "access denied"},
    {6, "the handle is not valid"},
    {8, "not enough memory"},
    {14, "out of memory"},
    {29, "the device could not be written"},
    {30, "the device could not be read"},
    {32, "the file is in use by another process"},
    {39, "the disk is full"},
    {80, "the file already exists"},
    {13, "the data is not valid"},
    {87, "an argument is not valid"},
    {112, "the disk is full"},
    {123, "the file name is not valid"},
    {145, "the folder is not empty"},
    {161, "the path is not valid"},
    {183, "the file or folder already exists"},
    {206, "the file name or extension is too long"},
    {234, "more data is available than the buffer holds"},
    {259, "no more items"},
    {267, "the folder name is not valid"},
    {998, "the memory given cannot be accessed"},
    {1011, "the registry key could not be opened"},
    {1012, "the registry key could not be read"},
    {1013, "the registry key could not be written"},
    {1015, "a registry database file is damaged"},
    {1016, "a registry database file could not be read or written"},
    {1018, "the registry key has been deleted"},
    {1605, "no system is installed: the system base is not registered, or has no folder"},
    {5010, "the object already exists"},
};

// HRESULTs of other facilities.
constexpr Words kResults[] = {
    {0x80004001u, "not implemented"},
    {0x80004002u, "the interface is not supported"},
    {0x80004003u, "a pointer argument is missing"},
    {0x80004004u, "the operation was aborted"},
    {0x80004005u, "unspecified failure"},
    {0x8000FFFFu, "unexpected failure"},
    {0x80010108u, "the object is disconnected: its base or direction is gone, or its catalogue was released"},
    {0x80020003u, "the member was not found"},
    {0x80020005u, "the argument has the wrong type"},
    {0x8002000Au, "the value is out of range"},
    {0x8002801Du, "the type library is not registered"},
    {0x80030002u, "the compound file was not found"},
    {0x80030003u, "the path of the compound file was not found"},
    {0x80030005u, "access to the compound file was denied"},
    {0x80030008u, "not enough memory for the compound file"},
    {0x8003001Du, "the compound file could not be written"},
    {0x8003001Eu, "the compound file could not be read"},
    {0x80030020u, "the compound file is in use by another process"},
    {0x80030021u, "a part of the compound file is locked by another process"},
    {0x80030050u, "the file is not a compound file, or already exists"},
    {0x80030070u, "the disk is full"},
    {0x800300FBu, "the compound file's header is damaged"},
    {0x800300FCu, "the name is not valid in a compound file"},
    {0x80030109u, "the compound file is damaged"},
    {0x80040110u, "the class does not support aggregation"},
    {0x80040111u, "the class is not available from its server"},
    {0x80040154u, "the class is not registered"},
    {0x800401F0u, "COM has not been initialised in this thread"},
    {0x800401F8u, "the server module of the class was not found"},
};

// The array size is deduced, so one search serves both tables and an added row needs no count
// changed. The first match wins; null means the code is not listed.
template <std::size_t N>
const char* Find(const Words (&table)[N], std::uint32_t code) {
  for (const Words& entry : table)
    if (entry.code == code) return entry.words;
  return nullptr;
}

std::string Hex(std::uint32_t code) {
  char text[16];
  // Ten characters and the terminator, which fit the 16 bytes.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

}  // namespace

std::string StatusText(HRESULT status) {
  const auto code = static_cast<std::uint32_t>(status);
  // The upper half 0x8007 marks a Win32 error, whose number is the lower half: 0x80070005 looks up
  // 5, "access denied". Any other code, such as 0x80004005, is looked up whole.
  const char* words = (code & 0xFFFF0000u) == 0x80070000u ? Find(kErrors, code & 0xFFFFu) : Find(kResults, code);
  std::string text = words ? words : SystemStatusWords(status);
  if (text.empty()) text = "a status this system does not know";
  return text + " (" + Hex(code) + ")";
}

std::string ErrorText(LONG error) {
  const char* words = Find(kErrors, static_cast<std::uint32_t>(error));
  // SystemStatusWords takes an HRESULT, so the error is converted first: 1234 is passed as
  // 0x800704D2. The number shown below stays the plain decimal one.
  std::string text = words ? words : SystemStatusWords(HRESULT_FROM_WIN32(error));
  if (text.empty()) text = "an error this system does not know";
  return text + " (error " + std::to_string(error) + ")";
}

}  // namespace zx::platform
