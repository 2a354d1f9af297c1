// The message-window dispatcher: calls posted by workers run on the GUI thread,
// in order, from its message loop; the ACME client's events arrive there.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "acme/execute_acme.hpp"
#include "acme/win/window_dispatcher.hpp"

using namespace vr::acme;

namespace {

// Runs the thread's message loop until done() or the time is up.
bool PumpMessages(const std::function<bool()>& done, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (!done()) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (GetTickCount() - start > timeoutMs) return false;
    // Waits for input at most 50 ms, so done() and the time limit are checked again even if no
    // message comes.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG msg;
    // Empties the queue before done() is asked again.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

}  // namespace

TEST(WindowDispatcher, CallsFromWorkersRunOnTheGuiThreadInOrder) {
  auto dispatcher = std::make_shared<win::TWindowDispatcher>();
  const DWORD gui = GetCurrentThreadId();
  std::vector<int> order;
  std::atomic<int> wrongThread{0};
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i)
      dispatcher->Post([&, i] {
        if (GetCurrentThreadId() != gui) ++wrongThread;
        order.push_back(i);
      });
  });
  // Joining before pumping means the posts must return without waiting for the GUI thread, or the
  // test would hang here. It also leaves order to one thread, so it needs no lock.
  worker.join();
  ASSERT_TRUE(PumpMessages([&] { return order.size() == 200; }, 10000));
  EXPECT_EQ(wrongThread, 0);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(order[i], i);
}

TEST(WindowDispatcher, ClientErrorArrivesThroughTheMessageLoop) {
  auto dispatcher = std::make_shared<win::TWindowDispatcher>();
  TExecuteACME acme(dispatcher);
  acme.SetDirectory(u"https://localhost:1/dir");  // nobody listens there
  acme.HttpSettings.timeoutSeconds = 5;
  acme.DomainName = u"vantorel.test";
  TStringList key;
  TExecuteACME::GeneraRSAKey(key, u"", 2048);
  acme.AccountKey = key;
  TExecuteACME::GeneraRSAKey(acme.DomainKey, u"", 4096);
  acme.OnHttpChallenge = [](TExecuteACME&, const std::u16string&, const std::u16string&, const std::u16string&, bool&) {};
  acme.OnCertificate = [](TExecuteACME&, const TStringList&) {};
  const DWORD gui = GetCurrentThreadId();
  int errors = 0;
  // Zero is never a valid thread id, so it can't match gui by chance.
  DWORD errorThread = 0;
  acme.OnError = [&](TExecuteACME&, const std::u16string&) {
    ++errors;
    errorThread = GetCurrentThreadId();
  };
  ASSERT_NE(acme.RegisterDomain(), nullptr);
  // Waiting for ActiveRequests() to reach 0 as well gives a second error the chance to be counted
  // before the check for exactly one.
  ASSERT_TRUE(PumpMessages([&] { return errors > 0 && acme.ActiveRequests() == 0; }, 30000));
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(errorThread, gui);
}
