// zx::ComPtr owns exactly one reference: every way of making, copying, moving,
// emptying and handing over a pointer keeps the object's count right.
#include <gtest/gtest.h>

#include <utility>

#include "tests/com/test_objects.h"

namespace zx::test {
namespace {

class ComPtrTest : public testing::Test {
 protected:
  void SetUp() override {
    // One reference kept by the fixture, so the object outlives each step.
    raw_ = LabelOnly::Make(&log_, 42).Detach();
  }
  void TearDown() override {
    if (raw_) {
      EXPECT_EQ(raw_->Release(), 0u) << "a ComPtr leaked or dropped a reference";
    }
    EXPECT_EQ(log_.destroyed, 1);
  }
  ULONG Count() { return RefCount(raw_); }

  LifeLog log_;
  LabelOnly* raw_ = nullptr;
};

TEST_F(ComPtrTest, ConstructingFromARawPointerAddsAReferenceAndAttachDoesNot) {
  {
    ComPtr<LabelOnly> shared(raw_);
    EXPECT_EQ(Count(), 2u);
    EXPECT_EQ(shared.Get(), raw_);
  }
  EXPECT_EQ(Count(), 1u);
  raw_->AddRef();
  {
    ComPtr<LabelOnly> adopted = ComPtr<LabelOnly>::Attach(raw_);
    EXPECT_EQ(Count(), 2u);
  }
  EXPECT_EQ(Count(), 1u);
}

TEST_F(ComPtrTest, CopyAddsAndMoveTransfers) {
  ComPtr<LabelOnly> first(raw_);
  ComPtr<LabelOnly> copy(first);
  EXPECT_EQ(Count(), 3u);
  ComPtr<LabelOnly> moved(std::move(copy));
  EXPECT_EQ(Count(), 3u);
  EXPECT_FALSE(copy);  // NOLINT(bugprone-use-after-move): a moved-from pointer is empty
  EXPECT_EQ(moved.Get(), raw_);

  ComPtr<LabelOnly> assigned;
  assigned = first;
  EXPECT_EQ(Count(), 4u);
  assigned = std::move(moved);  // drops its own reference, takes moved's
  EXPECT_EQ(Count(), 3u);
  EXPECT_FALSE(moved);  // NOLINT(bugprone-use-after-move)
}

TEST_F(ComPtrTest, AssignmentReleasesTheOldObject) {
  LifeLog otherLog;
  ComPtr<LabelOnly> holder = LabelOnly::Make(&otherLog);
  holder = ComPtr<LabelOnly>(raw_);
  EXPECT_EQ(otherLog.destroyed, 1);
  EXPECT_EQ(Count(), 2u);
  ComPtr<LabelOnly> other = LabelOnly::Make(&otherLog);
  holder = other;
  EXPECT_EQ(Count(), 1u);
  holder = nullptr;
  other = nullptr;
  EXPECT_EQ(otherLog.destroyed, 2);
}

TEST_F(ComPtrTest, SelfAssignmentKeepsTheReference) {
  ComPtr<LabelOnly> p(raw_);
  ComPtr<LabelOnly>& alias = p;
  p = alias;
  EXPECT_EQ(Count(), 2u);
  p = std::move(alias);
  EXPECT_EQ(p.Get(), raw_);
  EXPECT_EQ(Count(), 2u);
}

TEST_F(ComPtrTest, DetachHandsTheReferenceOver) {
  ComPtr<LabelOnly> p(raw_);
  LabelOnly* given = p.Detach();
  EXPECT_EQ(given, raw_);
  EXPECT_FALSE(p);
  EXPECT_EQ(Count(), 2u);
  given->Release();
  EXPECT_EQ(Count(), 1u);
}

TEST_F(ComPtrTest, PutReleasesTheOldObjectAndReceivesAnOutArgument) {
  ComPtr<IZxTestLabel> out(raw_);
  EXPECT_EQ(Count(), 2u);
  // A failing QueryInterface through PutVoid leaves the pointer empty and
  // must not leak the old reference.
  EXPECT_EQ(raw_->QueryInterface(IID_IZxTestNobody, out.PutVoid()), E_NOINTERFACE);
  EXPECT_FALSE(out);
  EXPECT_EQ(Count(), 1u);
  ASSERT_EQ(raw_->QueryInterface(IID_IZxTestLabel, out.PutVoid()), S_OK);
  EXPECT_EQ(Count(), 2u);
  LONG label = 0;
  EXPECT_EQ(out->Label(&label), S_OK);
  EXPECT_EQ(label, 42);
}

TEST_F(ComPtrTest, AsQueriesAndReportsRefusal) {
  ComPtr<LabelOnly> p(raw_);
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(p.As(&unknown), S_OK);
  EXPECT_EQ(unknown.Get(), raw_->Unknown());
  EXPECT_EQ(Count(), 3u);
  ComPtr<IZxTestCounter> counter;
  EXPECT_EQ(p.As(&counter), E_NOINTERFACE);
  EXPECT_FALSE(counter);
  EXPECT_EQ(Count(), 3u);

  ComPtr<LabelOnly> empty;
  ComPtr<IUnknown> nothing;
  EXPECT_EQ(empty.As(&nothing), E_POINTER);
  EXPECT_FALSE(nothing);
  EXPECT_EQ(Count(), 3u);
}

TEST_F(ComPtrTest, ResetAndSwap) {
  ComPtr<LabelOnly> a(raw_);
  ComPtr<LabelOnly> b;
  a.Swap(b);
  EXPECT_FALSE(a);
  EXPECT_EQ(b.Get(), raw_);
  EXPECT_EQ(Count(), 2u);
  b.Reset();
  b.Reset();  // emptying an empty pointer is harmless
  EXPECT_EQ(Count(), 1u);
}

}  // namespace
}  // namespace zx::test
