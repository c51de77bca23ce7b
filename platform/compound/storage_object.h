// IStorage over one storage (or the root) of a document. Releasing the root
// closes the file.
#pragma once

#include <memory>
#include <string>

#include "platform/com_object.h"
#include "platform/compound/document.h"

namespace zx::compound {

// Each object is a handle rather than the storage itself: it keeps a shared reference to the
// document and the id of its element, so the document lives on while a storage or stream object
// still holds it. The OpenElement base gives the document a way to reach an open handle and mark
// it reverted.
class StorageObject : public ComObject<StorageObject, IStorage>, public OpenElement {
 public:
  StorageObject(std::shared_ptr<Document> document, std::uint32_t id, DWORD mode, std::u16string rootName = {});
  ~StorageObject() override;

  // Sets the flag and nothing else. The object has to outlive the mark, because a client may still
  // hold a COM pointer to it and must be able to release it.
  void MarkReverted() override { reverted_ = true; }

  HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                                         IStream** ppstm) override;
  HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR* pwcsName, void* reserved1, DWORD grfMode, DWORD reserved2,
                                       IStream** ppstm) override;
  HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                                          IStorage** ppstg) override;
  HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode,
                                        SNB snbExclude, DWORD reserved, IStorage** ppstg) override;
  HRESULT STDMETHODCALLTYPE CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude,
                                   IStorage* pstgDest) override;
  HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR* pwcsName, IStorage* pstgDest, const OLECHAR* pwcsNewName,
                                          DWORD grfFlags) override;
  HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) override;
  HRESULT STDMETHODCALLTYPE Revert() override;
  HRESULT STDMETHODCALLTYPE EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                         IEnumSTATSTG** ppenum) override;
  HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR* pwcsName) override;
  HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) override;
  HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR* pwcsName, const FILETIME* pctime, const FILETIME* patime,
                                            const FILETIME* pmtime) override;
  HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override;
  HRESULT STDMETHODCALLTYPE SetStateBits(DWORD grfStateBits, DWORD grfMask) override;
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;

 private:
  bool Writes() const;
  // Finds a child for opening: STG_E_INVALIDNAME for a name the format
  // forbids, STG_E_FILENOTFOUND when there is none of that kind.
  HRESULT FindChild(const OLECHAR* name, std::uint8_t type, std::uint32_t* id) const;
  // The kind of element is a parameter, as in FindChild, and the id of the new element comes back
  // through the last argument.
  HRESULT Create(const OLECHAR* name, DWORD mode, std::uint8_t type, std::uint32_t* id);

  std::shared_ptr<Document> document_;
  // An id rather than a pointer to the entry, so nothing here depends on where the document keeps
  // its entries.
  std::uint32_t id_;
  DWORD mode_;
  // Empty unless given, so only a caller that has a name for the root needs to pass one.
  std::u16string rootName_;
  bool reverted_ = false;
};

}  // namespace zx::compound
