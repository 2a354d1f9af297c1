// TVRService over a fake service manager: opening, the guard, closing, the accepted
// controls and the destructor.
#include <gtest/gtest.h>

#include "fakes/fake_service_manager.hpp"
#include "script/service.hpp"

using namespace vr;
using namespace vr::script;
using vr::fakes::FakeServiceManager;

namespace {
// The message is held as UTF-16 and is converted so that it can be compared with plain literals.
std::string Msg(const vr::Exception& e) { return Utf16ToUtf8(e.Message()); }
}  // namespace

// OpenServices and OpenManagers count the handles open at the moment, not the calls. After the
// second Open they must be 1 and not 2, which shows that the first pair was closed, and both have
// to be back at 0 in the end.
TEST(Service, OpenCloseAndReopen) {
  FakeServiceManager m;
  m.Services["Apache"].DisplayName = "Apache HTTP Server";
  TVRService s(m);
  s.SetServiceName("Apache");
  EXPECT_FALSE(s.Active());
  s.Open();
  EXPECT_TRUE(s.Active());
  EXPECT_EQ(s.DisplayName(), "Apache HTTP Server");
  s.Open();  // closes first
  EXPECT_EQ(m.OpenServices, 1);
  EXPECT_EQ(m.OpenManagers, 1);
  s.SetServiceName("Other");  // does not reopen
  EXPECT_TRUE(s.Active());
  s.SetActive(false);
  EXPECT_FALSE(s.Active());
  EXPECT_EQ(m.OpenServices, 0);
  EXPECT_EQ(m.OpenManagers, 0);
}

TEST(Service, FailuresCarryTheSystemTextOrTheGuardText) {
  FakeServiceManager m;
  TVRService s(m);
  // The fake has no service of this name, so opening gets as far as the manager and fails at the
  // service. The fake's system text ends in the error code, which ties the message to ErrorCode.
  s.SetServiceName("Missing");
  try {
    s.Open();
    FAIL();
  } catch (const EServiceException& e) {
    EXPECT_EQ(Msg(e), "system text 1060");
    EXPECT_EQ(e.ErrorCode, 1060u);
    EXPECT_STREQ(e.ClassName(), "EServiceException");
  }
  EXPECT_FALSE(s.Active());
  EXPECT_EQ(m.OpenManagers, 0);  // the manager handle was closed again

  // The failed Open above left the service inactive, and all these calls rely on that. Most of
  // them stop at the guard. Start and ControlsAccepted go to the manager with the closed handle,
  // so their message is the system's.
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"state", [&] { s.GetState(); }, "No service has been opened yet!"},
      {"close", [&] { s.Close(); }, "No service has been opened yet!"},
      {"display name", [&] { s.DisplayName(); }, "No service has been opened yet!"},
      {"stop", [&] { s.Stop(); }, "No service has been opened yet!"},
      {"pause", [&] { s.Pause(); }, "No service has been opened yet!"},
      {"continue", [&] { s.Continue(); }, "No service has been opened yet!"},
      {"start has no guard", [&] { s.Start(); }, "system text 6"},
      {"accepted controls query the closed handle", [&] { s.ControlsAccepted(); }, "system text 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const EServiceException& e) {
      EXPECT_EQ(Msg(e), c.message);
    }
  }

  // The name is still unknown, but the manager now fails first: code 5 and not 1060 proves that
  // the service was not looked up.
  m.FailOpenManager = 5;
  s.SetServiceName("Missing");
  try {
    s.Open();
    FAIL();
  } catch (const EServiceException& e) {
    EXPECT_EQ(Msg(e), "system text 5");
  }
}

TEST(Service, ControlsAcceptedAndStates) {
  FakeServiceManager m;
  // A reference into the fake, so a change made through it is what the next query of the open
  // service sees.
  auto& svc = m.Services["db"];
  TVRService s(m);
  s.SetServiceName("db");
  s.Open();
  EXPECT_EQ(s.GetState(), ssStopped);
  EXPECT_EQ(s.ControlsAccepted(), 0);
  svc.State = ssRunning;
  // Bit 1 gives svcStop and bit 2 svcPauseContinue. Other bits are dropped: 4 gives nothing and
  // 0xFF gives 3.
  struct Case {
    uint32_t bits;
    TServiceControls expected;
  } cases[] = {{0, 0}, {1, svcStop}, {2, svcPauseContinue}, {3, svcStop | svcPauseContinue}, {4, 0}, {0xFF, 3}};
  for (const Case& c : cases) {
    svc.Accepted = c.bits;
    EXPECT_EQ(s.ControlsAccepted(), c.expected) << c.bits;
  }
}

TEST(Service, DestructorNeverThrows) {
  FakeServiceManager m;
  m.Services["x"];
  {
    // Close on an inactive service raises the guard's error, so the destructor must not end in
    // that error here.
    TVRService inactive(m);  // nothing to close
  }
  auto s = std::make_unique<TVRService>(m);
  s->SetServiceName("x");
  s->Open();
  // Closing now fails and goes on failing. The explicit Close may throw and leaves the service
  // active, so the destructor meets the same failure again and has to swallow it: an exception
  // leaving a destructor would end the program.
  m.FailClose = 5;
  EXPECT_THROW(s->Close(), EServiceException);
  EXPECT_TRUE(s->Active());  // the handles stay as they were
  // The service is on the heap so that its destruction happens inside this check and not at the
  // end of the test.
  EXPECT_NO_THROW(s.reset());
}
