// Late binding of dual interfaces: IDispatch::GetIDsOfNames and Invoke for an
// interface described by a table of its members.
//
// Windows: the platform's dispatch through the registered type library (the
// table names the library and the interface; ITypeInfo does the work).
// Linux: our own dispatch over the table, with the platform's statuses for
// wrong calls, available only while the type library's entries are in
// HKEY_CLASSES_ROOT, as on Windows.
//
// A table entry is made from the interface's own member function, so that
// the argument types, the result and the slot in the table of members come
// from the C++ declaration; names, dispatch identifiers, kinds and help
// strings are given with it and are checked against the compiled type
// library by the tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/com.h"

namespace zx::platform {

// How a member is reached: the values of INVOKEKIND.
enum class MemberKind : WORD { Method = 1, PropertyGet = 2, PropertyPut = 4 };

// One argument as the type library describes it. type is the automation type
// of the value (VT_I2, VT_I4, VT_BSTR, VT_VARIANT, VT_UNKNOWN, or
// VT_USERDEFINED for an enumeration, passed as a 32-bit number); an
// out-argument is the call's return value.
struct DispatchArgument {
  VARTYPE type = VT_EMPTY;
  bool isReturnValue = false;
};

inline constexpr std::size_t kMaxDispatchArguments = 4;

struct DispatchMember {
  DISPID id;
  const char* name;
  MemberKind kind;
  const char* help;
  // Argument names in order (the return value's name last); a property
  // write's argument has none.
  std::array<const char*, kMaxDispatchArguments> argumentNames;
  std::size_t argumentCount;  // including the return value
  std::array<DispatchArgument, kMaxDispatchArguments> arguments;
  // The member's slot in the interface's table of members (0 is
  // QueryInterface).
  int (*slot)();
  // Calls the member on the interface pointer with the in-arguments, already
  // of their types (an enumeration as VT_I4), in declaration order; a return
  // value goes to *result (VT_EMPTY before the call).
  HRESULT (*call)(void* object, VARIANT* arguments, VARIANT* result);

  std::size_t InCount() const {
    return argumentCount - (argumentCount > 0 && arguments[argumentCount - 1].isReturnValue ? 1 : 0);
  }
};

struct DispatchInterface {
  const IID* iid;
  const char* name;
  const char* help;
  bool dual;  // a dual interface; otherwise one that derives from IUnknown only
  std::span<const DispatchMember> members;
};

struct DispatchLibrary {
  const GUID* libid;
  WORD major;
  WORD minor;
  LCID lcid;
  WORD flags;  // LIBFLAGS
  const char* name;
  const char* help;
};

// IDispatch of an object whose dual interface the table describes; object
// is the interface pointer.
HRESULT DispatchGetTypeInfoCount(const DispatchLibrary& library, UINT* count);
HRESULT DispatchGetTypeInfo(const DispatchLibrary& library, const DispatchInterface& table, UINT index, LCID lcid,
                            ITypeInfo** info);
HRESULT DispatchGetIDsOfNames(const DispatchLibrary& library, const DispatchInterface& table, REFIID riid,
                              LPOLESTR* names, UINT count, LCID lcid, DISPID* ids);
HRESULT DispatchInvoke(const DispatchLibrary& library, const DispatchInterface& table, void* object, DISPID id,
                       REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                       UINT* argumentError);

// Drops what the Windows build keeps of the type library once loaded (at
// module unload).
void ReleaseDispatchCache();

// Script hosts pass no object as VT_NULL (JScript's null, VBScript's Null)
// or VT_EMPTY (undefined, Empty), also by reference; both builds' dispatch
// hand it to a member that takes an object as a null pointer.
inline bool IsNoObject(const VARIANT& given) {
  const VARIANT* v = &given;
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  return v->vt == VT_NULL || v->vt == VT_EMPTY;
}

// An object result as late-bound callers take one: the members hand out
// IUnknown, and a script host treats VT_UNKNOWN as no object it can call
// (VBScript's IsObject is false), so an object that answers IDispatch is
// handed on as VT_DISPATCH. The variant's reference moves to the result.
inline VARIANT DispatchableResult(VARIANT value) {
  if (value.vt != VT_UNKNOWN || !value.punkVal) return value;
  IDispatch* dispatch = nullptr;
  if (FAILED(value.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) || !dispatch)
    return value;
  value.punkVal->Release();
  value.vt = VT_DISPATCH;
  value.pdispVal = dispatch;
  return value;
}

namespace detail {

template <class T>
struct InArgument;
template <>
struct InArgument<SHORT> {
  static constexpr VARTYPE kType = VT_I2;
  static SHORT From(VARIANT& v) { return v.iVal; }
};
template <>
struct InArgument<LONG> {
  static constexpr VARTYPE kType = VT_I4;
  static LONG From(VARIANT& v) { return v.lVal; }
};
template <>
struct InArgument<BSTR> {
  static constexpr VARTYPE kType = VT_BSTR;
  static BSTR From(VARIANT& v) { return v.bstrVal; }
};
template <>
struct InArgument<VARIANT> {
  static constexpr VARTYPE kType = VT_VARIANT;
  static VARIANT From(VARIANT& v) { return v; }
};
template <>
struct InArgument<IUnknown*> {
  static constexpr VARTYPE kType = VT_UNKNOWN;
  static IUnknown* From(VARIANT& v) { return v.punkVal; }
};
template <class T>
  requires std::is_enum_v<T>
struct InArgument<T> {
  static constexpr VARTYPE kType = VT_USERDEFINED;
  static T From(VARIANT& v) { return static_cast<T>(v.lVal); }
};

template <class T>
struct OutArgument;
template <>
struct OutArgument<SHORT*> {
  static constexpr VARTYPE kType = VT_I2;
  static void Put(SHORT value, VARIANT* result) {
    result->vt = VT_I2;
    result->iVal = value;
  }
};
template <>
struct OutArgument<LONG*> {
  static constexpr VARTYPE kType = VT_I4;
  static void Put(LONG value, VARIANT* result) {
    result->vt = VT_I4;
    result->lVal = value;
  }
};
template <>
struct OutArgument<BSTR*> {
  static constexpr VARTYPE kType = VT_BSTR;
  static void Put(BSTR value, VARIANT* result) {
    result->vt = VT_BSTR;
    result->bstrVal = value;
  }
};
template <>
struct OutArgument<IUnknown**> {
  static constexpr VARTYPE kType = VT_UNKNOWN;
  static void Put(IUnknown* value, VARIANT* result) {
    result->vt = VT_UNKNOWN;
    result->punkVal = value;
  }
};

template <class T>
concept IsOut = requires { OutArgument<T>::kType; };

// The slot of a virtual member function: with the Itanium C++ ABI (GCC on
// both builds) a pointer to a virtual member holds 1 plus the byte offset of
// its entry in the table.
template <class Pointer>
int SlotOf(Pointer member) {
  static_assert(sizeof(Pointer) == 2 * sizeof(std::uintptr_t));
  std::uintptr_t words[2];
  std::memcpy(words, &member, sizeof words);
  if ((words[0] & 1) == 0) return -1;
  return static_cast<int>((words[0] - 1) / sizeof(void*));
}

template <auto Member>
struct MemberCall;

template <class Interface, class... Args, HRESULT (STDMETHODCALLTYPE Interface::*Member)(Args...)>
struct MemberCall<Member> {
  static constexpr std::size_t kCount = sizeof...(Args);
  static_assert(kCount <= kMaxDispatchArguments);

