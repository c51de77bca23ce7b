#include "users/edit_mode.h"

namespace zx::edit {

void SetEditMode(catalogue::Catalogue& catalogue, const std::string& user, std::int32_t editMode) {
  catalogue.editMode = editMode;
  catalogue.editUser = user;
}

HRESULT EditModeGuard(const catalogue::Catalogue& catalogue) {
  return catalogue.editMode != 0 ? S_OK : E_ACCESSDENIED;
}

}  // namespace zx::edit
