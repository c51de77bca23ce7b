/*
 * Serves IStorage calls on one directory entry of a shared Document. An object holds little more
 * than its entry number and mode; names, times and contents live in the document, so storages of
 * one file see each other's changes at once. Members that touch the document take its mutex,
 * answer STG_E_REVERTED once the object is reverted or the document closed, and check modes and
 * names before they change the directory. New children come from Create and existing ones from
 * FindChild, and either way the number found is wrapped in a new object. Destroying a storage is a
 * commit point, and destroying the root closes the document.
 */
#include "platform/compound/storage_object.h"

#include <memory>
#include <mutex>
#include <vector>

#include "platform/compound/enumerator.h"
#include "platform/compound/modes.h"
#include "platform/compound/names.h"
#include "platform/compound/status.h"
#include "platform/compound/stream_object.h"
#include "platform/compound/task_memory.h"

namespace zx::compound {

// The caller must hold the document's mutex, as Root, CreateStorage and OpenStorage do. The
// document is given a bare pointer, which the destructor has to withdraw.
StorageObject::StorageObject(std::shared_ptr<Document> document, std::uint32_t id, DWORD mode,
                             std::u16string rootName)
    : document_(std::move(document)), id_(id), mode_(mode), rootName_(std::move(rootName)) {
  document_->Register(id_, this);
}

StorageObject::~StorageObject() {
  std::lock_guard lock(document_->Mutex());
  if (reverted_) return;
  // Comes before Close and CommitPoint, so that the document no longer knows an object that is
  // being destroyed.
  document_->Unregister(id_, this);
  if (id_ == 0) {
    document_->Close();
    return;
  }
  // An exception must not leave a destructor, so Guard turns it into a status, which is dropped
  // because a release cannot report it.
  Guard([&] {
    document_->CommitPoint();
    return S_OK;
  });
}

// Both must agree: a storage opened with STGM_READWRITE still cannot write when the document was
// loaded read-only.
bool StorageObject::Writes() const { return ModeWrites(mode_) && document_->Writable(); }

// Needs the mutex held. A child of the other kind counts as missing, so asking for a stream by a
// storage's name gives STG_E_FILENOTFOUND; id is set only on success.
HRESULT StorageObject::FindChild(const OLECHAR* name, std::uint8_t type, std::uint32_t* id) const {
  if (!name) return STG_E_INVALIDNAME;
  const HRESULT valid = CheckName(name);
  if (FAILED(valid)) {
    // Too long a name is simply not there, as the platform answers.
    const std::u16string text = NameOf(name);
    // Forty letters give STG_E_FILENOTFOUND, but forty units with a colon among them stay
    // STG_E_INVALIDNAME, as do null and empty names.
    if (text.size() > kMaxNameLength && text.find_first_of(u"\\/:!") == std::u16string::npos)
      return STG_E_FILENOTFOUND;
    return valid;
  }
  const std::uint32_t found = document_->Find(id_, NameOf(name));
  if (found == kNoStream || document_->At(found).type != type) return STG_E_FILENOTFOUND;
  *id = found;
  return S_OK;
}

// Makes a new child, replacing an existing one of that name (of either kind)
// when the mode says STGM_CREATE.
HRESULT StorageObject::Create(const OLECHAR* name, DWORD mode, std::uint8_t type, std::uint32_t* id) {
  if (reverted_ || document_->Closed()) return STG_E_REVERTED;
  const HRESULT validMode = CheckElementMode(mode, true);
  if (FAILED(validMode)) return validMode;
  const HRESULT validName = CheckName(name);
  if (FAILED(validName)) return validName;
  // Tested before the lookup, so a read-only storage gives the same answer whether or not the name
  // exists.
  if (!Writes()) return STG_E_ACCESSDENIED;
  const std::u16string text = NameOf(name);
  const std::uint32_t existing = document_->Find(id_, text);
  if (existing != kNoStream) {
    if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
    // The old entry goes before Add, or two children would share one name.
    document_->Remove(existing);
  }
  *id = document_->Add(id_, text, type);
  return S_OK;
}

// One lock spans making the entry and wrapping it, so no other thread can open or remove the new
// stream in between. The reserved arguments are ignored.
HRESULT StorageObject::CreateStream(const OLECHAR* pwcsName, DWORD grfMode, DWORD, DWORD, IStream** ppstm) {
  if (!ppstm) return STG_E_INVALIDPOINTER;
  *ppstm = nullptr;
  std::lock_guard lock(document_->Mutex());
  std::uint32_t id = kNoStream;
  const HRESULT status = Create(pwcsName, grfMode, kTypeStream, &id);
  if (FAILED(status)) return status;
  ComPtr<StreamObject> stream = StreamObject::Make(document_, id, grfMode);
  if (!stream) return STG_E_INSUFFICIENTMEMORY;
  *ppstm = stream.Detach();
  return S_OK;
}

HRESULT StorageObject::CreateStorage(const OLECHAR* pwcsName, DWORD grfMode, DWORD, DWORD, IStorage** ppstg) {
  if (!ppstg) return STG_E_INVALIDPOINTER;
  *ppstg = nullptr;
  std::lock_guard lock(document_->Mutex());
  std::uint32_t id = kNoStream;
  const HRESULT status = Create(pwcsName, grfMode, kTypeStorage, &id);
  if (FAILED(status)) return status;
  // The child shares this object's document, and so its mutex, and keeps the document in memory
  // even if the parent is released first.
  ComPtr<StorageObject> storage = StorageObject::Make(document_, id, grfMode);
  if (!storage) return STG_E_INSUFFICIENTMEMORY;
  *ppstg = storage.Detach();
  return S_OK;
}

HRESULT StorageObject::OpenStream(const OLECHAR* pwcsName, void*, DWORD grfMode, DWORD, IStream** ppstm) {
  if (!ppstm) return STG_E_INVALIDPOINTER;
  *ppstm = nullptr;
  std::lock_guard lock(document_->Mutex());
  if (reverted_ || document_->Closed()) return STG_E_REVERTED;
  const HRESULT validMode = CheckElementMode(grfMode, false);
  if (FAILED(validMode)) return validMode;
  // Asking a read-only storage for a writable child is a bad flag here, while Create answers
  // STG_E_ACCESSDENIED.
  if (ModeWrites(grfMode) && !Writes()) return STG_E_INVALIDFLAG;
  std::uint32_t id = kNoStream;
  const HRESULT found = FindChild(pwcsName, kTypeStream, &id);
  if (FAILED(found)) return found;
  // Elements are share-exclusive: a second opening is refused even if both only read.
  if (document_->IsOpen(id)) return STG_E_ACCESSDENIED;
  ComPtr<StreamObject> stream = StreamObject::Make(document_, id, grfMode);
  if (!stream) return STG_E_INSUFFICIENTMEMORY;
  *ppstm = stream.Detach();
  return S_OK;
}

HRESULT StorageObject::OpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB, DWORD,
                                   IStorage** ppstg) {
  if (!ppstg) return STG_E_INVALIDPOINTER;
  *ppstg = nullptr;
  std::lock_guard lock(document_->Mutex());
  if (reverted_ || document_->Closed()) return STG_E_REVERTED;
  // Priority storages are not supported; the exclusion list is ignored.
  if (pstgPriority) return STG_E_INVALIDFUNCTION;
  const HRESULT validMode = CheckElementMode(grfMode, false);
  if (FAILED(validMode)) return validMode;
  if (ModeWrites(grfMode) && !Writes()) return STG_E_INVALIDFLAG;
  std::uint32_t id = kNoStream;
  const HRESULT found = FindChild(pwcsName, kTypeStorage, &id);
  if (FAILED(found)) return found;
  if (document_->IsOpen(id)) return STG_E_ACCESSDENIED;
  ComPtr<StorageObject> storage = StorageObject::Make(document_, id, grfMode);
  if (!storage) return STG_E_INSUFFICIENTMEMORY;
  *ppstg = storage.Detach();
  return S_OK;
}