  template <class T>
  static constexpr DispatchArgument Describe() {
    if constexpr (IsOut<T>) {
      return {OutArgument<T>::kType, true};
    } else {
      return {InArgument<T>::kType, false};
    }
  }

  static std::array<DispatchArgument, kMaxDispatchArguments> Arguments() {
    std::array<DispatchArgument, kMaxDispatchArguments> all{};
    std::size_t i = 0;
    ((all[i++] = Describe<Args>()), ...);
    return all;
  }

  static int Slot() { return SlotOf(Member); }

  static HRESULT Call(void* object, VARIANT* arguments, VARIANT* result) {
    return Invoke(static_cast<Interface*>(object), arguments, result, std::index_sequence_for<Args...>());
  }

 private:
  template <std::size_t... I>
  static HRESULT Invoke(Interface* object, VARIANT* arguments, VARIANT* result, std::index_sequence<I...>) {
    if constexpr (kCount > 0) {
      using Last = std::tuple_element_t<kCount - 1, std::tuple<Args...>>;
      if constexpr (IsOut<Last>) {
        std::remove_pointer_t<Last> value{};
        const HRESULT status = InvokeWithOut(object, arguments, &value, std::make_index_sequence<kCount - 1>());
        if (SUCCEEDED(status) && result) {
          OutArgument<Last>::Put(value, result);
        } else if (SUCCEEDED(status)) {
          ReleaseUnwanted(value);
        }
        return status;
      } else {
        return (object->*Member)(InArgument<Args>::From(arguments[I])...);
      }
    } else {
      return (object->*Member)();
    }
  }

  template <class Value, std::size_t... I>
  static HRESULT InvokeWithOut(Interface* object, VARIANT* arguments, Value* out, std::index_sequence<I...>) {
    using Tuple = std::tuple<Args...>;
    return (object->*Member)(InArgument<std::tuple_element_t<I, Tuple>>::From(arguments[I])..., out);
  }

  static void ReleaseUnwanted(SHORT) {}
  static void ReleaseUnwanted(LONG) {}
  static void ReleaseUnwanted(BSTR value) { SysFreeString(value); }
  static void ReleaseUnwanted(IUnknown* value) {
    if (value) value->Release();
  }
};

}  // namespace detail

// A table entry for the member function Member.
template <auto Member>
DispatchMember Describe(DISPID id, const char* name, MemberKind kind, const char* help,
                        std::array<const char*, kMaxDispatchArguments> argumentNames = {}) {
  using Call = detail::MemberCall<Member>;
  return DispatchMember{id,          name, kind, help, argumentNames, Call::kCount, Call::Arguments(), &Call::Slot,
                        &Call::Call};
}

}  // namespace zx::platform
