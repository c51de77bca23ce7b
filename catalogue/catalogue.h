// The catalogue's state: every base it knows, in order, with the edit mode
// and the users it works for; and the lookups the other operations share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "catalogue/records.h"
#include "platform/com.h"
#include "platform/files.h"
#include "platform/guid.h"
#include "platform/registry.h"

namespace zx::catalogue {

// The platform beneath one catalogue: the build's own, or wrappers in tests.
struct Environment {
  platform::Registry* registry;
  platform::FileSystem* files;
  // Makes the identifiers of new bases.
  HRESULT (*newGuid)(GUID* guid) = &platform::NewGuid;
  static Environment System() { return {&platform::SystemRegistry(), &platform::SystemFileSystem()}; }
};

// The first registry failure that kept the catalogue from reading every
// base, and the root (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER) it happened
// under; status S_OK when everything was read.
struct LoadFailure {
  HRESULT status = S_OK;
  HKEY root = nullptr;
};

// Answered by the operations that make folders when no system is installed:
// the system base is not registered, or its folder is not a full path, so
// that there is no bases folder to make them in.
inline constexpr HRESULT kNoInstalledSystem = static_cast<HRESULT>(0x80070000u | ERROR_UNKNOWN_PRODUCT);

class Catalogue {
 public:
  explicit Catalogue(Environment environment = Environment::System()) : environment_(environment) {}

  // Fills bases from the registry: the system base at 0, then the public and
  // the private bases. Never fails: a missing key reads as empty, and a
  // registry failure leaves out what it kept from being read and is kept in
  // Failure(), for the tool to report and for the operations that change
  // bases to refuse with (they cannot trust a catalogue read in part).
  //
  // A base registered under both roots is listed once, under
  // HKEY_LOCAL_MACHINE, unless everyRegistration asks for each whole
  // registration (what the folder guards must see).
  void Load(bool everyRegistration = false);
  const LoadFailure& Failure() const { return loadFailure_; }

  RecordList<BaseRecord> bases;
  std::int32_t editMode = 0;
  std::string editUser;
  std::string currentUser;

  // The position if it lies in 0 to count less 1, otherwise -1.
  long CheckPosition(long position) const;
  // The first base of that name in catalogue order, names compared without
  // regard to case; -1 when none.
  long IndexOfName(std::string_view name) const;
  bool FindByName(std::string_view name, BaseRecord& copy) const;
  bool NameExists(std::string_view name) const;
  // The name itself if no base has it, otherwise the first free "name(n)".
  std::string UniqueName(const std::string& name) const;
  bool GetCopy(long position, BaseRecord& copy) const;

  // The position a base selector picks: a 16- or 32-bit integer is a
  // position, a string a name. E_INVALIDARG for another kind or for nothing
  // found; a failing conversion answers its status.
  HRESULT ResolveBaseSelector(const VARIANT* selector, long* position) const;

  const Environment& Env() const { return environment_; }
  platform::Registry& Registry() const { return *environment_.registry; }
  platform::FileSystem& Files() const { return *environment_.files; }
  HRESULT MakeGuid(GUID* guid) const { return environment_.newGuid ? environment_.newGuid(guid) : E_FAIL; }

 private:
  Environment environment_;
  LoadFailure loadFailure_;
};

// Normalises a base or direction selector: one level of reference is read
// through; R4, R8, UI4, INT and UINT become I4, I1, UI1 and UI2 become I2;
// every other kind is copied unchanged.
HRESULT NormalizeSelector(const VARIANT* source, VARIANT* normalized);

}  // namespace zx::catalogue
