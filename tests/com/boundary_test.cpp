// The boundary of the members: whatever a member body throws, the caller
// gets a status, and the object goes on answering.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "objects/dual_interface.h"
#include "platform/com_object.h"
#include "platform/compound/status.h"
#include "platform/failure.h"
#include "tests/com/test_interfaces.h"

namespace {

inline constexpr IID IID_IZxTestThrower = {
    0x6f1d2a13, 0x3c4b, 0x4e8a, {0x9d, 0x21, 0x5a, 0x7e, 0x10, 0x42, 0xc3, 0x04}};

struct IZxTestThrower : IUnknown {
  // Ends as `how` says: a status returned, or something thrown.
  virtual HRESULT STDMETHODCALLTYPE Run(LONG how, LONG* runs) = 0;
};

}  // namespace

ZX_DECLARE_IID(IZxTestThrower, IID_IZxTestThrower);
ZX_DECLARE_PARENT(IZxTestThrower, IUnknown);

template <>
inline constexpr bool zx::kHasBoundary<IZxTestThrower> = true;
template <class Base>
class zx::Boundary<Base, IZxTestThrower> : public Base {
 public:
  using Base::Base;
  HRESULT STDMETHODCALLTYPE Run(LONG how, LONG* runs) final {
    return Guard([&] { return Base::Run(how, runs); });
  }
};

// The check made where an object is made: a layer that leaves out a member
// of its interface is found, the IDispatch half of a dual interface among
// them, while a whole layer passes.
namespace {

inline constexpr IID IID_IZxTestTwoMembers = {
    0x6f1d2a14, 0x3c4b, 0x4e8a, {0x9d, 0x21, 0x5a, 0x7e, 0x10, 0x42, 0xc3, 0x05}};

struct IZxTestTwoMembers : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE First() = 0;
  virtual HRESULT STDMETHODCALLTYPE Second() = 0;
};

}  // namespace

ZX_DECLARE_IID(IZxTestTwoMembers, IID_IZxTestTwoMembers);
ZX_DECLARE_PARENT(IZxTestTwoMembers, IUnknown);

template <>
inline constexpr bool zx::kHasBoundary<IZxTestTwoMembers> = true;
template <class Base>
class zx::Boundary<Base, IZxTestTwoMembers> : public Base {
 public:
  using Base::Base;
  HRESULT STDMETHODCALLTYPE First() final { return Guard([&] { return Base::First(); }); }
};

template <>
inline constexpr bool zx::kHasBoundary<zx::DualInterface<IZxTestCounter>> = true;
template <class Base>
class zx::Boundary<Base, zx::DualInterface<IZxTestCounter>> : public Base {
 public:
  using Base::Base;
  HRESULT STDMETHODCALLTYPE Increment(LONG by, LONG* total) final {
    return Guard([&] { return Base::Increment(by, total); });
  }
};

static_assert(!zx::detail::LayerCoversEveryMember<IZxTestTwoMembers>(), "a member left out is found");
static_assert(!zx::detail::LayerCoversEveryMember<zx::DualInterface<IZxTestCounter>>(),
              "the IDispatch members of a dual interface left out are found");
static_assert(zx::detail::LayerCoversEveryMember<IZxTestThrower>() &&
                  zx::detail::LayerCoversEveryMember<IZxTestCounter>() &&
                  zx::detail::LayerCoversEveryMember<IStorage>() && zx::detail::LayerCoversEveryMember<IStream>(),
              "whole layers pass");