// Copies every child into the destination through its interface, replacing
// elements of the same name there.
HRESULT StorageObject::CopyTo(DWORD, const IID*, SNB, IStorage* pstgDest) {
  if (!pstgDest) return STG_E_INVALIDPOINTER;
  // Only names and kinds are gathered under the lock. It is let go before the copying, because
  // OpenStorage and OpenStream take it themselves and the destination may be any IStorage. A child
  // that is open or has gone by its turn ends the copy with that status, and those already copied
  // stay.
  std::vector<std::pair<std::u16string, std::uint8_t>> children;
  {
    std::lock_guard lock(document_->Mutex());
    if (reverted_ || document_->Closed()) return STG_E_REVERTED;
    for (const std::uint32_t child : document_->Children(id_))
      children.emplace_back(document_->At(child).name, document_->At(child).type);
  }
  constexpr DWORD kCreate = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;
  constexpr DWORD kRead = STGM_SHARE_EXCLUSIVE | STGM_READ;
  for (const auto& [name, type] : children) {
    const OLECHAR* text = reinterpret_cast<const OLECHAR*>(name.c_str());
    HRESULT status;
    if (type == kTypeStorage) {
      ComPtr<IStorage> from, to;
      status = OpenStorage(text, nullptr, kRead, nullptr, 0, from.Put());
      if (SUCCEEDED(status)) status = pstgDest->CreateStorage(text, kCreate, 0, 0, to.Put());
      // Recursion through the interface copies nested storages to any depth; the filters are left
      // empty because this CopyTo ignores them.
      if (SUCCEEDED(status)) status = from->CopyTo(0, nullptr, nullptr, to.Get());
    } else {
      ComPtr<IStream> from, to;
      status = OpenStream(text, nullptr, kRead, 0, from.Put());
      if (SUCCEEDED(status)) status = pstgDest->CreateStream(text, kCreate, 0, 0, to.Put());
      ULARGE_INTEGER all;
      // The largest count there is, so the copy runs to the end of the source stream.
      all.QuadPart = ~0ull;
      if (SUCCEEDED(status)) status = from->CopyTo(to.Get(), all, nullptr, nullptr);
    }
    if (FAILED(status)) return status;
  }
  return S_OK;
}

