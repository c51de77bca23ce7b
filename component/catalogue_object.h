// ZexEDBases: the catalogue object clients create. It owns the catalogue's
// records; the base and direction objects it hands out refer to them. It is a
// connection-point container with one point, for the lock events.
#pragma once

#include <memory>

#include "catalogue/catalogue.h"
#include "component/connection_boundaries.h"
#include "component/connection_interfaces.h"
#include "component/event_connection_point.h"
#include "objects/dual_interface.h"
#include "objects/interface_boundaries.h"
#include "objects/interfaces.h"
#include "platform/com_object.h"
#include "storage/base_restore.h"
#include "users/users_list_access.h"

namespace zx::component {

class CatalogueObject
    : public ComObject<CatalogueObject, DualInterface<IZexEDBases>, IConnectionPointContainer> {
 public:
  // Loads the catalogue from the registry; creation never fails once memory
  // for the object is there.
  explicit CatalogueObject(catalogue::Environment environment = catalogue::Environment::System());
  // The final release: in edit mode the edit user's entry of "Users.dat" is
  // written before the records go.
  ~CatalogueObject() override;

  HRESULT STDMETHODCALLTYPE get_Count(SHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE get_Base(VARIANT vtBase, IUnknown** pVal) override;
  HRESULT STDMETHODCALLTYPE AddBase(BSTR Name, LONG Public, IUnknown** pBase) override;
  HRESULT STDMETHODCALLTYPE RemoveBase(VARIANT vtBase) override;
  HRESULT STDMETHODCALLTYPE SaveArchive(VARIANT vtBase, BSTR Path, IUnknown* pProgress) override;
  HRESULT STDMETHODCALLTYPE LoadArchive(BSTR Path, LONG Public, IUnknown* pProgress) override;
  HRESULT STDMETHODCALLTYPE SaveBaseInStorage(VARIANT vtBase, IUnknown* pStorage, IUnknown* pProgress) override;
  HRESULT STDMETHODCALLTYPE LoadBaseFromStorage(IUnknown* pStorage, IUnknown* pProgress) override;
  HRESULT STDMETHODCALLTYPE LockBase(VARIANT vtBase, tagLOCKSTATE Lock) override;
  HRESULT STDMETHODCALLTYPE UnlockBase(VARIANT vtBase) override;
  HRESULT STDMETHODCALLTYPE SetEditMode(BSTR User, LONG EditMode) override;
  HRESULT STDMETHODCALLTYPE AddAllBases() override;
  HRESULT STDMETHODCALLTYPE LoadBaseFromStorage2(IUnknown* pStorage, BSTR User, LONG nPublic,
                                                 IUnknown* pProgress) override;
  HRESULT STDMETHODCALLTYPE LoadUserBases(BSTR User) override;

  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

  // Not a member of the automation surface: for the component's own tools.
  // Brings back a base saved in the storage (a base storage, as
  // SaveBaseInStorage writes it) under its own identifier and name, as a
  // public base when Public is not 0, a private one otherwise, registered and
  // appended at the end; with Replace not 0 it takes the place of a
  // registered base of that identifier. Edit mode only (E_ACCESSDENIED);
  // under the bases lock; storage::RestoreBaseStorage tells the order of
  // writes and the failures. S_FALSE when the sink stopped it, with nothing
  // restored. *outcome (when given) receives what was replaced.
  HRESULT RestoreBase(IUnknown* pStorage, LONG Public, LONG Replace, IUnknown* pProgress,
                      storage::RestoreOutcome* outcome = nullptr);

  // The records, for the component's own tools and tests.
  const catalogue::Catalogue& State() const { return *catalogue_; }
  catalogue::Catalogue& State() { return *catalogue_; }

  // What the work on the users lists met (lists set aside as damaged, lists
  // that could not be read) and how it waits for a held one, for the
  // component's own tools: the automation surface has no way to tell it.
  users::ListNotes& UsersListNotes() { return listNotes_; }

  // Writes the edit user's entry of "Users.dat" now, as the final release
  // would, and leaves edit mode, so that the release writes nothing more: a
  // tool learns the result, which the release cannot hand back. S_OK when
  // edit mode is off.
  HRESULT EndEditMode();

 private:
  std::shared_ptr<catalogue::Catalogue> catalogue_;
  users::ListNotes listNotes_;
  WithBoundary<EventConnectionPoint, IConnectionPoint> events_{*this};
};

// Creates a loaded catalogue object; empty when memory runs out.
ComPtr<CatalogueObject> CreateCatalogue(catalogue::Environment environment = catalogue::Environment::System());

}  // namespace zx::component
