// The type library the module carries, read back through the platform, is
// what our declarations say: every interface, member, dispatch identifier,
// slot, argument and help string of the tables the Linux build dispatches
// over (whose types and slots come from the C++ declarations), and the
// classes of the class table. The library exists on Windows only.
#include <gtest/gtest.h>

#if defined(_WIN32)

#include <string>
#include <vector>

#include "component/class_table.h"
#include "objects/interface_tables.h"
#include "platform/com_ptr.h"
#include "platform/strings.h"
#include "tests/automation/component_module.h"

// Loads the type library out of the module file and walks it with ITypeLib and ITypeInfo,
// comparing each description with the tables in the C++ code. The fixture opens the library
// without registering it, and InfoOf finds a type by its GUID. The tests then go from the
// library's attributes to the interfaces with their members and arguments, the lock state
// enumeration, and the classes with the interfaces they list. Descriptions obtained from the
// platform belong to it and go back through the matching Release call, so values needed later are
// copied out first.
ZX_DECLARE_IID(ITypeLib, IID_ITypeLib);
ZX_DECLARE_IID(ITypeInfo, IID_ITypeInfo);

namespace zx {
namespace {

// Takes over the BSTR and frees it, so a string must be passed only once and not used afterwards.
std::string Narrow(BSTR text) {
  std::string result = platform::FromBstr(text);
  SysFreeString(text);
  return result;
}

struct Documentation {
  std::string name;
  std::string help;
};

// MEMBERID_NIL asks for the name and help of the type itself, any other id for those of a member.
// The status is checked with EXPECT because ASSERT cannot be used in a function that returns a
// value.
Documentation DocumentationOf(ITypeInfo* info, MEMBERID id) {
  BSTR name = nullptr;
  BSTR help = nullptr;
  EXPECT_EQ(info->GetDocumentation(id, &name, &help, nullptr, nullptr), S_OK);
  return {Narrow(name), Narrow(help)};
}

// Derives from the plain GoogleTest fixture: reading the library needs the module file but no
// registry entries.
class TypeLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string path = platform::ToUtf16(test::ComponentModulePath());
    // wchar_t is 16 bits wide on Windows, so copying unit by unit keeps the UTF-16 text as it is.
    const std::wstring wide(path.begin(), path.end());
    // REGKIND_NONE loads the library without registering it, so the test leaves the machine's
    // registry alone.
    ASSERT_EQ(LoadTypeLibEx(wide.c_str(), REGKIND_NONE, library_.Put()), S_OK);
  }

  // On failure the pointer comes back empty and the test goes on, so callers assert on it before
  // use.
  ComPtr<ITypeInfo> InfoOf(REFGUID guid) {
    ComPtr<ITypeInfo> info;
    EXPECT_EQ(library_->GetTypeInfoOfGuid(guid, info.Put()), S_OK);
    return info;
  }

  ComPtr<ITypeLib> library_;
};

TEST_F(TypeLibraryTest, LibraryAttributes) {
  const platform::DispatchLibrary& expected = TypeLibrary();
  TLIBATTR* attributes = nullptr;
  ASSERT_EQ(library_->GetLibAttr(&attributes), S_OK);
  EXPECT_TRUE(IsEqualGUID(attributes->guid, *expected.libid));
  EXPECT_EQ(attributes->wMajorVerNum, expected.major);
  EXPECT_EQ(attributes->wMinorVerNum, expected.minor);
  EXPECT_EQ(attributes->lcid, expected.lcid);
  EXPECT_EQ(attributes->wLibFlags, expected.flags);
  // Each bitness carries a library of its own kind: the slots of a 64-bit
  // one are 8 bytes apart, of a 32-bit one 4.
  EXPECT_EQ(attributes->syskind, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32);
  library_->ReleaseTLibAttr(attributes);
  BSTR name = nullptr;
  BSTR help = nullptr;
  ASSERT_EQ(library_->GetDocumentation(-1, &name, &help, nullptr, nullptr), S_OK);
  EXPECT_EQ(Narrow(name), expected.name);
  EXPECT_EQ(Narrow(help), expected.help);
}

