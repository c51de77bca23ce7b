// Declarations of the structured-storage types, interfaces and functions for
// the POSIX build, with the binary layout of the 64-bit Windows ABI: the
// platform's member order in every vtable, 80-byte STATSTG, 8-byte
// (U)LARGE_INTEGER. The functions are carried by our compound-file engine.
#pragma once

#include <cstddef>
#include <cstdint>

// Included from platform/posix/win_types.h's users through platform/com.h,
// after the basic types.
#include "platform/posix/win_types.h"

using SIZE_T = std::size_t;

// The two halves overlay QuadPart, which works because the low half comes first on a little-endian
// machine. HighPart is signed and carries the sign: QuadPart -1 reads as LowPart 0xFFFFFFFF and
// HighPart -1. Swapping the halves would compile and silently change the value.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};

// The unsigned twin, used for sizes and absolute positions. 0x100000002 reads as HighPart 1 and
// LowPart 2, so code that looks at LowPart alone sees a 4 GiB file as empty.
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};

// Two DWORDs rather than one 64-bit member, which keeps the alignment at 4 bytes. To compare or
// add times, join the halves into one 64-bit number first, the high half shifted left by 32.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

// Offsets in the 64-bit layout: pwcsName 0, type 8, four bytes of padding, cbSize 16, the three
// times 24, 32 and 40, grfMode 48, grfLocksSupported 52, clsid 56, grfStateBits 72, reserved 76.
// The padding comes from the 8-byte alignment of cbSize.
struct STATSTG {
  // Owned by whoever receives the structure; copying a STATSTG copies the pointer, so one of the
  // copies has to free it and the others must not.
  LPOLESTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};
// Catches a changed member size, such as 4-byte pointers, which would give 72. It does not notice
// two members of equal size changing places.
static_assert(sizeof(STATSTG) == 80, "STATSTG must keep the Windows x64 layout");

using SNB = OLECHAR**;

// Access and sharing modes.
constexpr DWORD STGM_DIRECT = 0x00000000;
// STGM_DIRECT is zero, so direct mode is the absence of this bit and cannot be tested with &.
constexpr DWORD STGM_TRANSACTED = 0x00010000;
constexpr DWORD STGM_SIMPLE = 0x08000000;
constexpr DWORD STGM_READ = 0x00000000;
constexpr DWORD STGM_WRITE = 0x00000001;
// The access modes are the values 0, 1 and 2 of one field, not separate bits. STGM_READ is zero,
// so read access is recognised by comparing the masked field.
constexpr DWORD STGM_READWRITE = 0x00000002;
constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
// The sharing modes are also values of one field, under the mask 0x70. This one has the bits of
// STGM_SHARE_EXCLUSIVE and STGM_SHARE_DENY_WRITE together (0x10 | 0x20), so a plain & test for
// either of those would match it too.
constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
constexpr DWORD STGM_PRIORITY = 0x00040000;
constexpr DWORD STGM_DELETEONRELEASE = 0x04000000;
constexpr DWORD STGM_NOSCRATCH = 0x00100000;
constexpr DWORD STGM_CREATE = 0x00001000;
constexpr DWORD STGM_CONVERT = 0x00020000;
// Zero again: it stands for neither STGM_CREATE nor STGM_CONVERT being set.
constexpr DWORD STGM_FAILIFTHERE = 0x00000000;
constexpr DWORD STGM_NOSNAPSHOT = 0x00200000;
constexpr DWORD STGM_DIRECT_SWMR = 0x00400000;

// Element kinds, commit flags, seek origins, Stat flags, lock kinds.
constexpr DWORD STGTY_STORAGE = 1;
// The element kinds are plain numbers for STATSTG::type, to be compared with ==. As a bit test
// STGTY_LOCKBYTES (3) would match both storage and stream.
constexpr DWORD STGTY_STREAM = 2;
constexpr DWORD STGTY_LOCKBYTES = 3;
constexpr DWORD STGTY_PROPERTY = 4;

