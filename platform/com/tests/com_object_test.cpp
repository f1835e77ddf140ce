/*
 * Checks interface lookup, identity and reference counting of COM objects, and the ownership rules
 * of ComPtr. The tests take interfaces from one counted object and compare pointers and reference
 * counts, and `live_objects` returning to zero shows that the last release destroyed it.
 */
#include "platform/com/com_object.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/testing/test_objects.h"

namespace pellam {
namespace {

using testing::Counted;
using testing::IFirst;
using testing::ISecond;
using testing::RefCount;

TEST(ComObjectTest, AnswersListedInterfacesAndTheirBases) {
  {
    ComPtr<Counted> object = MakeComObject<Counted>();
    EXPECT_EQ(RefCount(object->Identity()), 1u);
    ComPtr<IFirst> first;
    ComPtr<ISecond> second;
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(object.As(&first), S_OK);
    ASSERT_EQ(object.As(&second), S_OK);
    ASSERT_EQ(object.As(&dispatch), S_OK);
    EXPECT_EQ(first->First(), 1);
    EXPECT_EQ(second->Second(), 2);
    EXPECT_EQ(static_cast<IDispatch*>(second.Get()), dispatch.Get())
        << "IDispatch is ISecond's face";
    // One reference each for `object`, `first`, `second` and `dispatch`; the scope must close
    // before the live count is read.
    EXPECT_EQ(RefCount(object->Identity()), 4u);
  }
  EXPECT_EQ(testing::live_objects, 0);
}

TEST(ComObjectTest, IdentityIsTheSameFromEveryInterface) {
  ComPtr<Counted> object = MakeComObject<Counted>();
  ComPtr<IFirst> first;
  ComPtr<ISecond> second;
  ASSERT_EQ(object.As(&first), S_OK);
  ASSERT_EQ(object.As(&second), S_OK);
  ComPtr<IUnknown> a, b;
  ASSERT_EQ(first.As(&a), S_OK);
  ASSERT_EQ(second.As(&b), S_OK);
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_EQ(a.Get(), object->Identity());
}

TEST(ComObjectTest, RefusesUnknownInterfacesAndNullOut) {
  ComPtr<Counted> object = MakeComObject<Counted>();
  // Starts non-null so that clearing it can be observed.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(object->QueryInterface(MakeGuid("9A1B0C61-0000-4000-8000-0000000000FF"), &out),
            E_NOINTERFACE);
  EXPECT_EQ(out, nullptr) << "the out pointer is cleared on failure";
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(RefCount(object->Identity()), 1u) << "failures take no reference";
}

TEST(ComObjectTest, CountsAtomicallyAcrossThreads) {
  ComPtr<Counted> object = MakeComObject<Counted>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // The four threads make 80000 queries, each released at the end of its pass. A lost update
      // would leave the final count different from 1.
      for (int k = 0; k < 20000; ++k) {
        ComPtr<IFirst> copy;
        ASSERT_EQ(object.As(&copy), S_OK);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(RefCount(object->Identity()), 1u);
}

TEST(ComPtrTest, AttachDetachCopyToAndReset) {
  ComPtr<Counted> object = MakeComObject<Counted>();
  IFirst* raw = nullptr;
  {
    // Building from a raw pointer adds a reference and CopyTo adds another: 1, 2, then 3. Leaving
    // the scope drops `first` and leaves `raw` owning one.
    ComPtr<IFirst> first(object.Get());
    EXPECT_EQ(first.CopyTo(&raw), S_OK);
    EXPECT_EQ(RefCount(raw), 3u);
  }
  ComPtr<IFirst> adopted;
  // Attach takes over the reference `raw` holds without adding one, so the count stays at 2.
  adopted.Attach(raw);
  EXPECT_EQ(RefCount(raw), 2u);
  IFirst* detached = adopted.Detach();
  EXPECT_FALSE(adopted);
  // Detach hands the reference to the caller, who must release it by hand.
  detached->Release();
  EXPECT_EQ(RefCount(object->Identity()), 1u);
  ComPtr<IUnknown> empty;
  ComPtr<IFirst> none;
  // Querying through an empty pointer reports an error instead of dereferencing null.
  EXPECT_EQ(empty.As(&none), E_POINTER);
  object.reset();
  EXPECT_EQ(testing::live_objects, 0);
}

}  // namespace
}  // namespace pellam
