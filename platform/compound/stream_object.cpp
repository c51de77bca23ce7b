/*
 * Reads, writes and resizes one stream of a compound document through a cached sector chain and a
 * position kept per object. The IStream calls that touch the document take its mutex first and
 * then refuse with STG_E_REVERTED once the object is marked reverted. Read, Write and SetSize call
 * Refresh before using the chain, as a rewrite of the file makes the old one stale. Written bytes
 * are passed to the document at once, so Commit only has to flush it.
 */
#include "platform/compound/stream_object.h"

#include <mutex>
#include <vector>

#include "platform/compound/modes.h"
#include "platform/compound/status.h"
#include "platform/compound/task_memory.h"

namespace zx::compound {

StreamObject::StreamObject(std::shared_ptr<Document> document, std::uint32_t id, DWORD mode)
    : document_(std::move(document)),
      id_(id),
      mode_(mode),
      generation_(document_->Generation()),
      chain_(document_->LoadChain(id)) {
  document_->Register(id_, this);
}

// The file was rewritten under us (as version 4): the same stream, new sectors.
void StreamObject::Refresh() {
  // The callers already hold the document's mutex, so this takes no lock of its own.
  if (generation_ == document_->Generation()) return;
  chain_ = document_->LoadChain(id_);
  // Updated last: if LoadChain throws, the old number stays and the next call tries the reload
  // again.
  generation_ = document_->Generation();
}

// Releasing a stream completes it: a commit point.
StreamObject::~StreamObject() {
  // The lock ends with this body, before the members are destroyed, so the mutex still exists when
  // it is unlocked even if document_ is the last reference.
  std::lock_guard lock(document_->Mutex());
  if (reverted_) return;
  document_->Unregister(id_, this);
  Guard([&] {
    document_->CommitPoint();
    return S_OK;
  });
}

HRESULT StreamObject::Read(void* pv, ULONG cb, ULONG* pcbRead) {
  if (pcbRead) *pcbRead = 0;
  // A null buffer is accepted for a read of zero bytes, whereas Write refuses null whatever the
  // size.
  if (!pv && cb) return STG_E_INVALIDPOINTER;
  std::lock_guard lock(document_->Mutex());
  if (reverted_) return STG_E_REVERTED;
  Refresh();
  const std::size_t n = document_->Read(id_, chain_, position_, pv, cb);
  // Moves by what was got, not by what was asked: if 30 of 100 bytes arrive, the position grows by
  // 30 and the status is still S_OK, so the caller learns of the short read from pcbRead.
  position_ += n;
  if (pcbRead) *pcbRead = static_cast<ULONG>(n);
  return S_OK;
}

HRESULT StreamObject::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
  if (pcbWritten) *pcbWritten = 0;
  if (!pv) return STG_E_INVALIDPOINTER;
  std::lock_guard lock(document_->Mutex());
  if (reverted_) return STG_E_REVERTED;
  if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
  Refresh();
  document_->Write(id_, chain_, position_, pv, cb);
  // Not reached if the document's Write throws, so the position then stays where it was and the
  // reported count stays 0.
  position_ += cb;
  if (pcbWritten) *pcbWritten = cb;
  return S_OK;
}