// The type description of one argument: VT_PTR to the value for an
// out-argument, an enumeration by reference to its own type information.
void ExpectArgument(ITypeInfo* info, const ELEMDESC& element, const platform::DispatchArgument& expected,
                    const std::string& where) {
  // Starts at the declared type and moves one level down for a return value. A table entry of
  // VT_BSTR that is a return value is thus expected as VT_PTR to VT_BSTR in the library.
  const TYPEDESC* type = &element.tdesc;
  const USHORT flags = element.paramdesc.wParamFlags;
  if (expected.isReturnValue) {
    EXPECT_EQ(flags & (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL), PARAMFLAG_FOUT | PARAMFLAG_FRETVAL) << where;
    // Must stop here on a mismatch: lptdesc is part of a union and is a pointer to a type only
    // when vt is VT_PTR.
    ASSERT_EQ(type->vt, VT_PTR) << where;
    type = type->lptdesc;
  } else {
    // An argument that is not the return value must be input only, so an [in, out] argument would
    // fail here.
    EXPECT_EQ(flags & (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL), 0) << where;
    EXPECT_NE(flags & PARAMFLAG_FIN, 0) << where;
  }
  ASSERT_EQ(type->vt, expected.type) << where;
  // hreftype has meaning only for the ITypeInfo it came from, which is why the caller hands in the
  // interface's own info. The tables know only that the type is user-defined; the name check makes
  // sure it is the lock state.
  if (type->vt == VT_USERDEFINED) {
    ComPtr<ITypeInfo> referenced;
    ASSERT_EQ(info->GetRefTypeInfo(type->hreftype, referenced.Put()), S_OK) << where;
    EXPECT_EQ(DocumentationOf(referenced.Get(), MEMBERID_NIL).name, "tagLOCKSTATE") << where;
  }
}

TEST_F(TypeLibraryTest, InterfacesAreOurDeclarations) {
  for (const platform::DispatchInterface* table : AllDispatchTables()) {
    SCOPED_TRACE(table->name);
    ComPtr<ITypeInfo> info = InfoOf(*table->iid);
    ASSERT_TRUE(info);
    const Documentation doc = DocumentationOf(info.Get(), MEMBERID_NIL);
    EXPECT_EQ(doc.name, table->name);
    EXPECT_EQ(doc.help, table->help);

    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
    // Kind and flags are copied because the structure may not be read after ReleaseTypeAttr.
    const TYPEKIND kind = attributes->typekind;
    const WORD typeFlags = attributes->wTypeFlags;
    info->ReleaseTypeAttr(attributes);
    // A dual interface is listed as its dispatch interface; its table of
    // members is the interface behind it.
    if (table->dual) {
      EXPECT_EQ(kind, TKIND_DISPATCH);
      EXPECT_NE(typeFlags & TYPEFLAG_FDUAL, 0);
      HREFTYPE vtable = 0;
      // For a dual interface, index -1 asks for the vtable side of the pair. The dispatch side
      // would also list the members inherited from IUnknown and IDispatch, and its functions would
      // not show the HRESULT and return-value argument that are compared below.
      ASSERT_EQ(info->GetRefTypeOfImplType(-1, &vtable), S_OK);
      ComPtr<ITypeInfo> behind;
      ASSERT_EQ(info->GetRefTypeInfo(vtable, behind.Put()), S_OK);
      info = behind;
    } else {
      EXPECT_EQ(kind, TKIND_INTERFACE);
      EXPECT_EQ(typeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE), 0);
    }
    // The attributes are fetched again because info may now be the interface behind the dual one,
    // with its own function count.
    ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
    const WORD functions = attributes->cFuncs;
    info->ReleaseTypeAttr(attributes);
    // Has to be an ASSERT: the loop uses the same index for the library's functions and the
    // table's members, so the counts must agree. It also means that the table must keep the
    // library's order.
    ASSERT_EQ(functions, table->members.size());

    for (WORD i = 0; i < functions; ++i) {
      const platform::DispatchMember& member = table->members[i];
      const std::string where = std::string(table->name) + "." + member.name;
      FUNCDESC* function = nullptr;
      ASSERT_EQ(info->GetFuncDesc(i, &function), S_OK);
      EXPECT_EQ(function->memid, member.id) << where;
      EXPECT_EQ(function->invkind, static_cast<INVOKEKIND>(member.kind)) << where;
      // The library gives the offset in bytes and the table gives a slot number. The first member
      // after the seven slots of IUnknown and IDispatch has slot 7, so its offset is 7 * 8 = 56.
      EXPECT_EQ(function->oVft, member.slot() * static_cast<int>(sizeof(void*))) << where;
      EXPECT_EQ(function->elemdescFunc.tdesc.vt, VT_HRESULT) << where;
      ASSERT_EQ(static_cast<std::size_t>(function->cParams), member.argumentCount) << where;
      // An ASSERT that fails inside ExpectArgument leaves only that function; the remaining
      // arguments are still compared.
      for (SHORT a = 0; a < function->cParams; ++a)
        ExpectArgument(info.Get(), function->lprgelemdescParam[a], member.arguments[a],
                       where + " argument " + std::to_string(a));

      // GetNames writes the member's name first and then those of its parameters, at most eight
      // here. Each one is a BSTR that the caller owns, and Narrow frees it.
      BSTR names[8] = {};
      UINT count = 0;
      ASSERT_EQ(info->GetNames(member.id, names, 8, &count), S_OK) << where;
      std::vector<std::string> got;
      for (UINT n = 0; n < count; ++n) got.push_back(Narrow(names[n]));
      std::vector<std::string> wanted = {member.name};
      // A property write's argument has no name; GetNames by identifier
      // answers the read, which shares it.
      const platform::DispatchMember* named = &member;
      // For a write, the expected names come from the read with the same identifier. A write
      // without such a read keeps its own entry.
      if (member.kind == platform::MemberKind::PropertyPut) {
        for (const platform::DispatchMember& other : table->members)
          if (other.id == member.id && other.kind == platform::MemberKind::PropertyGet) named = &other;
      }
      // Arguments without a name in the table are left out of the expected list.
      for (std::size_t a = 0; a < named->argumentCount; ++a)
        if (named->argumentNames[a]) wanted.push_back(named->argumentNames[a]);
      EXPECT_EQ(got, wanted) << where;
      EXPECT_EQ(DocumentationOf(info.Get(), member.id).help, member.help) << where;
      info->ReleaseFuncDesc(function);
    }
  }
}

