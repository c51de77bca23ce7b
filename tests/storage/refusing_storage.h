// A client's storage that passes everything on to a real one, except that
// the streams it makes stop taking bytes after a given count: the write
// fails with a status, or takes fewer bytes than asked without one. This is
// how a full disk or a refusing storage meets the writer.
#pragma once

#include "platform/com.h"
#include "platform/com_object.h"

namespace zx::test {

// The limit is copied into every stream and substorage a RefusingStorage creates. With the
// defaults a stream refuses from its first byte: a write of one byte gets STG_E_MEDIUMFULL, while
// a write of zero bytes still goes through.
struct WriteLimit {
  ULONG bytes = 0;         // bytes every stream takes before it refuses
  HRESULT status = STG_E_MEDIUMFULL;  // S_OK: a short write without a failure
};

// Only Write looks at the limit; the other calls go straight to the inner stream. Clone therefore
// hands out the inner stream's own clone, and what is written through that is not counted here.
class RefusingStream : public ComObject<RefusingStream, IStream> {
 public:
  RefusingStream(ComPtr<IStream> inner, WriteLimit limit) : inner_(std::move(inner)), limit_(limit) {}

  HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) override { return inner_->Read(pv, cb, pcbRead); }
  // A write that fits in the remaining room is passed on whole. One that does not is cut to the
  // room: with a limit of 10 and 6 bytes taken, a write of 8 finds room for 4, passes those 4 on,
  // reports 4 written and returns the status. The next non-empty write then finds no room and
  // reports 0.
  HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    // ULONG is unsigned, so without the comparison a count above the limit would wrap round to a
    // huge room.
    ULONG room = limit_.bytes > taken_ ? limit_.bytes - taken_ : 0;
    if (cb <= room) {
      taken_ += cb;
      return inner_->Write(pv, cb, pcbWritten);
    }
    if (pcbWritten) *pcbWritten = 0;
    // A local count, because the caller may pass a null pcbWritten while taken_ still has to move
    // on by what the inner stream took.
    ULONG written = 0;
    if (room > 0) inner_->Write(pv, room, &written);
    taken_ += written;
    if (pcbWritten) *pcbWritten = written;
    // When the status is S_OK, only *pcbWritten tells the caller that bytes are missing.
    return limit_.status;
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    return inner_->Seek(move, origin, position);
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override { return inner_->SetSize(size); }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* to, ULARGE_INTEGER cb, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override {
    return inner_->CopyTo(to, cb, read, written);
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override { return inner_->Commit(flags); }
  HRESULT STDMETHODCALLTYPE Revert() override { return inner_->Revert(); }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type) override {
    return inner_->LockRegion(offset, cb, type);
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type) override {
    return inner_->UnlockRegion(offset, cb, type);
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override { return inner_->Stat(stat, flags); }
  HRESULT STDMETHODCALLTYPE Clone(IStream** out) override { return inner_->Clone(out); }

 private:
  ComPtr<IStream> inner_;
  WriteLimit limit_;
  // A running total over all writes, not a position: seeking back and writing over the same bytes
  // uses up the limit again.
  ULONG taken_ = 0;
};

// The limit holds for each stream by itself, not for the storage as a whole: two streams created
// under a limit of 10 take 10 bytes each.
class RefusingStorage : public ComObject<RefusingStorage, IStorage> {
 public:
  RefusingStorage(ComPtr<IStorage> inner, WriteLimit limit) : inner_(std::move(inner)), limit_(limit) {}

  HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR* name, DWORD mode, DWORD r1, DWORD r2, IStream** out) override {
    ComPtr<IStream> stream;
    const HRESULT status = inner_->CreateStream(name, mode, r1, r2, stream.Put());
    // On failure nothing is wrapped and *out is left as it was.
    if (FAILED(status)) return status;
    *out = RefusingStream::Make(stream, limit_).Detach();
    return S_OK;
  }
  // Streams opened here come from the inner storage unwrapped, so they carry no limit.
  HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR* name, void* r1, DWORD mode, DWORD r2, IStream** out) override {
    return inner_->OpenStream(name, r1, mode, r2, out);
  }
  // The new substorage is wrapped with the same limit, so the limit reaches streams created at any
  // depth, such as one in "er" inside "Files".
  HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR* name, DWORD mode, DWORD r1, DWORD r2, IStorage** out) override {
    ComPtr<IStorage> storage;
    const HRESULT status = inner_->CreateStorage(name, mode, r1, r2, storage.Put());
    if (FAILED(status)) return status;
    *out = RefusingStorage::Make(storage, limit_).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude, DWORD r,
                                        IStorage** out) override {
    return inner_->OpenStorage(name, priority, mode, exclude, r, out);
  }
  HRESULT STDMETHODCALLTYPE CopyTo(DWORD count, const IID* exclude, SNB names, IStorage* to) override {
    return inner_->CopyTo(count, exclude, names, to);
  }
  HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR* name, IStorage* to, const OLECHAR* newName, DWORD flags) override {
    return inner_->MoveElementTo(name, to, newName, flags);
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override { return inner_->Commit(flags); }
  HRESULT STDMETHODCALLTYPE Revert() override { return inner_->Revert(); }
  HRESULT STDMETHODCALLTYPE EnumElements(DWORD r1, void* r2, DWORD r3, IEnumSTATSTG** out) override {
    return inner_->EnumElements(r1, r2, r3, out);
  }
  HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR* name) override { return inner_->DestroyElement(name); }
  HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR* from, const OLECHAR* to) override {
    return inner_->RenameElement(from, to);
  }
  HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR* name, const FILETIME* c, const FILETIME* a,
                                            const FILETIME* m) override {
    return inner_->SetElementTimes(name, c, a, m);
  }
  HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override { return inner_->SetClass(clsid); }
  HRESULT STDMETHODCALLTYPE SetStateBits(DWORD bits, DWORD mask) override { return inner_->SetStateBits(bits, mask); }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override { return inner_->Stat(stat, flags); }

 private:
  ComPtr<IStorage> inner_;
  WriteLimit limit_;
};

}  // namespace zx::test