constexpr DWORD STGC_DEFAULT = 0;
// From here on the commit flags are single bits and can be combined; the default is none of them.
constexpr DWORD STGC_OVERWRITE = 1;
constexpr DWORD STGC_ONLYIFCURRENT = 2;
constexpr DWORD STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE = 4;
constexpr DWORD STGC_CONSOLIDATE = 8;

// Alternatives for dwOrigin of IStream::Seek, not bits.
constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;
constexpr DWORD STATFLAG_NOOPEN = 2;

// <sys/file.h> defines LOCK_WRITE as a macro for its own flock modes.
#ifdef LOCK_WRITE
#undef LOCK_WRITE
#endif
// The macro has to be gone by this line, or the preprocessor would replace the name in the
// declaration itself. A source that first includes <sys/file.h> after this header brings the macro
// back and gets its value instead of this one.
constexpr DWORD LOCK_WRITE = 1;
constexpr DWORD LOCK_EXCLUSIVE = 2;
constexpr DWORD LOCK_ONLYONCE = 4;

// Status codes of the storage functions.
constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHresult(0x80030001u);
// The high word 0x8003 holds the failure bit and facility 3, so FAILED() is true for these codes.
// Many low words are Win32 error numbers: 2 is file not found, 5 is access denied, 0x50 is file
// exists. The literals exceed a signed 32-bit integer, hence MakeHresult.
constexpr HRESULT STG_E_FILENOTFOUND = MakeHresult(0x80030002u);
constexpr HRESULT STG_E_PATHNOTFOUND = MakeHresult(0x80030003u);
constexpr HRESULT STG_E_TOOMANYOPENFILES = MakeHresult(0x80030004u);
constexpr HRESULT STG_E_ACCESSDENIED = MakeHresult(0x80030005u);
constexpr HRESULT STG_E_INVALIDHANDLE = MakeHresult(0x80030006u);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = MakeHresult(0x80030008u);
constexpr HRESULT STG_E_INVALIDPOINTER = MakeHresult(0x80030009u);
constexpr HRESULT STG_E_NOMOREFILES = MakeHresult(0x80030012u);
constexpr HRESULT STG_E_DISKISWRITEPROTECTED = MakeHresult(0x80030013u);
constexpr HRESULT STG_E_SEEKERROR = MakeHresult(0x80030019u);
constexpr HRESULT STG_E_WRITEFAULT = MakeHresult(0x8003001Du);
constexpr HRESULT STG_E_READFAULT = MakeHresult(0x8003001Eu);
constexpr HRESULT STG_E_SHAREVIOLATION = MakeHresult(0x80030020u);
constexpr HRESULT STG_E_LOCKVIOLATION = MakeHresult(0x80030021u);
constexpr HRESULT STG_E_FILEALREADYEXISTS = MakeHresult(0x80030050u);
constexpr HRESULT STG_E_INVALIDPARAMETER = MakeHresult(0x80030057u);
constexpr HRESULT STG_E_MEDIUMFULL = MakeHresult(0x80030070u);
constexpr HRESULT STG_E_ABNORMALAPIEXIT = MakeHresult(0x800300FAu);
constexpr HRESULT STG_E_INVALIDHEADER = MakeHresult(0x800300FBu);
constexpr HRESULT STG_E_INVALIDNAME = MakeHresult(0x800300FCu);
constexpr HRESULT STG_E_UNKNOWN = MakeHresult(0x800300FDu);
constexpr HRESULT STG_E_UNIMPLEMENTEDFUNCTION = MakeHresult(0x800300FEu);
constexpr HRESULT STG_E_INVALIDFLAG = MakeHresult(0x800300FFu);
constexpr HRESULT STG_E_INUSE = MakeHresult(0x80030100u);
constexpr HRESULT STG_E_NOTCURRENT = MakeHresult(0x80030101u);
constexpr HRESULT STG_E_REVERTED = MakeHresult(0x80030102u);
constexpr HRESULT STG_E_CANTSAVE = MakeHresult(0x80030103u);
constexpr HRESULT STG_E_OLDFORMAT = MakeHresult(0x80030104u);
constexpr HRESULT STG_E_OLDDLL = MakeHresult(0x80030105u);
constexpr HRESULT STG_E_SHAREREQUIRED = MakeHresult(0x80030106u);
constexpr HRESULT STG_E_NOTFILEBASEDSTORAGE = MakeHresult(0x80030107u);
constexpr HRESULT STG_E_EXTANTMARSHALLINGS = MakeHresult(0x80030108u);
constexpr HRESULT STG_E_DOCFILECORRUPT = MakeHresult(0x80030109u);
constexpr HRESULT STG_E_DOCFILETOOLARGE = MakeHresult(0x80030111u);