HRESULT StreamObject::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) {
  std::lock_guard lock(document_->Mutex());
  if (reverted_) return STG_E_REVERTED;
  std::uint64_t base;
  switch (dwOrigin) {
    case STREAM_SEEK_SET:
      base = 0;
      break;
    case STREAM_SEEK_CUR:
      base = position_;
      break;
    case STREAM_SEEK_END:
      // The size comes from the entry, not from the chain, so no Refresh is needed here.
      base = document_->At(id_).size;
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  const LONGLONG move = dlibMove.QuadPart;
  std::uint64_t target;
  if (dwOrigin == STREAM_SEEK_SET) {
    target = static_cast<std::uint64_t>(move);  // an unsigned offset
  } else if (move < 0) {
    // Negating the lowest LONGLONG would overflow, so 1 is added before the negation and again
    // after it, in unsigned arithmetic: -5 gives 4 + 1 = 5, and the lowest value gives 2^63.
    const std::uint64_t back = static_cast<std::uint64_t>(-(move + 1)) + 1;
    // Before the start of the stream is an error, not a wrap-around.
    if (back > base) return STG_E_INVALIDFUNCTION;
    target = base - back;
  } else {
    target = base + static_cast<std::uint64_t>(move);
  }
  // There is no upper limit: a position past the end is accepted, and seeking alone does not
  // change the size.
  position_ = target;
  if (plibNewPosition) plibNewPosition->QuadPart = position_;
  return S_OK;
}

HRESULT StreamObject::SetSize(ULARGE_INTEGER libNewSize) {
  std::lock_guard lock(document_->Mutex());
  if (reverted_) return STG_E_REVERTED;
  if (!ModeWrites(mode_)) return STG_E_ACCESSDENIED;
  Refresh();
  // The position is left alone, so after shrinking it may lie past the new end.
  document_->Resize(id_, chain_, libNewSize.QuadPart);
  return S_OK;
}

HRESULT StreamObject::CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) {
  if (pcbRead) pcbRead->QuadPart = 0;
  if (pcbWritten) pcbWritten->QuadPart = 0;
  if (!pstm) return STG_E_INVALIDPOINTER;
  std::vector<std::uint8_t> buffer(64 * 1024);
  std::uint64_t left = cb.QuadPart;
  std::uint64_t read = 0;
  std::uint64_t written = 0;
  HRESULT status = S_OK;
  // No lock is held across the loop: Read takes it for each chunk, and the destination is called
  // with it free. A count of 150000 is asked for as 65536, 65536 and 18928 bytes.
  while (left > 0) {
    ULONG got = 0;
    // The minimum is taken in 64 bits before the cast, so a huge count, such as one meaning "to
    // the end", is not cut short.
    status = Read(buffer.data(), static_cast<ULONG>(std::min<std::uint64_t>(left, buffer.size())), &got);
    // Running out of data ends the copy with success, and the counts show how much was copied.
    if (FAILED(status) || got == 0) break;
    read += got;
    ULONG put = 0;
    status = pstm->Write(buffer.data(), got, &put);
    written += put;
    if (FAILED(status)) break;
    left -= got;
  }
  // Filled in on failure too, so the caller knows how far the copy got.
  if (pcbRead) pcbRead->QuadPart = read;
  if (pcbWritten) pcbWritten->QuadPart = written;
  return FAILED(status) ? status : S_OK;
}

HRESULT StreamObject::Commit(DWORD) {
  std::lock_guard lock(document_->Mutex());
  if (reverted_) return STG_E_REVERTED;
  document_->Flush();
  return S_OK;
}

// Writes are not held back in this object, so it has nothing to discard.
HRESULT StreamObject::Revert() { return S_OK; }

HRESULT StreamObject::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }
HRESULT StreamObject::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT StreamObject::Stat(STATSTG* pstatstg, DWORD grfStatFlag) {
  if (!pstatstg) return STG_E_INVALIDPOINTER;
  std::lock_guard lock(document_->Mutex());
  if (reverted_) return STG_E_REVERTED;
  const Entry& e = document_->At(id_);
  *pstatstg = STATSTG{};
  if (!(grfStatFlag & STATFLAG_NONAME)) {
    // The caller owns this string; with STATFLAG_NONAME it stays null and there is nothing to
    // free.
    pstatstg->pwcsName = TaskString(e.name);
    if (!pstatstg->pwcsName) return STG_E_INSUFFICIENTMEMORY;
  }
  pstatstg->type = STGTY_STREAM;
  pstatstg->cbSize.QuadPart = e.size;
  pstatstg->mtime = ToFiletime(e.mtime);
  pstatstg->ctime = ToFiletime(e.ctime);
  pstatstg->grfMode = mode_;
  pstatstg->clsid = e.clsid;
  pstatstg->grfStateBits = e.stateBits;
  return S_OK;
}

// A clone would be a second open handle of the element, which share-exclusive
// access does not allow.
HRESULT StreamObject::Clone(IStream** ppstm) {
  if (ppstm) *ppstm = nullptr;
  return STG_E_INVALIDFUNCTION;
}

}  // namespace zx::compound