HRESULT StorageObject::MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) {
  return STG_E_UNIMPLEMENTEDFUNCTION;
}

HRESULT StorageObject::Commit(DWORD) {
  std::lock_guard lock(document_->Mutex());
  if (reverted_ || document_->Closed()) return STG_E_REVERTED;
  // Flushes the whole document, not just this storage's part, whichever storage is asked; the
  // commit flags are ignored.
  document_->Flush();
  return S_OK;
}

// In direct mode changes go straight into the document, so nothing is held back that could be
// undone.
HRESULT StorageObject::Revert() { return S_OK; }

HRESULT StorageObject::EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** ppenum) {
  if (!ppenum) return STG_E_INVALIDPOINTER;
  *ppenum = nullptr;
  std::lock_guard lock(document_->Mutex());
  if (reverted_ || document_->Closed()) return STG_E_REVERTED;
  // The enumerator gets its own copies, so later changes to the storage do not show in it and
  // walking it needs no document lock.
  auto elements = std::make_shared<std::vector<ElementInfo>>();
  for (const std::uint32_t child : document_->Children(id_)) {
    const Entry& e = document_->At(child);
    ElementInfo info;
    info.name = e.name;
    info.type = e.type == kTypeStorage ? STGTY_STORAGE : STGTY_STREAM;
    // A storage is listed with size 0 whatever its entry holds.
    info.size = e.type == kTypeStream ? e.size : 0;
    info.ctime = e.ctime;
    info.mtime = e.mtime;
    info.clsid = e.clsid;
    info.stateBits = e.stateBits;
    elements->push_back(std::move(info));
  }
  ComPtr<Enumerator> enumerator = Enumerator::Make(std::move(elements));
  if (!enumerator) return STG_E_INSUFFICIENTMEMORY;
  *ppenum = enumerator.Detach();
  return S_OK;
}

HRESULT StorageObject::DestroyElement(const OLECHAR* pwcsName) {
  std::lock_guard lock(document_->Mutex());
  if (reverted_ || document_->Closed()) return STG_E_REVERTED;
  if (!Writes()) return STG_E_ACCESSDENIED;
  if (!pwcsName) return STG_E_INVALIDPOINTER;
  // A name that could never be stored cannot be found either, so it ends as STG_E_FILENOTFOUND;
  // only null has a status of its own.
  const std::uint32_t found = FAILED(CheckName(pwcsName)) ? kNoStream : document_->Find(id_, NameOf(pwcsName));
  if (found == kNoStream) return STG_E_FILENOTFOUND;
  // Removing is a completed change of its own: a commit point.
  document_->Remove(found);
  document_->CommitPoint();
  return S_OK;
}

