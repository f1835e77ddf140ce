/*
 * Checks apartment initialization and the class-object table through the runtime's public calls.
 * The apartment tests use fresh threads, while the table tests share a fixture that joins the
 * multithreaded apartment, offers one factory and counts leftover objects at teardown. A recording
 * extension takes the place of the local-server transport and shows which requests, publications
 * and withdrawals reach it. Registrations and the installed extension outlive a test's locals, so
 * a test revokes its cookies and uninstalls its extension before it ends.
 */
#include "platform/com/co_runtime.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/testing/sample_object.h"
#include "platform/testing/test_objects.h"

namespace pellam {
namespace {

using testing::live_objects;
using testing::SampleObject;

// Stays unregistered unless a test registers it, so a lookup can miss while CLSID_Sample is
// present.
constexpr CLSID kOtherClass = MakeGuid("5E0B7A10-3C51-4D2E-9A61-0000000000C1");

// Runs `body` on a fresh thread, so that apartment state starts clean.
template <typename F>
void OnThread(F body) {
  // The join must come before the temporary thread is destroyed, since a joinable std::thread
  // terminates the program in its destructor. It also lets the caller read what `body` wrote
  // without a lock.
  std::thread(body).join();
}

TEST(CoRuntimeTest, InitializationIsCountedPerThread) {
  OnThread([] {
    EXPECT_EQ(CurrentApartment(), Apartment::kNone);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(CurrentApartment(), Apartment::kSingleThreaded);
    // S_FALSE still counts as a successful initialization and needs its own CoUninitialize.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    // The refused change of model adds nothing to the count: two calls succeeded, so two
    // CoUninitialize calls below bring the thread back to kNone.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
    EXPECT_EQ(CurrentApartment(), Apartment::kSingleThreaded) << "one more to balance";
    CoUninitialize();
    EXPECT_EQ(CurrentApartment(), Apartment::kNone);
    CoUninitialize();  // unbalanced calls are ignored
    // S_OK, not S_FALSE, shows that the surplus call left the thread ready for a first
    // initialization.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
  });
}

TEST(CoRuntimeTest, UninitialisedThreadsJoinAnExistingMultithreadedApartment) {
  // Has to run before this test enters the multithreaded apartment below; otherwise the new thread
  // would belong to that apartment and the creation would not answer CO_E_NOTINITIALIZED.
  OnThread([] {
    ComPtr<IUnknown> none;
    EXPECT_EQ(CoCreateInstance(CLSID_Sample, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(none.GetAddressOf())),
              CO_E_NOTINITIALIZED);
  });
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  // The new thread initializes nothing itself. It is covered by the outer thread's apartment,
  // which therefore has to stay open until the join.
  OnThread([] { EXPECT_EQ(CurrentApartment(), Apartment::kMultiThreaded); });
  CoUninitialize();
}

// Gives each test an initialized thread and an unregistered factory; the tests choose the class
// id, context and flags themselves.
class ClassTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Insisting on S_OK also catches a thread left initialized by an earlier test, which would
    // answer S_FALSE or RPC_E_CHANGED_MODE.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    factory_ = MakeClassFactory<SampleObject>();
  }
  void TearDown() override {
    factory_.reset();
    CoUninitialize();
    // The test body's own pointers are gone by now, so a count above zero means that a reference
    // leaked.
    EXPECT_EQ(live_objects, 0);
  }

  // An object already in `out` is released before the call, so one ComPtr can serve several
  // requests in a row.
  HRESULT Create(DWORD clsctx, ComPtr<ISample>* out, REFCLSID clsid = CLSID_Sample) {
    return CoCreateInstance(clsid, nullptr, clsctx, IID_ISample,
                            reinterpret_cast<void**>(out->ReleaseAndGetAddressOf()));
  }

  ComPtr<ClassFactory> factory_;
};

