// EDBase: what a client holds for one dictionary base, a view onto the
// catalogue's own record of it.
#pragma once

#include <memory>

#include "catalogue/catalogue.h"
#include "catalogue/records.h"
#include "objects/dual_interface.h"
#include "objects/interface_boundaries.h"
#include "objects/interfaces.h"
#include "platform/com_object.h"

namespace zx::objects {

class BaseObject : public ComObject<BaseObject, DualInterface<IEDBase>> {
 public:
  // A base object standing for no base (made through its class object); its
  // members answer kRecordGone.
  BaseObject() = default;
  // The record of the base and the catalogue whose first base serves as the
  // system base. The object holds no reference on the catalogue.
  BaseObject(std::weak_ptr<catalogue::Catalogue> catalogue, catalogue::BaseHandle record);

  HRESULT STDMETHODCALLTYPE get_Direction(VARIANT vtDir, IUnknown** pVal) override;
  HRESULT STDMETHODCALLTYPE get_Count(SHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Name(BSTR newVal) override;
  HRESULT STDMETHODCALLTYPE AddDirection(LONG nDirID, BSTR GenDict, LONG nLicNumb, IUnknown** pDir) override;
  HRESULT STDMETHODCALLTYPE RemoveDirection(LONG nDirID) override;
  HRESULT STDMETHODCALLTYPE get_Path(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_RegKey(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE LockBase(tagLOCKSTATE Lock) override;
  HRESULT STDMETHODCALLTYPE UnlockBase() override;
  HRESULT STDMETHODCALLTYPE get_Locked(SHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE get_Default(SHORT* pVal) override;
  HRESULT STDMETHODCALLTYPE get_Public(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_Public(LONG newVal) override;
  HRESULT STDMETHODCALLTYPE get_Owner(BSTR* pVal) override;

  // The position of the first direction with that identifier, or -1.
  long FindDirection(std::int32_t dirId) const;

 private:
  template <class Reader>
  HRESULT ReadString(BSTR* out, Reader reader);
  template <class Number, class Reader>
  HRESULT ReadNumber(Number* out, Reader reader);

  std::weak_ptr<catalogue::Catalogue> catalogue_;
  catalogue::BaseHandle record_;
};

}  // namespace zx::objects
