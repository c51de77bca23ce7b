// EDBaseDirection: what a client holds for one translation direction of one
// base, a view onto the catalogue's own direction record.
#pragma once

#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/records.h"
#include "objects/dual_interface.h"
#include "objects/interface_boundaries.h"
#include "objects/interfaces.h"
#include "platform/com_object.h"

namespace zx::objects {

class DirectionObject : public ComObject<DirectionObject, DualInterface<IEDBaseDirection>> {
 public:
  // A direction object standing for no direction (made through its class
  // object); its members answer kRecordGone.
  DirectionObject() = default;
  DirectionObject(std::weak_ptr<catalogue::Catalogue> catalogue, catalogue::BaseHandle baseRecord,
                  catalogue::DirectionHandle direction, std::string defaultDictFolder, std::string defaultGenDict);

  HRESULT STDMETHODCALLTYPE get_DirID(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_Path(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE get_RegKey(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE GetGenDict(BSTR* pVal) override;
  HRESULT STDMETHODCALLTYPE SetGenDict(BSTR GenDict, LONG nLicNumb) override;
  HRESULT STDMETHODCALLTYPE get_NeedRebuild(LONG* pVal) override;
  HRESULT STDMETHODCALLTYPE put_NeedRebuild(LONG newVal) override;

  const std::string& DefaultDictFolder() const { return defaultDictFolder_; }
  const std::string& DefaultGenDict() const { return defaultGenDict_; }

 private:
  template <class Reader>
  HRESULT ReadString(BSTR* out, Reader reader);

  std::weak_ptr<catalogue::Catalogue> catalogue_;
  catalogue::BaseHandle baseRecord_;
  catalogue::DirectionHandle direction_;
  std::string defaultDictFolder_;
  std::string defaultGenDict_;
};

// Makes the direction object for the direction at position in base's
// directions; system is the catalogue's first base. Empty when memory runs out.
ComPtr<DirectionObject> MakeDirectionObject(const std::shared_ptr<catalogue::Catalogue>& catalogue,
                                            const catalogue::BaseHandle& base, std::size_t position);

// The genDict of the first direction of system with that identifier, or empty.
std::string SystemGenDict(const catalogue::BaseRecord& system, std::int32_t dirId);

}  // namespace zx::objects
