// The .ini model's part of a configuration load at two file sizes (2,000 and 20,000
// lines, sections of ten lines each): read the file, write the load's defaults and the
// section Options, put the blank lines before the headers, saving as the load does.
// "first" is a file that holds only a script (every default missing); "again" is the
// same file after a load (the steady state of every later load). Ten times the lines
// should cost about ten times the time.
#include <benchmark/benchmark.h>

#include <string>

#include "fakes/memory_file_port.hpp"
#include "platform/ini.hpp"
#include "shell/ini_sections.hpp"

using namespace vr;

namespace {

const std::u16string kPath = u"C:\\Stack\\Vantorel.ini";

std::string ScriptOfLines(int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i) {
    if (i % 10 == 0) s += "[Section" + std::to_string(i / 10) + "]\r\n";
    else if (i % 10 == 5) s += "; comment " + std::to_string(i) + "\r\n";
    else s += "Key" + std::to_string(i % 10) + " = value of line " + std::to_string(i) + "\r\n";
  }
  return s;
}

void LoadOnce(fakes::MemoryFilePort& port) {
  MemIniFile ini(kPath, port);
  shell::ApplyConfigurationLoadWrites(ini, u"3.2.8.0", u"Windows 10 64 Bits Edition");
}

void BM_IniLoadFirst(benchmark::State& state) {
  const std::string script = ScriptOfLines(int(state.range(0)));
  fakes::MemoryFilePort port;
  for (auto _ : state) {
    port.files[kPath] = script;
    LoadOnce(port);
  }
  state.counters["lines"] = double(state.range(0));
}
BENCHMARK(BM_IniLoadFirst)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_IniLoadAgain(benchmark::State& state) {
  fakes::MemoryFilePort port;
  port.files[kPath] = ScriptOfLines(int(state.range(0)));
  LoadOnce(port);
  for (auto _ : state) LoadOnce(port);
  state.counters["lines"] = double(state.range(0));
}
BENCHMARK(BM_IniLoadAgain)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