// The identifiers are part of the binary contract: a client asks for exactly these bytes in
// QueryInterface. Being inline, each is one object for the whole program, however many sources
// include the header.
inline constexpr IID IID_ISequentialStream = {0x0C733A30, 0x2A1C, 0x11CE,
                                              {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
// This one and the next two share the platform's common tail and differ in their first field
// alone: 0x0C, 0x0B and 0x0D.
inline constexpr IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IStorage = {0x0000000B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IEnumSTATSTG = {0x0000000D, 0x0000, 0x0000,
                                         {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The vtable continues after IUnknown's three slots, with Read in slot 3 and Write in slot 4. A
// virtual destructor, an added method or a changed order would send calls from clients built
// against the Windows layout to the wrong function.
struct ISequentialStream : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  virtual HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
};

// Takes slots 5 (Seek) to 13 (Clone), after the two of ISequentialStream. New virtual methods
// cannot be added here or in the base without moving these.
struct IStream : ISequentialStream {
  // The move is signed, so a step back is a negative QuadPart: -4 with STREAM_SEEK_CUR goes back
  // four bytes. The new position is unsigned.
  virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                           ULARGE_INTEGER* pcbWritten) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
  virtual HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) = 0;
};

// Slots 3 to 6. The entries Next fills in are STATSTG values with names of their own, so the
// caller frees one name for each entry fetched.
struct IEnumSTATSTG : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IEnumSTATSTG** ppenum) = 0;
};

// Slots 3 (CreateStream) to 17 (Stat), directly after IUnknown.
struct IStorage : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1,
                                                 DWORD reserved2, IStream** ppstm) = 0;
  // The first reserved argument is a pointer here and a DWORD in CreateStream. Making the two
  // alike would change the signature clients call through.
  virtual HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR* pwcsName, void* reserved1, DWORD grfMode,
                                               DWORD reserved2, IStream** ppstm) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1,
                                                  DWORD reserved2, IStorage** ppstg) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode,
                                                SNB snbExclude, DWORD reserved, IStorage** ppstg) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude,
                                           IStorage* pstgDest) = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR* pwcsName, IStorage* pstgDest,
                                                  const OLECHAR* pwcsNewName, DWORD grfFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                                 IEnumSTATSTG** ppenum) = 0;
  virtual HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR* pwcsName) = 0;
  virtual HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) = 0;
  // The order is creation, access, modification, while STATSTG holds modification, creation,
  // access. The three pointers have one type, so the compiler does not notice a swap.
  virtual HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR* pwcsName, const FILETIME* pctime,
                                                    const FILETIME* patime, const FILETIME* pmtime) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetStateBits(DWORD grfStateBits, DWORD grfMask) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
};

// Memory handed to a caller (STATSTG names) is freed with CoTaskMemFree.
void* CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(void* memory);

// Compound files, carried by our engine (platform/posix/storage_functions.cpp).
// Paths are Windows paths, as everywhere above the platform.
HRESULT StgCreateDocfile(const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen);
HRESULT StgOpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                       DWORD reserved, IStorage** ppstgOpen);
