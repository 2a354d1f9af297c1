// One service timer tick with 20 watched services: states read through the service
// port, icon chosen, hint counts filled in and variables expanded.
#include <benchmark/benchmark.h>

#include <functional>  // before the fake, which uses it

#include "fakes/fake_service_manager.hpp"
#include "shell/tray_runtime.hpp"

using namespace vr;
using namespace vr::shell;

static void BM_TimerTick20Services(benchmark::State& state) {
  fakes::FakeServiceManager scm;
  TServiceList services;
  for (int i = 0; i < 20; ++i) {
    std::string name = "Service" + std::to_string(i);
    scm.Services[name].State = i % 3 ? script::ssRunning : script::ssStopped;
    services.push_back(std::make_unique<script::TVRService>(scm));
    services.back()->SetServiceName(name);
    services.back()->Open();
  }
  script::TVariableList variables;
  for (int i = 0; i < 13; ++i) {  // as many as the built-in variables
    auto v = std::make_unique<script::TVariable>();
    v->Name = u"Var" + AnsiToUtf16(std::to_string(i));
    v->SetValue(u"C:\\value");
    variables.push_back(std::move(v));
  }
  TTrayLook look;
  look.SomeRunningHint = "%Var12%: %n of %t services run";
  TServiceTicker ticker;
  for (auto _ : state) {
    TTrayTick t = ticker.Tick(services, look, variables, nullptr);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_TimerTick20Services);

BENCHMARK_MAIN();
