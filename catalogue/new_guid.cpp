// New base identifiers, through the platform's GUID maker.
#include "catalogue/creating.h"

namespace zx::catalogue {

std::string NewGuid(const Catalogue& catalogue, HRESULT* status) {
  GUID guid{};
  HRESULT made = catalogue.MakeGuid(&guid);
  std::string text;
  if (SUCCEEDED(made)) {
    text = platform::GuidToString(guid);
    // An empty text counts as a failure even when the maker succeeded, so an empty result comes
    // with a failed status.
    if (text.empty()) made = E_FAIL;
  }
  if (status) *status = made;
  return text;
}

std::string CanonicalIdentifier(std::string_view uuid) {
  std::string text(uuid);
  // Only a to z are changed; other bytes stay as they are.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace zx::catalogue
