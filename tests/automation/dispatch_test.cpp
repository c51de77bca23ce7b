// Late binding through IDispatch, the same calls on both builds: Windows
// answers through the registered type library, Linux through our own
// dispatch, and the two must answer alike (statuses, the index of a wrong
// argument, the status a failing member hands on, the result's type).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "component/catalogue_object.h"
#include "platform/bstr.h"
#include "platform/com_ptr.h"
#include "platform/strings.h"
#include "platform/variant.h"
#include "tests/automation/component_module.h"
#include "tests/support/object_helpers.h"
#include "tests/support/registry_seed.h"

namespace zx {
namespace {

// Drives the component's objects by IDispatch alone, the way a script would, and compares what
// comes back with tables of expected answers. The fixture registers the module, seeds one base and
// keeps a dispatch pointer to the catalogue, to that base and to its first direction. A Call row
// names the target, the member, the arguments and the expected outcome. Run looks up the
// identifier, lays the arguments out as DISPPARAMS, invokes the member and returns a text of the
// differences, empty when there are none. Separate tests cover name lookup, the interface
// identifier and what results contain.
std::string Hex(HRESULT status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
  return text;
}

// Looks up a single name. A caller that passes no status, as ResultsAreTheMembersOwn does, learns
// of a failure only from the identifier it gets back.
DISPID IdOf(IDispatch* object, const char* name, HRESULT* status = nullptr) {
  const std::u16string wide = platform::ToUtf16(name);
  // LPOLESTR points to non-const text, so the name is handed over from a writable copy that
  // outlives the call.
  std::u16string copy = wide;
  LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(copy.data())};
  // A start value that no expectation in these tests uses, so an identifier the lookup never wrote
  // stands out.
  DISPID id = 12345;
  const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  if (status) *status = hr;
  return id;
}

// One argument as a caller passes it; the test owns what it points at.
struct Argument {
  // Fills a VARIANT that Run has already initialised. It is a function and not a stored VARIANT,
  // so each run builds fresh content, a new BSTR for instance, which Run can then clear without
  // touching the table.
  std::function<void(VARIANT*)> make;
};

Argument I2(SHORT value) {
  return {[value](VARIANT* v) {
    v->vt = VT_I2;
    v->iVal = value;
  }};
}
Argument I4(LONG value) {
  return {[value](VARIANT* v) {
    v->vt = VT_I4;
    v->lVal = value;
  }};
}
Argument R8(double value) {
  return {[value](VARIANT* v) {
    v->vt = VT_R8;
    v->dblVal = value;
  }};
}
// Captures only the pointer, so the text must outlive the row; the string literals used here do.
// The BSTR is allocated when make runs and is freed by VariantClear in Run.
Argument Text(const char* text) {
  return {[text](VARIANT* v) {
    v->vt = VT_BSTR;
    v->bstrVal = platform::ToBstr(text);
  }};
}
// The automation convention for an optional argument left out: the position is still filled, but
// with an error VARIANT carrying DISP_E_PARAMNOTFOUND. It therefore counts as an argument, unlike
// an empty argument list.
Argument Missing() {
  return {[](VARIANT* v) {
    v->vt = VT_ERROR;
    v->scode = DISP_E_PARAMNOTFOUND;
  }};
}
// A reference to a 32-bit number, as a script passes a variable.
Argument I4Reference(LONG* target) {
  // The VARIANT borrows the caller's variable, which must live until Invoke returns. VariantClear
  // does not free what a VT_BYREF VARIANT points at, so clearing it in Run leaves the variable
  // alone.
  return {[target](VARIANT* v) {
    v->vt = VT_BYREF | VT_I4;
    v->plVal = target;
  }};
}
Argument I2Reference(SHORT* target) {
  return {[target](VARIANT* v) {
    v->vt = VT_BYREF | VT_I2;
    v->piVal = target;
  }};
}

Argument Empty() {
  return {[](VARIANT* v) { v->vt = VT_EMPTY; }};
}
Argument Null() {
  return {[](VARIANT* v) { v->vt = VT_NULL; }};
}
Argument NoDispatch() {
  return {[](VARIANT* v) {
    v->vt = VT_DISPATCH;
    v->pdispVal = nullptr;
  }};
}
// A reference to a variant, as VBScript passes a variable.
Argument VariantReference(VARIANT* target) {
  return {[target](VARIANT* v) {
    v->vt = VT_BYREF | VT_VARIANT;
    v->pvarVal = target;
  }};
}

// Rows name their object by this value because the tables are plain data; Of turns it into the
// fixture's pointer at run time.
enum class Target { Catalogue, Base, Direction };

// One row of the call table. The trailing defaults suit a call that gives no result and whose
// argument index is not compared, so short rows can stop after the expected status.
struct Call {
  const char* what;
  Target target;
  const char* member;  // null: use id
  DISPID id;
  WORD flags;
  std::vector<Argument> arguments;  // in the caller's order (first argument first)
  std::vector<DISPID> named;        // names of the last arguments, in rgvarg order
  HRESULT expected;
  // Run also puts 99 into the variable it passes to Invoke, so the same number means both "not
  // compared" here and "left untouched" there. A real index of 99 could not be told apart.
  UINT argumentError = 99;          // 99: not checked
  HRESULT scode = S_OK;             // for DISP_E_EXCEPTION
  // Compared only when the call answers S_OK. VT_EMPTY is what a method or a property write must
  // leave behind.
  VARTYPE resultType = VT_EMPTY;
};

// Holds the objects for one test. GoogleTest builds a new fixture for each TEST_F, but the rows of
// a table inside one test share these objects and whatever state earlier rows left in them.
class DispatchTest : public test::RegisteredComponentTest {
 protected:
  void SetUp() override {
    RegisteredComponentTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so without this check the
    // setup would go on with a module that is not registered.
    if (HasFatalFailure()) return;
    // The base must be in place before BaseAt asks for index 0 below. Its name, "System", is also
    // what the by-name selector and the Name rows rely on.
    test::SeedSystemBase("System", "C:\\S", "C:\\S\\F", {{"1", "One", "on", "2A", "gen", 0}});
    catalogue_ = component::CreateCatalogue();
    ASSERT_TRUE(catalogue_);
    ComPtr<IEDBase> base = test::BaseAt(*catalogue_, Variant::I2(0));
    ASSERT_TRUE(base);
    base_ = test::As<IDispatch>(base.Get());
    ComPtr<IEDBaseDirection> direction = test::DirectionOf(base.Get(), Variant::I2(0));
    ASSERT_TRUE(direction);
    direction_ = test::As<IDispatch>(direction.Get());
    catalogueDispatch_ = test::As<IDispatch>(catalogue_->Unknown());
  }

