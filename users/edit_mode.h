// The edit mode: a permission that lets the operations changing the set of
// bases run at all.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/catalogue.h"

namespace zx::edit {

// The last call decides both fields; neither is checked.
void SetEditMode(catalogue::Catalogue& catalogue, const std::string& user, std::int32_t editMode);

// S_OK while edit mode is on (any value but 0), E_ACCESSDENIED otherwise.
HRESULT EditModeGuard(const catalogue::Catalogue& catalogue);

}  // namespace zx::edit