TEST_F(ClassTableTest, CreatesFromRegisteredClassObjectsUntilRevoked) {
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_Sample, factory_->Identity(), CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  EXPECT_NE(cookie, 0u);
  ComPtr<ISample> a, b;
  ASSERT_EQ(Create(CLSCTX_INPROC_SERVER, &a), S_OK);
  ASSERT_EQ(Create(CLSCTX_ALL, &b), S_OK);
  EXPECT_NE(a.Get(), b.Get()) << "each call creates an object";
  EXPECT_EQ(live_objects, 2);
  ComPtr<IUnknown> aggregated;
  // A non-null outer object asks for aggregation, which this factory refuses.
  EXPECT_EQ(CoCreateInstance(CLSID_Sample, a.Get(), CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(aggregated.GetAddressOf())),
            CLASS_E_NOAGGREGATION);
  ComPtr<ISample> missing;
  EXPECT_EQ(Create(CLSCTX_INPROC_SERVER, &missing, kOtherClass), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(
      CoCreateInstance(CLSID_Sample, nullptr, CLSCTX_INPROC_SERVER, IID_IClassFactory, nullptr),
      E_INVALIDARG);

  ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
  // The first revocation used up the cookie, so repeating it is an error and not a silent success.
  EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
  EXPECT_EQ(Create(CLSCTX_INPROC_SERVER, &missing), REGDB_E_CLASSNOTREG);
  // The one reference left is the fixture's. `a` and `b` are still alive here, so created objects
  // hold no reference to the factory either.
  EXPECT_EQ(testing::RefCount(factory_->Identity()), 1u) << "the table let go of the factory";
}

TEST_F(ClassTableTest, RegistrationFlagsDecideWhoIsAnswered) {
  // `first` and `second` are the answers to two equal requests in a row. A single-use registration
  // shows itself at the second: S_OK, then REGDB_E_CLASSNOTREG.
  struct Case {
    const char* name;
    DWORD clsctx;
    DWORD flags;
    DWORD request;
    HRESULT first;
    HRESULT second;
  };
  const Case cases[] = {
      {"multiple use", CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, CLSCTX_INPROC_SERVER, S_OK, S_OK},
      {"single use", CLSCTX_INPROC_SERVER, REGCLS_SINGLEUSE, CLSCTX_INPROC_SERVER, S_OK,
       REGDB_E_CLASSNOTREG},
      {"local multiple use serves in-process", CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
       CLSCTX_INPROC_SERVER, S_OK, S_OK},
      {"local separate does not", CLSCTX_LOCAL_SERVER, REGCLS_MULTI_SEPARATE, CLSCTX_INPROC_SERVER,
       REGDB_E_CLASSNOTREG, REGDB_E_CLASSNOTREG},
      {"local separate serves local", CLSCTX_LOCAL_SERVER, REGCLS_MULTI_SEPARATE,
       CLSCTX_LOCAL_SERVER, S_OK, S_OK},
      {"in-process only", CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, CLSCTX_LOCAL_SERVER,
       REGDB_E_CLASSNOTREG, REGDB_E_CLASSNOTREG},
  };
  for (const Case& c : cases) {
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_Sample, factory_->Identity(), c.clsctx, c.flags, &cookie),
              S_OK);
    ComPtr<ISample> object;
    EXPECT_EQ(Create(c.request, &object), c.first) << c.name;
    EXPECT_EQ(Create(c.request, &object), c.second) << c.name;
    // Succeeds for the used-up single-use registration too: its cookie remains valid until
    // revoked.
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  }
}

TEST_F(ClassTableTest, SuspendedRegistrationsWaitForResume) {
  DWORD cookie = 0;
  // A suspended registration succeeds and yields a cookie, yet activation does not find it before
  // the resume.
  ASSERT_EQ(CoRegisterClassObject(CLSID_Sample, factory_->Identity(), CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED, &cookie),
            S_OK);
  ComPtr<ISample> object;
  EXPECT_EQ(Create(CLSCTX_INPROC_SERVER, &object), REGDB_E_CLASSNOTREG);
  ASSERT_EQ(CoResumeClassObjects(), S_OK);
  EXPECT_EQ(Create(CLSCTX_INPROC_SERVER, &object), S_OK);
  CoRevokeClassObject(cookie);
}

// Records what the runtime hands to the local-server transport.
class RecordingExtension : public ComRuntimeExtension {
 public:
  // Fails with a code the class table does not give in these tests, so a caller can tell that the
  // answer came from here.
  HRESULT GetClassObject(REFCLSID clsid, DWORD, REFIID, void** out) override {
    asked.push_back(clsid);
    *out = nullptr;
    return CO_E_SERVER_EXEC_FAILURE;
  }
  // Goes through GetClassObject so that `asked` collects both kinds of request.
  HRESULT CreateInstance(REFCLSID clsid, DWORD clsctx, REFIID iid, void** out) override {
    return GetClassObject(clsid, clsctx, iid, out);
  }
  // The cookie is noted before the refusal, so a refused publication is recorded as well.
  HRESULT PublishClassObject(REFCLSID, IUnknown*, DWORD, DWORD cookie) override {
    published.push_back(cookie);
    return refuse ? E_ACCESSDENIED : S_OK;
  }
  void WithdrawClassObject(DWORD cookie) override { withdrawn.push_back(cookie); }
  void ApartmentEntered(Apartment) override { ++entered; }
  void ApartmentLeft(Apartment) override { ++left; }
  void ServerProcessReleased() override { ++released; }

  // These fields have no lock; what another thread records is read after OnThread has joined it.
  std::vector<CLSID> asked;
  std::vector<DWORD> published, withdrawn;
  int entered = 0, left = 0, released = 0;
  bool refuse = false;
};