  // Returns a borrowed pointer: the fixture keeps the reference, and the caller must not release
  // it.
  IDispatch* Of(Target target) {
    switch (target) {
      case Target::Catalogue:
        return catalogueDispatch_.Get();
      case Target::Base:
        return base_.Get();
      case Target::Direction:
        return direction_.Get();
    }
    // Reached only for a value outside the enumeration, since each enumerator returns above.
    return nullptr;
  }

  // Runs the call; answers what went differently from the expectation.
  std::string Run(const Call& call) {
    // The lookup comes first because a row with a member name carries 0 as a placeholder id. Only
    // a row whose member is null uses its own id, as the "unknown identifier" row does with 99.
    IDispatch* object = Of(call.target);
    DISPID id = call.id;
    if (call.member) {
      HRESULT status = S_OK;
      id = IdOf(object, call.member, &status);
      if (status != S_OK) return std::string("GetIDsOfNames ") + call.member + " answered " + Hex(status);
    }
    std::vector<VARIANT> args(call.arguments.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
      VariantInit(&args[i]);
      // Rows are written in reading order and reversed here: {Text("u"), I4(1)} gives args[0] = 1
      // and args[1] = "u". Argument errors count in this reversed order, so a wrong last argument
      // is reported as index 0.
      call.arguments[args.size() - 1 - i].make(&args[i]);  // rgvarg holds the last argument first
    }
    std::vector<DISPID> named = call.named;
    // The named identifiers are not reversed. They belong to the first entries of rgvarg, so
    // named[0] goes with args[0], the caller's last argument.
    DISPPARAMS params = {args.empty() ? nullptr : args.data(), named.empty() ? nullptr : named.data(),
                         static_cast<UINT>(args.size()), static_cast<UINT>(named.size())};
    Variant result;
    EXCEPINFO exception = {};
    // Starts at the "not checked" value, so an implementation that does not report an index leaves
    // 99 to be seen.
    UINT argumentError = 99;
    const HRESULT status =
        object->Invoke(id, IID_NULL, 0, call.flags, &params, result.Get(), &exception, &argumentError);
    // The caller of Invoke keeps ownership of the arguments and must free the strings in
    // EXCEPINFO. Both are done before the comparisons, whatever the status; SysFreeString accepts
    // the null pointers left by a call that raised no exception.
    for (VARIANT& arg : args) VariantClear(&arg);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    // Differences are collected and not asserted one by one, so a failing row shows all of them at
    // once and the remaining rows still run.
    std::string problems;
    if (status != call.expected) problems += " status " + Hex(status) + " (wanted " + Hex(call.expected) + ")";
    // The index of a wrong argument: our dispatch gives it; Wine's leaves
    // the caller's value as it was.
#if defined(_WIN32)
    const UINT wantedError = 99;
#else
    const UINT wantedError = call.argumentError;
#endif
    // A row that leaves argumentError at 99 skips this check on both builds.
    if (call.argumentError != 99 && argumentError != wantedError)
      problems += " argument " + std::to_string(argumentError) + " (wanted " + std::to_string(wantedError) +
                  ")";
    // A failing member shows as DISP_E_EXCEPTION, with its own HRESULT in scode. For Base with
    // selector 9 the row wants E_INVALIDARG here and not as the status.
    if (status == DISP_E_EXCEPTION && exception.scode != call.scode)
      problems += " scode " + Hex(exception.scode) + " (wanted " + Hex(call.scode) + ")";
    if (status == S_OK && result->vt != call.resultType)
      problems += " result type " + std::to_string(result->vt) + " (wanted " + std::to_string(call.resultType) + ")";
    return problems;
  }

