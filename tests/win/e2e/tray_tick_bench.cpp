// bench_win_tray_tick.exe: one service timer tick with 20 watched services on the real
// service control manager (our test service under 20 names, half of them running).
// Prints the median time of a tick.   bench_win_tray_tick [ticks]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "script/win/service_manager_win.hpp"
#include "shell/tray_runtime.hpp"
#include "win/testservice/registered_test_service.hpp"

using namespace vr;

// Sets up the services, gives the started ones time to come up, then times each tick on its own
// and reduces the samples to a median. Only a failed registration ends the run early, with exit
// code 1.
int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  // atoi gives 0 for text that is no number, and max raises that to 1, so the sample vector read
  // at the end is never empty.
  const int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  std::vector<std::unique_ptr<testsupport::RegisteredTestService>> registered;
  for (int i = 0; i < 20; ++i) {
    registered.push_back(std::make_unique<testsupport::RegisteredTestService>());
    Sleep(2);  // distinct names (they carry the tick count)
    if (!registered.back()->ok()) {
      std::printf("could not register a test service\n");
      return 1;
    }
  }
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  // Even indexes only, 0 to 18, so ten services are asked to start.
  for (int i = 0; i < 20; i += 2) {
    SC_HANDLE s = OpenServiceA(scm, registered[i]->Name.c_str(), SERVICE_START);
    StartServiceA(s, 0, nullptr);
    CloseServiceHandle(s);
  }
  CloseServiceHandle(scm);
  // StartServiceA can return before a service reports that it is running; the pause keeps start-up
  // out of the timings.
  Sleep(1500);

  script::win::TWinServiceManager manager;
  shell::TServiceList services;
  for (auto& r : registered) {
    services.push_back(std::make_unique<script::TVRService>(manager));
    services.back()->SetServiceName(r->Name);
    services.back()->Open();
  }
  script::TVariableList variables;
  shell::TTrayLook look;
  shell::TServiceTicker ticker;
  LARGE_INTEGER f, a, b;
  QueryPerformanceFrequency(&f);
  std::vector<double> us;
  shell::TTrayTick last;
  for (int i = 0; i < ticks; ++i) {
    QueryPerformanceCounter(&a);
    last = ticker.Tick(services, look, variables, nullptr);
    QueryPerformanceCounter(&b);
    // Counter units to microseconds: at 10,000,000 per second, a difference of 25,000 gives 2500.
    us.push_back(double(b.QuadPart - a.QuadPart) * 1e6 / double(f.QuadPart));
  }
  // Sorting puts the minimum first and the maximum last; with 200 samples the median is index 100,
  // the upper of the two middle ones.
  std::sort(us.begin(), us.end());
  std::printf("tick with %d services (%d running): median %.0f us, min %.0f us, max %.0f us over %d\n",
              last.ServiceCount, last.RunningCount, us[us.size() / 2], us.front(), us.back(), ticks);
  // The same median in milliseconds: 2500 us prints as 2.500.
  std::printf("RESULT tray_tick_scm %.3f\n", us[us.size() / 2] / 1000.0);
  services.clear();
  return 0;
}