TEST_F(ClassTableTest, LocalServerRequestsGoToTheExtension) {
  auto extension = std::make_shared<RecordingExtension>();
  SetComRuntimeExtension(extension);
  // The fixture entered its apartment before the extension was installed, so the counts of one
  // come from this thread alone.
  OnThread([] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CoUninitialize();
  });
  EXPECT_EQ(extension->entered, 1);
  EXPECT_EQ(extension->left, 1);

  ComPtr<ISample> object;
  EXPECT_EQ(Create(CLSCTX_LOCAL_SERVER, &object, kOtherClass), CO_E_SERVER_EXEC_FAILURE);
  EXPECT_EQ(Create(CLSCTX_INPROC_SERVER, &object, kOtherClass), REGDB_E_CLASSNOTREG);
  ASSERT_EQ(extension->asked.size(), 1u) << "only local-server requests leave the process";
  EXPECT_EQ(extension->asked[0], kOtherClass);

  DWORD local = 0, suspended = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_Sample, factory_->Identity(), CLSCTX_LOCAL_SERVER,
                                  REGCLS_MULTIPLEUSE, &local),
            S_OK);
  ASSERT_EQ(CoRegisterClassObject(kOtherClass, factory_->Identity(), CLSCTX_LOCAL_SERVER,
                                  REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED, &suspended),
            S_OK);
  // The suspended registration is held back; the resume then publishes it without publishing
  // `local` a second time.
  EXPECT_EQ(extension->published, std::vector<DWORD>{local});
  ASSERT_EQ(CoResumeClassObjects(), S_OK);
  EXPECT_EQ(extension->published, (std::vector<DWORD>{local, suspended}));
  CoRevokeClassObject(local);
  CoRevokeClassObject(suspended);
  EXPECT_EQ(extension->withdrawn, (std::vector<DWORD>{local, suspended}));

  extension->refuse = true;
  // Starts non-zero so that the check below proves the failed call cleared it.
  DWORD refused = 123;
  EXPECT_EQ(CoRegisterClassObject(CLSID_Sample, factory_->Identity(), CLSCTX_LOCAL_SERVER,
                                  REGCLS_MULTIPLEUSE, &refused),
            E_ACCESSDENIED);
  EXPECT_EQ(refused, 0u);
  // An in-process request would be served by a local multiple-use registration, so this miss
  // proves the refused one was taken out again.
  EXPECT_EQ(Create(CLSCTX_INPROC_SERVER, &object), REGDB_E_CLASSNOTREG) << "not left registered";

  ComPtr<IClassFactory> factory;
  ASSERT_EQ(
      factory_->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf())),
      S_OK);
  // LockServer and CoAddRefServerProcess share one count: 1 here, 2 after the add, 1 after the
  // release, and 0 at LockServer(FALSE), which notifies the extension.
  factory->LockServer(TRUE);
  EXPECT_EQ(CoAddRefServerProcess(), 2u);
  EXPECT_EQ(CoReleaseServerProcess(), 1u);
  EXPECT_EQ(extension->released, 0);
  factory->LockServer(FALSE);
  EXPECT_EQ(extension->released, 1) << "the last lock tells the transport";
  EXPECT_EQ(CoReleaseServerProcess(), 0u) << "an unbalanced release changes nothing";
  EXPECT_EQ(extension->released, 1);
  // Uninstalled before TearDown, whose CoUninitialize would otherwise still report to this
  // recorder.
  SetComRuntimeExtension(nullptr);
}

TEST_F(ClassTableTest, SuspendingWithdrawsAndTheLastServerLockSuspends) {
  auto extension = std::make_shared<RecordingExtension>();
  SetComRuntimeExtension(extension);
  DWORD local = 0, inproc = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_Sample, factory_->Identity(), CLSCTX_LOCAL_SERVER,
                                  REGCLS_MULTIPLEUSE, &local),
            S_OK);
  ASSERT_EQ(CoRegisterClassObject(kOtherClass, factory_->Identity(), CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &inproc),
            S_OK);
  ASSERT_EQ(CoSuspendClassObjects(), S_OK);
  EXPECT_EQ(extension->withdrawn, std::vector<DWORD>{local}) << "only exported ones leave";
  ComPtr<ISample> object;
  EXPECT_EQ(Create(CLSCTX_INPROC_SERVER, &object, kOtherClass), REGDB_E_CLASSNOTREG);
  ASSERT_EQ(CoResumeClassObjects(), S_OK);
  // The same cookie is published again, so a registration keeps its identity through suspend and
  // resume.
  EXPECT_EQ(extension->published, (std::vector<DWORD>{local, local}));
  EXPECT_EQ(Create(CLSCTX_INPROC_SERVER, &object, kOtherClass), S_OK);

  // The server's end: new activations must not reach a process that is going.
  CoAddRefServerProcess();
  object.reset();
  // The count falls from 1 to 0, which suspends the class objects just as the explicit call did:
  // `local` is withdrawn a second time and the in-process class stops answering.
  EXPECT_EQ(CoReleaseServerProcess(), 0u);
  EXPECT_EQ(extension->withdrawn, (std::vector<DWORD>{local, local}));
  EXPECT_EQ(Create(CLSCTX_INPROC_SERVER, &object, kOtherClass), REGDB_E_CLASSNOTREG);
  CoRevokeClassObject(local);
  CoRevokeClassObject(inproc);
  SetComRuntimeExtension(nullptr);
}

}  // namespace
}  // namespace pellam
