// QueryInterface of the COM template: every listed interface and each of its
// parents is answered with the right vtable, with a reference added; anything
// else is refused with the out-pointer nulled.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/com/test_objects.h"

namespace zx::test {
namespace {

// The pointer an interface identifier must yield, as the compiler forms it.
template <class Object>
struct Answer {
  std::string name;
  const IID* iid;
  std::function<void*(Object*)> expected;  // empty: the object must refuse
};

// IUnknown comes from the first listed interface, IDispatch from the counter's
// parent chain, wherever the counter stands in the list.
template <class Object, class First>
std::vector<Answer<Object>> AnswersOf() {
  return {
      {"IUnknown", &IID_IUnknown,
       [](Object* o) -> void* { return static_cast<IUnknown*>(static_cast<First*>(o)); }},
      {"IZxTestCounter", &IID_IZxTestCounter, [](Object* o) -> void* { return static_cast<IZxTestCounter*>(o); }},
      {"IZxTestLabel", &IID_IZxTestLabel, [](Object* o) -> void* { return static_cast<IZxTestLabel*>(o); }},
      {"IDispatch", &IID_IDispatch,
       [](Object* o) -> void* { return static_cast<IDispatch*>(static_cast<IZxTestCounter*>(o)); }},
      {"IClassFactory", &IID_IClassFactory, nullptr},
      {"IZxTestNobody", &IID_IZxTestNobody, nullptr},
      {"GUID_NULL", &GUID_NULL, nullptr},
  };
}

template <class Object>
void CheckAnswers(Object* object, const std::vector<Answer<Object>>& answers) {
  IUnknown* unknown = object->Unknown();
  for (const Answer<Object>& answer : answers) {
    SCOPED_TRACE(answer.name);
    void* out = reinterpret_cast<void*>(0x1);  // must be overwritten either way
    const ULONG before = RefCount(unknown);
    const HRESULT hr = unknown->QueryInterface(*answer.iid, &out);
    if (!answer.expected) {
      EXPECT_EQ(hr, E_NOINTERFACE);
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(RefCount(unknown), before);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(out, answer.expected(object));
    EXPECT_EQ(RefCount(unknown), before + 1) << "QueryInterface must add a reference";
    static_cast<IUnknown*>(out)->Release();
  }
}

TEST(QueryInterface, AnswersListedInterfacesAndParentsWhateverTheOrder) {
  LifeLog log;
  {
    ComPtr<CounterFirst> counterFirst = CounterFirst::Make(&log);
    ASSERT_TRUE(counterFirst);
    CheckAnswers(counterFirst.Get(), AnswersOf<CounterFirst, IZxTestCounter>());
  }
  {
    // IDispatch lives only in the second interface's chain here.
    ComPtr<LabelFirst> labelFirst = LabelFirst::Make(&log);
    ASSERT_TRUE(labelFirst);
    CheckAnswers(labelFirst.Get(), AnswersOf<LabelFirst, IZxTestLabel>());
  }
  EXPECT_EQ(log.destroyed, 2);
}

TEST(QueryInterface, SingleInterfaceObjectRefusesWhatItLacks) {
  LifeLog log;
  ComPtr<LabelOnly> object = LabelOnly::Make(&log, 7);
  IUnknown* unknown = object->Unknown();
  struct Case {
    const char* name;
    const IID* iid;
    bool answered;
  };
  const Case cases[] = {{"IUnknown", &IID_IUnknown, true},
                        {"IZxTestLabel", &IID_IZxTestLabel, true},
                        {"IDispatch", &IID_IDispatch, false},
                        {"IZxTestCounter", &IID_IZxTestCounter, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    void* out = reinterpret_cast<void*>(0x1);
    const HRESULT hr = unknown->QueryInterface(*c.iid, &out);
    if (!c.answered) {
      EXPECT_EQ(hr, E_NOINTERFACE);
      EXPECT_EQ(out, nullptr);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    LONG label = 0;
    EXPECT_EQ(static_cast<IZxTestLabel*>(out)->Label(&label), S_OK);
    EXPECT_EQ(label, 7);
    static_cast<IUnknown*>(out)->Release();
  }
}

// COM identity: IUnknown asked from any interface is one and the same pointer,
// and interfaces reached from each other lead back to it.
TEST(QueryInterface, IdentityIsTheSameFromEveryInterface) {
  LifeLog log;
  ComPtr<LabelFirst> object = LabelFirst::Make(&log);
  IZxTestCounter* counter = object.Get();
  IZxTestLabel* label = object.Get();
  ASSERT_NE(static_cast<void*>(counter), static_cast<void*>(label)) << "the two vtables must differ";

  ComPtr<IUnknown> fromCounter;
  ComPtr<IUnknown> fromLabel;
  ASSERT_EQ(counter->QueryInterface(IID_IUnknown, fromCounter.PutVoid()), S_OK);
  ASSERT_EQ(label->QueryInterface(IID_IUnknown, fromLabel.PutVoid()), S_OK);
  EXPECT_EQ(fromCounter.Get(), fromLabel.Get());
  EXPECT_EQ(fromCounter.Get(), object->Unknown());

  // Counter -> Label -> Counter comes back to the same vtable.
  ComPtr<IZxTestLabel> labelAgain;
  ASSERT_EQ(counter->QueryInterface(IID_IZxTestLabel, labelAgain.PutVoid()), S_OK);
  ComPtr<IZxTestCounter> counterAgain;
  ASSERT_EQ(labelAgain->QueryInterface(IID_IZxTestCounter, counterAgain.PutVoid()), S_OK);
  EXPECT_EQ(counterAgain.Get(), counter);
  LONG total = 0;
  EXPECT_EQ(counterAgain->Increment(5, &total), S_OK);
  EXPECT_EQ(counter->Increment(1, &total), S_OK);
  EXPECT_EQ(total, 6) << "both pointers reach one object";
}

TEST(QueryInterface, NullOutPointerIsRefused) {
  LifeLog log;
  ComPtr<CounterFirst> object = CounterFirst::Make(&log);
  const ULONG before = RefCount(object->Unknown());
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(object->QueryInterface(IID_IZxTestNobody, nullptr), E_POINTER);
  EXPECT_EQ(RefCount(object->Unknown()), before);
}

}  // namespace
}  // namespace zx::test
