// TVRService and the service actions on the real service control manager, with our
// own test service registered for the test and deleted after it.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/win/win_error.hpp"
#include "script/actions.hpp"
#include "script/messages.hpp"
#include "script/service.hpp"
#include "script/win/action_ports_win.hpp"
#include "script/win/service_manager_win.hpp"
#include "win/testservice/registered_test_service.hpp"

using namespace vr;
using namespace vr::script;
using vr::testsupport::ExeFolder;
using vr::testsupport::RegisteredTestService;

namespace {

int g_ticks = 0;
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { ++g_ticks; }

struct ServiceActionFixture : ::testing::Test {
  script::win::TWinActionPlatform platform;
  TActionEnvironment env = platform.Environment();
  TActionRunner runner;

  void Run(TVRService& svc, TServiceAction kind, TActionFlags flags = afWaitUntilTerminated) {
    TVRServiceAction a(env);
    a.Service = &svc;
    a.Action = kind;
    a.Flags = flags;
    runner.Execute(a);
  }
  bool Can(TVRService& svc, TServiceAction kind) {
    TVRServiceAction a(env);
    a.Service = &svc;
    a.Action = kind;
    return a.CanExecute();
  }
};

}  // namespace

TEST_F(ServiceActionFixture, TestServiceThroughTheServiceActions) {
  RegisteredTestService reg;
  ASSERT_TRUE(reg.ok()) << GetLastError();

  TVRService svc(script::win::ServiceManager());
  svc.SetServiceName(reg.Name);
  svc.Open();
  ASSERT_TRUE(svc.Active());
  EXPECT_EQ(svc.DisplayName(), reg.DisplayName);
  EXPECT_EQ(svc.GetState(), ssStopped);
  EXPECT_EQ(svc.ControlsAccepted(), 0);  // a stopped service accepts no controls
  EXPECT_TRUE(Can(svc, TServiceAction::saStartResume));
  EXPECT_FALSE(Can(svc, TServiceAction::saPause));
  EXPECT_FALSE(Can(svc, TServiceAction::saStop));

  // The wait for the start pumps messages: a timer ticks meanwhile.
  g_ticks = 0;
  UINT_PTR timer = SetTimer(nullptr, 0, 20, CountTick);
  Run(svc, TServiceAction::saStartResume);
  KillTimer(nullptr, timer);
  EXPECT_EQ(svc.GetState(), ssRunning);
  EXPECT_GT(g_ticks, 0);
  EXPECT_EQ(svc.ControlsAccepted(), svcStop | svcPauseContinue);
  EXPECT_FALSE(Can(svc, TServiceAction::saStartResume));
  EXPECT_TRUE(Can(svc, TServiceAction::saPause));
  EXPECT_TRUE(Can(svc, TServiceAction::saStop));

  Run(svc, TServiceAction::saPause);
  EXPECT_EQ(svc.GetState(), ssPaused);
  EXPECT_TRUE(Can(svc, TServiceAction::saStartResume));
  EXPECT_FALSE(Can(svc, TServiceAction::saPause));

  Run(svc, TServiceAction::saStartResume);  // resumes a paused service
  EXPECT_EQ(svc.GetState(), ssRunning);

  Run(svc, TServiceAction::saStop);
  EXPECT_EQ(svc.GetState(), ssStopped);

  // Restart of a running service: stopped, waited for, started again.
  Run(svc, TServiceAction::saStartResume);
  ASSERT_EQ(svc.GetState(), ssRunning);
  Run(svc, TServiceAction::saRestart, 0);
  uint32_t state = svc.GetState();
  EXPECT_TRUE(state == ssStartPending || state == ssRunning) << state;
  for (int i = 0; i < 200 && state != ssRunning; ++i) {
    Sleep(25);
    state = svc.GetState();
  }
  EXPECT_EQ(state, ssRunning);

  Run(svc, TServiceAction::saStop);
  EXPECT_EQ(svc.GetState(), ssStopped);

  // Restart of a stopped service: the stop fails and is reported with the prefix.
  try {
    Run(svc, TServiceAction::saRestart);
    FAIL() << "no error";
  } catch (const vr::Exception& e) {
    EXPECT_EQ(e.Message(), AnsiToUtf16(msg::ServiceActionFailed) + u"\r\n" +
                               vr::win::SystemErrorMessage(ERROR_SERVICE_NOT_ACTIVE));
  }
  EXPECT_NO_THROW(Run(svc, TServiceAction::saRestart, afIgnoreErrors));

  svc.Open();  // reopening an open service closes it first
  EXPECT_TRUE(svc.Active());
  svc.Close();
  EXPECT_FALSE(svc.Active());
}

TEST_F(ServiceActionFixture, MissingServiceGivesTheSystemTextAndStaysInactive) {
  TVRService svc(script::win::ServiceManager());
  svc.SetServiceName("VrNoSuchService_" + std::to_string(GetCurrentProcessId()));
  try {
    svc.Open();
    FAIL() << "opened";
  } catch (const EServiceException& e) {
    EXPECT_EQ(e.Message(), vr::win::SystemErrorMessage(ERROR_SERVICE_DOES_NOT_EXIST));
    EXPECT_STREQ(e.ClassName(), "EServiceException");
  }
  EXPECT_FALSE(svc.Active());
  try {
    svc.GetState();
    FAIL();
  } catch (const EServiceException& e) {
    EXPECT_EQ(Utf16ToUtf8(e.Message()), "No service has been opened yet!");
  }
  EXPECT_THROW(svc.Close(), EServiceException);
  EXPECT_THROW(svc.DisplayName(), EServiceException);
  EXPECT_THROW(svc.Start(), EServiceException);  // no guard: the platform's own error

  // Service actions on it do nothing and report nothing.
  EXPECT_FALSE(Can(svc, TServiceAction::saStartResume));
  EXPECT_NO_THROW(Run(svc, TServiceAction::saStop));
}

TEST(WinService, DestroyingAnActiveServiceDoesNotThrow) {
  RegisteredTestService reg;
  ASSERT_TRUE(reg.ok());
  auto svc = std::make_unique<TVRService>(script::win::ServiceManager());
  svc->SetServiceName(reg.Name);
  svc->Open();
  EXPECT_NO_THROW(svc.reset());
}

TEST(WinMessagePump, AQuitDuringAServiceWaitEndsTheWaitAndIsKept) {
  RegisteredTestService reg;
  ASSERT_TRUE(reg.ok());
  script::win::TWinActionPlatform platform;
  TActionEnvironment env = platform.Environment();
  TVRService svc(script::win::ServiceManager());
  svc.SetServiceName(reg.Name);
  svc.Open();
  TActionRunner runner;
  TVRServiceAction start(env);
  start.Service = &svc;
  start.Action = TServiceAction::saStartResume;
  start.Flags = afWaitUntilTerminated;
  PostQuitMessage(3);  // the application is asked to end while the action waits
  runner.Execute(start);
  EXPECT_TRUE(platform.Pump.Terminated());
  EXPECT_EQ(platform.Pump.QuitCode(), 3);
  EXPECT_EQ(svc.GetState(), ssStartPending);  // the wait ended early
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));  // not handed on
  for (int i = 0; i < 100 && svc.GetState() != ssRunning; ++i) Sleep(20);
}