namespace zx::test {
namespace {

enum How : LONG {
  kReturnFalse,
  kOutOfMemory,
  kFailureWithStatus,
  kFailureWithSuccess,
  kCompoundFileFailure,
  kWin32Failure,
  kStdError,
  kNotAnException
};

// Ends as `how` says by throwing; a status when it is not a throw.
HRESULT ThrowAs(LONG how) {
  switch (how) {
    case kReturnFalse:
      return S_FALSE;
    case kOutOfMemory:
      throw std::bad_alloc();
    case kFailureWithStatus:
      throw Failure(E_ACCESSDENIED);
    case kFailureWithSuccess:
      throw Failure(S_FALSE);
    case kCompoundFileFailure:
      compound::Corrupt();
    case kWin32Failure:
      throw Failure(HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    case kStdError:
      throw std::runtime_error("broken");
    case kNotAnException:
      throw 42;
  }
  return E_UNEXPECTED;
}

class Thrower : public ComObject<Thrower, IZxTestThrower> {
 public:
  HRESULT STDMETHODCALLTYPE Run(LONG how, LONG* runs) override {
    ++*runs;
    return ThrowAs(how);
  }
};

TEST(BoundaryTest, WhatAMemberThrowsBecomesItsStatus) {
  struct Case {
    How how;
    HRESULT expected;
    const char* what;
  };
  const Case cases[] = {
      {kReturnFalse, S_FALSE, "a returned status passes unchanged"},
      {kOutOfMemory, E_OUTOFMEMORY, "std::bad_alloc"},
      {kFailureWithStatus, E_ACCESSDENIED, "a failure carrying a status"},
      {kFailureWithSuccess, E_FAIL, "a failure carrying a success status"},
      {kCompoundFileFailure, STG_E_DOCFILECORRUPT, "the compound-file engine's failure"},
      {kWin32Failure, HRESULT_FROM_WIN32(ERROR_DISK_FULL), "a failure carrying a Win32 error"},
      {kStdError, E_FAIL, "another standard exception"},
      {kNotAnException, E_FAIL, "something that is no exception class"},
  };
  ComPtr<Thrower> object = Thrower::Make();
  ASSERT_TRUE(object);
  ComPtr<IZxTestThrower> viaInterface;
  ASSERT_EQ(object->QueryInterface(IID_IZxTestThrower, viaInterface.PutVoid()), S_OK);
  LONG runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Through the interface a client holds, and through the class itself:
    // the member is the layer's either way.
    EXPECT_EQ(viaInterface->Run(c.how, &runs), c.expected);
    EXPECT_EQ(object->Run(c.how, &runs), c.expected);
  }
  // Every call reached the body, and the object still answers.
  EXPECT_EQ(runs, 2 * static_cast<LONG>(std::size(cases)));
  EXPECT_EQ(viaInterface->Run(kReturnFalse, &runs), S_FALSE);
}

// The registry store answers Win32 error codes: the same mapping in that form.
TEST(BoundaryTest, TheRegistrysFormOfTheMappingAnswersWin32Codes) {
  constexpr LONG kInside = ERROR_REGISTRY_IO_FAILED;
  struct Case {
    How how;
    LONG expected;
    const char* what;
  };
  const Case cases[] = {
      {kOutOfMemory, ERROR_NOT_ENOUGH_MEMORY, "std::bad_alloc"},
      {kWin32Failure, ERROR_DISK_FULL, "a failure carrying a Win32 error"},
      {kFailureWithStatus, ERROR_ACCESS_DENIED, "E_ACCESSDENIED, which is a Win32 error"},
      {kCompoundFileFailure, kInside, "a status that is no Win32 error"},
      {kFailureWithSuccess, kInside, "a failure carrying a success status"},
      {kStdError, kInside, "another standard exception"},
      {kNotAnException, kInside, "something that is no exception class"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LONG status = ERROR_SUCCESS;
    try {
      ThrowAs(c.how);
    } catch (...) {
      status = Win32StatusOfCurrentException(kInside);
    }
    EXPECT_EQ(status, c.expected);
  }
}

// An outer object of a client's, holding an aggregated object.
class Outer : public ComObject<Outer, IUnknown> {
 public:
  ~Outer() override {
    if (inner) inner->Release();
  }
  IUnknown* inner = nullptr;
};

TEST(BoundaryTest, AnAggregatedObjectHasTheSameBoundary) {
  ComPtr<Outer> outer = Outer::Make();
  ASSERT_EQ(Thrower::MakeAggregated(outer->Unknown(), &outer->inner), S_OK);
  ComPtr<IZxTestThrower> thrower;
  ASSERT_EQ(outer->inner->QueryInterface(IID_IZxTestThrower, thrower.PutVoid()), S_OK);
  LONG runs = 0;
  EXPECT_EQ(thrower->Run(kOutOfMemory, &runs), E_OUTOFMEMORY);
  EXPECT_EQ(thrower->Run(kFailureWithStatus, &runs), E_ACCESSDENIED);
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace zx::test