HRESULT StorageObject::RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) {
  std::lock_guard lock(document_->Mutex());
  if (reverted_ || document_->Closed()) return STG_E_REVERTED;
  if (!Writes()) return STG_E_ACCESSDENIED;
  if (!pwcsOldName) return STG_E_INVALIDPOINTER;
  const HRESULT validName = CheckName(pwcsNewName);
  if (FAILED(validName)) return validName;
  const std::uint32_t found = FAILED(CheckName(pwcsOldName)) ? kNoStream : document_->Find(id_, NameOf(pwcsOldName));
  if (found == kNoStream) return STG_E_FILENOTFOUND;
  const std::uint32_t clash = document_->Find(id_, NameOf(pwcsNewName));
  // Finding the element itself is no clash. Renaming "report" to "Report" looks up the same entry,
  // since names compare upper-cased, and goes through as a change of case.
  if (clash != kNoStream && clash != found) return STG_E_FILEALREADYEXISTS;
  if (document_->IsOpen(found)) return STG_E_ACCESSDENIED;
  document_->Rename(found, NameOf(pwcsNewName));
  return S_OK;
}

HRESULT StorageObject::SetElementTimes(const OLECHAR* pwcsName, const FILETIME* pctime, const FILETIME*,
                                       const FILETIME* pmtime) {
  std::lock_guard lock(document_->Mutex());
  if (reverted_ || document_->Closed()) return STG_E_REVERTED;
  if (!Writes()) return STG_E_ACCESSDENIED;
  // Without a name the times are those of this storage itself.
  std::uint32_t id = id_;
  if (pwcsName) {
    id = FAILED(CheckName(pwcsName)) ? kNoStream : document_->Find(id_, NameOf(pwcsName));
    if (id == kNoStream) return STG_E_FILENOTFOUND;
  }
  const std::uint64_t created = pctime ? FromFiletime(*pctime) : 0;
  const std::uint64_t modified = pmtime ? FromFiletime(*pmtime) : 0;
  // A time the caller left out goes on as null, not as the 0 held in its variable, so that 0 is
  // not mistaken for a time to set. The access time is ignored.
  document_->SetTimes(id, pctime ? &created : nullptr, pmtime ? &modified : nullptr);
  return S_OK;
}

HRESULT StorageObject::SetClass(REFCLSID clsid) {
  std::lock_guard lock(document_->Mutex());
  if (reverted_ || document_->Closed()) return STG_E_REVERTED;
  if (!Writes()) return STG_E_ACCESSDENIED;
  document_->SetClass(id_, clsid);
  return S_OK;
}

HRESULT StorageObject::SetStateBits(DWORD grfStateBits, DWORD grfMask) {
  std::lock_guard lock(document_->Mutex());
  if (reverted_ || document_->Closed()) return STG_E_REVERTED;
  if (!Writes()) return STG_E_ACCESSDENIED;
  // The bits are kept in the directory entry, so Stat here and the parent's EnumElements report
  // the same value.
  document_->SetStateBits(id_, grfStateBits, grfMask);
  return S_OK;
}

HRESULT StorageObject::Stat(STATSTG* pstatstg, DWORD grfStatFlag) {
  if (!pstatstg) return STG_E_INVALIDPOINTER;
  std::lock_guard lock(document_->Mutex());
  if (reverted_ || document_->Closed()) return STG_E_REVERTED;
  const Entry& e = document_->At(id_);
  *pstatstg = STATSTG{};
  if (!(grfStatFlag & STATFLAG_NONAME)) {
    // The root is reported under the name given when the file was opened, since its directory
    // entry does not carry the file's name.
    pstatstg->pwcsName = TaskString(id_ == 0 ? rootName_ : e.name);
    if (!pstatstg->pwcsName) return STG_E_INSUFFICIENTMEMORY;
  }
  pstatstg->type = STGTY_STORAGE;
  pstatstg->mtime = ToFiletime(e.mtime);
  pstatstg->ctime = ToFiletime(e.ctime);
  // STGM_CREATE tells how the element was made, not how it is open: mode 0x1012 (create,
  // exclusive, read-write) is reported as 0x12.
  pstatstg->grfMode = mode_ & ~STGM_CREATE;
  pstatstg->clsid = e.clsid;
  pstatstg->grfStateBits = e.stateBits;
  return S_OK;
}

}  // namespace zx::compound