  ComPtr<component::CatalogueObject> catalogue_;
  ComPtr<IDispatch> catalogueDispatch_;
  ComPtr<IDispatch> base_;
  ComPtr<IDispatch> direction_;
};

// The first name is the member and the rest are its parameters, whose identifiers are their
// positions from 0. For SetEditMode, "User" answers 0 and "editmode" answers 1, whatever order
// they are asked in.
TEST_F(DispatchTest, NamesAreFoundWithoutRegardToCase) {
  struct Case {
    Target target;
    std::vector<const char*> names;
    HRESULT expected;
    std::vector<DISPID> ids;
  };
  const Case cases[] = {
      {Target::Catalogue, {"Count"}, S_OK, {1}},
      {Target::Catalogue, {"count"}, S_OK, {1}},
      {Target::Catalogue, {"LOADUSERBASES"}, S_OK, {14}},
      {Target::Catalogue, {"NoSuchMember"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
      {Target::Catalogue, {"Base", "vtBase"}, S_OK, {2, 0}},
      {Target::Catalogue, {"SetEditMode", "editmode", "User"}, S_OK, {11, 1, 0}},
      {Target::Catalogue, {"SetEditMode", "Nobody"}, DISP_E_UNKNOWNNAME, {11, DISPID_UNKNOWN}},
      {Target::Base, {"Default"}, S_OK, {11}},
      {Target::Base, {"unlockbase"}, S_OK, {9}},
      {Target::Base, {"SetEditMode"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}},
      {Target::Direction, {"NeedRebuild"}, S_OK, {7}},
      {Target::Direction, {"GetGenDict"}, S_OK, {5}},
  };
  for (const Case& c : cases) {
    // The texts are all stored before any pointer is taken, because growing the vector could move
    // short strings and leave earlier pointers dangling.
    std::vector<std::u16string> texts;
    for (const char* name : c.names) texts.push_back(platform::ToUtf16(name));
    std::vector<LPOLESTR> names;
    for (std::u16string& text : texts) names.push_back(reinterpret_cast<LPOLESTR>(text.data()));
    // The start value shows whether each slot was written. With "Nobody" the call fails, yet the
    // member's slot must hold 11 and the unknown name's slot DISPID_UNKNOWN.
    std::vector<DISPID> ids(names.size(), 12345);
    const HRESULT status =
        Of(c.target)->GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()), 0, ids.data());
    EXPECT_EQ(Hex(status), Hex(c.expected)) << c.names[0];
    EXPECT_EQ(ids, c.ids) << c.names[0];
  }
}

TEST_F(DispatchTest, CallsAnswerAsThePlatformDoes) {
  LONG one = 1;
  SHORT zero = 0;
  VARIANT null;
  null.vt = VT_NULL;
  const WORD kGet = DISPATCH_PROPERTYGET;
  const WORD kMethod = DISPATCH_METHOD;
  const WORD kPut = DISPATCH_PROPERTYPUT;
  const WORD kEither = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
  const Call calls[] = {
      {"property read", Target::Catalogue, "Count", 0, kGet, {}, {}, S_OK, 99, S_OK, VT_I2},
      {"property read as a script does", Target::Catalogue, "Count", 0, kEither, {}, {}, S_OK, 99, S_OK, VT_I2},
      {"property read as a method", Target::Catalogue, "Count", 0, kMethod, {}, {}, DISP_E_MEMBERNOTFOUND},
      {"unknown identifier", Target::Catalogue, nullptr, 99, kEither, {}, {}, DISP_E_MEMBERNOTFOUND},
      {"argument too many", Target::Catalogue, "Count", 0, kGet, {I2(0)}, {}, DISP_E_NOTACOLLECTION},
      {"argument missing", Target::Catalogue, "Base", 0, kGet, {}, {}, DISP_E_BADPARAMCOUNT},
      // Object results reach late-bound callers as objects they can call.
      {"object result", Target::Catalogue, "Base", 0, kEither, {I2(0)}, {}, S_OK, 99, S_OK, VT_DISPATCH},
      {"selector by reference", Target::Catalogue, "Base", 0, kGet, {I2Reference(&zero)}, {}, S_OK, 99, S_OK,
       VT_DISPATCH},
      {"selector by name", Target::Catalogue, "Base", 0, kGet, {Text("system")}, {}, S_OK, 99, S_OK, VT_DISPATCH},
      {"direction result", Target::Base, "Direction", 0, kEither, {I4(0x2A)}, {}, S_OK, 99, S_OK, VT_DISPATCH},
      {"failing member", Target::Catalogue, "Base", 0, kGet, {I2(9)}, {}, DISP_E_EXCEPTION, 99, E_INVALIDARG},
      {"failing member as a script calls it", Target::Catalogue, "Base", 0, kEither, {I2(9)}, {}, DISP_E_EXCEPTION,
       99, E_INVALIDARG},
      {"failing method", Target::Catalogue, "RemoveBase", 0, kEither, {I2(9)}, {}, DISP_E_EXCEPTION, 99,
       E_ACCESSDENIED},
      {"VARIANT argument left out", Target::Catalogue, "Base", 0, kGet, {Missing()}, {}, DISP_E_EXCEPTION, 99,
       E_INVALIDARG},
      {"number converted", Target::Catalogue, "SetEditMode", 0, kMethod, {Text("u"), R8(1.0)}, {}, S_OK},
      {"number from text", Target::Catalogue, "SetEditMode", 0, kMethod, {Text("u"), Text("0")}, {}, S_OK},
      {"number by reference", Target::Catalogue, "SetEditMode", 0, kMethod, {Text("u"), I4Reference(&one)}, {},
       S_OK},
      {"text that is no number", Target::Catalogue, "SetEditMode", 0, kMethod, {Text("u"), Text("abc")}, {},
       DISP_E_TYPEMISMATCH, 0},
      {"first argument wrong", Target::Catalogue, "LockBase", 0, kMethod, {I2(0), Text("x")}, {},
       DISP_E_TYPEMISMATCH, 0},
      {"number too large", Target::Catalogue, "SetEditMode", 0, kMethod, {Text("u"), R8(3e10)}, {},
       DISP_E_OVERFLOW, 0},
      {"typed argument left out", Target::Catalogue, "SetEditMode", 0, kMethod, {Text("u"), Missing()}, {},
       DISP_E_TYPEMISMATCH, 0},
      // A method takes its arguments from the first on; more are not looked at.
      {"arguments too many", Target::Catalogue, "SetEditMode", 0, kMethod, {Text("u"), I4(1), Text("zzz")}, {},
       S_OK},
      {"arguments too many, shifted", Target::Catalogue, "SetEditMode", 0, kMethod,
       {Text("zzz"), Text("u"), I4(1)}, {}, DISP_E_TYPEMISMATCH, 1},
      {"one argument named", Target::Catalogue, "SetEditMode", 0, kMethod, {I4(0), Text("u")}, {0}, S_OK},
      {"write with an argument more", Target::Base, "Name", 0, kPut, {Text("a"), Text("System")},
       {DISPID_PROPERTYPUT}, S_OK},
      {"named argument", Target::Catalogue, "SetEditMode", 0, kMethod, {I4(0), Text("u")}, {0, 1}, S_OK},
      // No object (a script's null or nothing, also by reference) for an
      // object argument reaches the member as a null pointer: the member's
      // own answer for a missing storage, or for a base out of range with no
      // progress sink.
      {"nothing for the objects", Target::Catalogue, "LoadBaseFromStorage", 0, kMethod, {Empty(), Empty()}, {},
       DISP_E_EXCEPTION, 99, E_INVALIDARG},
      {"null for the objects", Target::Catalogue, "LoadBaseFromStorage", 0, kMethod, {Null(), Null()}, {},
       DISP_E_EXCEPTION, 99, E_INVALIDARG},
      {"null object pointer", Target::Catalogue, "LoadBaseFromStorage", 0, kMethod, {NoDispatch(), Null()}, {},
       DISP_E_EXCEPTION, 99, E_INVALIDARG},
      {"null by reference", Target::Catalogue, "LoadBaseFromStorage", 0, kMethod,
       {VariantReference(&null), Empty()}, {}, DISP_E_EXCEPTION, 99, E_INVALIDARG},
      {"null progress sink", Target::Catalogue, "SaveArchive", 0, kMethod, {I2(9), Text("C:\\x"), Null()}, {},
       DISP_E_EXCEPTION, 99, E_INVALIDARG},
      {"null progress sink named", Target::Catalogue, "SaveArchive", 0, kMethod, {I2(9), Text("C:\\x"), Null()},
       {2}, DISP_E_EXCEPTION, 99, E_INVALIDARG},
      {"null for a text", Target::Catalogue, "SetEditMode", 0, kMethod, {Text("u"), Null()}, {}, DISP_E_TYPEMISMATCH,
       0},
      {"enumeration from a number", Target::Catalogue, "LockBase", 0, kMethod, {I2(0), I4(1)}, {}, S_OK},
      {"edit-mode guard", Target::Catalogue, "AddBase", 0, kMethod, {Text("new"), I4(1)}, {}, DISP_E_EXCEPTION, 99,
       E_ACCESSDENIED},
      {"text result", Target::Base, "Name", 0, kGet, {}, {}, S_OK, 99, S_OK, VT_BSTR},
      {"property write", Target::Base, "Name", 0, kPut, {Text("System")}, {DISPID_PROPERTYPUT}, S_OK},
      {"property write unnamed", Target::Base, "Name", 0, kPut, {Text("System")}, {}, DISP_E_PARAMNOTFOUND},
      {"write of a read-only property", Target::Base, "Count", 0, kPut, {I2(1)}, {DISPID_PROPERTYPUT},
       DISP_E_MEMBERNOTFOUND},
      {"method with no arguments", Target::Base, "UnlockBase", 0, kMethod, {}, {}, S_OK},
      {"number result", Target::Direction, "DirID", 0, kGet, {}, {}, S_OK, 99, S_OK, VT_I4},
      {"method result", Target::Direction, "GetGenDict", 0, kEither, {}, {}, S_OK, 99, S_OK, VT_BSTR},
      {"number write", Target::Direction, "NeedRebuild", 0, kPut, {I2(1)}, {DISPID_PROPERTYPUT}, S_OK},
  };
  for (const Call& call : calls) {
    EXPECT_EQ(Run(call), "") << call.what;
  }
}

// Invoke's second parameter is reserved and must be IID_NULL. Identifier 1 with the read flag is
// otherwise a valid read of Count, so the identifier of the interface is the only thing to refuse.
TEST_F(DispatchTest, WrongInterfaceIdentifierIsRefused) {
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  EXPECT_EQ(Hex(catalogueDispatch_->Invoke(1, IID_IDispatch, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr,
                                           nullptr)),
            Hex(DISP_E_UNKNOWNINTERFACE));
  EXPECT_EQ(result.vt, VT_EMPTY);
}

TEST_F(DispatchTest, ResultsAreTheMembersOwn) {
  // A property write through dispatch is seen by a vtable read and back.
  DISPID putId = DISPID_PROPERTYPUT;
  VARIANT value;
  value.vt = VT_BSTR;
  value.bstrVal = platform::ToBstr("Renamed");
  DISPPARAMS put = {&value, &putId, 1, 1};
  ASSERT_EQ(Hex(base_->Invoke(IdOf(base_.Get(), "Name"), IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr,
                              nullptr)),
            Hex(S_OK));
  VariantClear(&value);
  ComPtr<IEDBase> base = test::As<IEDBase>(base_.Get());
  EXPECT_EQ(test::Text(base.Get(), &IEDBase::get_Name), "Renamed");

  Variant result;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  ASSERT_EQ(base_->Invoke(IdOf(base_.Get(), "Name"), IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result.Get(), nullptr,
                          nullptr),
            S_OK);
  ASSERT_EQ(result->vt, VT_BSTR);
  EXPECT_EQ(platform::FromBstr(result->bstrVal), "Renamed");

  // An object result is a new base object, referenced once for the caller,
  // handed on as the dispatch interface it also is.
  Variant selector = Variant::I2(0);
  DISPPARAMS one = {selector.Get(), nullptr, 1, 0};
  Variant object;
  ASSERT_EQ(catalogueDispatch_->Invoke(IdOf(catalogueDispatch_.Get(), "Base"), IID_NULL, 0, DISPATCH_PROPERTYGET,
                                       &one, object.Get(), nullptr, nullptr),
            S_OK);
  ASSERT_EQ(object->vt, VT_DISPATCH);
  ComPtr<IEDBase> fetched = test::As<IEDBase>(object->pdispVal);
  ASSERT_TRUE(fetched);
  EXPECT_EQ(test::Text(fetched.Get(), &IEDBase::get_Name), "Renamed");
  fetched.Reset();
  EXPECT_EQ(object->pdispVal->AddRef(), 2u);
  EXPECT_EQ(object->pdispVal->Release(), 1u);
}

}  // namespace
}  // namespace zx
