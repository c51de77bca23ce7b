// IStream over one stream of a document.
#pragma once

#include <memory>

#include "platform/com_object.h"
#include "platform/compound/document.h"

namespace zx::compound {

// Pairs a stream's id with a position and a chain of its own, while the document holds the data
// and the lock.
class StreamObject : public ComObject<StreamObject, IStream>, public OpenElement {
 public:
  StreamObject(std::shared_ptr<Document> document, std::uint32_t id, DWORD mode);
  ~StreamObject() override;

  // Nothing clears the flag again, so a marked stream keeps refusing reads and writes until it is
  // released.
  void MarkReverted() override { reverted_ = true; }

  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override;
  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) override;
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                   ULARGE_INTEGER* pcbWritten) override;
  HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) override;
  HRESULT STDMETHODCALLTYPE Revert() override;
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) override;
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
  HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) override;

 private:
  void Refresh();

  std::shared_ptr<Document> document_;
  std::uint32_t id_;
  DWORD mode_;

  bool reverted_ = false;
  // Declared before chain_ and so initialised before it; it tells Refresh which state of the file
  // the chain was loaded from.
  std::uint64_t generation_;
  // Shared by Read, Write and Seek, in bytes from the start.
  std::uint64_t position_ = 0;
  // Passed to the document's Read, Write and Resize, and valid only for generation_.
  StreamChain chain_;
};

}  // namespace zx::compound