TEST_F(TypeLibraryTest, LockStateEnumeration) {
  ComPtr<ITypeInfo> info;
  // The enumeration is looked up by name among all types of the library, as no GUID for it is used
  // here.
  for (UINT i = 0; i < library_->GetTypeInfoCount(); ++i) {
    ComPtr<ITypeInfo> candidate;
    ASSERT_EQ(library_->GetTypeInfo(i, candidate.Put()), S_OK);
    if (DocumentationOf(candidate.Get(), MEMBERID_NIL).name == "tagLOCKSTATE") info = candidate;
  }
  ASSERT_TRUE(info);
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
  EXPECT_EQ(attributes->typekind, TKIND_ENUM);
  const WORD count = attributes->cVars;
  info->ReleaseTypeAttr(attributes);
  // Guards the loop below, which uses the same index for the wanted list of two entries.
  ASSERT_EQ(count, 2);
  const std::pair<const char*, LONG> wanted[] = {{"LOCKSTATE_READ", LOCKSTATE_READ},
                                                 {"LOCKSTATE_WRITE", LOCKSTATE_WRITE}};
  for (WORD i = 0; i < count; ++i) {
    VARDESC* variable = nullptr;
    ASSERT_EQ(info->GetVarDesc(i, &variable), S_OK);
    EXPECT_EQ(DocumentationOf(info.Get(), variable->memid).name, wanted[i].first);
    // lpvarValue shares a union with an instance offset and holds the constant only for VAR_CONST,
    // so it must not be read otherwise.
    ASSERT_EQ(variable->varkind, VAR_CONST);
    EXPECT_EQ(variable->lpvarValue->lVal, wanted[i].second);
    info->ReleaseVarDesc(variable);
  }
}

TEST_F(TypeLibraryTest, ClassesAreTheClassTable) {
  // Goes from the table to the library: each class the module can create must be described there,
  // with the same text that registration writes.
  for (const component::ClassEntry& entry : component::ClassTable()) {
    SCOPED_TRACE(entry.description);
    ComPtr<ITypeInfo> info = InfoOf(*entry.clsid);
    ASSERT_TRUE(info);
    EXPECT_EQ(DocumentationOf(info.Get(), MEMBERID_NIL).help, entry.description);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
    EXPECT_NE(attributes->wTypeFlags & TYPEFLAG_FCANCREATE, 0);
    const WORD implemented = attributes->cImplTypes;
    info->ReleaseTypeAttr(attributes);

    // Pairs of interface name and flags, kept in library order; the comparison at the end
    // therefore also fails when the order differs.
    std::vector<std::pair<std::string, INT>> got;
    for (WORD i = 0; i < implemented; ++i) {
      HREFTYPE reference = 0;
      // An index from 0 on gives a class's listed interfaces. The reference is resolved through
      // the same info that handed it out.
      ASSERT_EQ(info->GetRefTypeOfImplType(i, &reference), S_OK);
      ComPtr<ITypeInfo> implementedInfo;
      ASSERT_EQ(info->GetRefTypeInfo(reference, implementedInfo.Put()), S_OK);
      INT flags = 0;
      ASSERT_EQ(info->GetImplTypeFlags(i, &flags), S_OK);
      got.emplace_back(DocumentationOf(implementedInfo.Get(), MEMBERID_NIL).name, flags);
    }
    std::vector<std::pair<std::string, INT>> wanted;
    // The catalogue class lists one interface it implements and two it calls on its clients,
    // marked as sources; each group may have its own default. The final else takes any class that
    // is neither of the two named, so a new entry in the class table needs a branch of its own
    // here.
    if (IsEqualGUID(*entry.clsid, CLSID_ZexEDBases)) {
      wanted = {{"IZexEDBases", IMPLTYPEFLAG_FDEFAULT},
                {"IZexEDProgress", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
                {"DZexEDBasesEvents", IMPLTYPEFLAG_FSOURCE}};
    } else if (IsEqualGUID(*entry.clsid, CLSID_EDBase)) {
      wanted = {{"IEDBase", IMPLTYPEFLAG_FDEFAULT}};
    } else {
      wanted = {{"IEDBaseDirection", IMPLTYPEFLAG_FDEFAULT}};
    }
    EXPECT_EQ(got, wanted);
  }
}

}  // namespace
}  // namespace zx

#endif
