// A small sampling profiler for the Windows benchmarks: a thread that stops the measured
// thread about once a millisecond, walks its stack with the x64 unwind data and counts,
// for every function of this executable on the stack, the samples it was in (inclusive)
// and the samples it was on top (exclusive; time in a system DLL is charged to "[dll
// name]" on top and to our caller below it). Names come from the executable's own COFF
// symbol table (present unless the program was stripped), demangled.
//   SamplingProfiler p; p.Start(); ...work...; p.Stop(); p.Print(25);
#pragma once

#include <windows.h>

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vr::testsupport {

class SamplingProfiler {
 public:
  SamplingProfiler() {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &target_,
                    THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, 0);
  }
  ~SamplingProfiler() {
    Stop();
    if (target_) CloseHandle(target_);
  }

  void Start() {
    running_ = true;
    sampler_ = std::thread([this] { Run(); });
  }
  void Stop() {
    if (!running_) return;
    running_ = false;
    sampler_.join();
  }

  // The functions with the most inclusive samples, and where the time on top went.
  void Print(size_t rows) {
    LoadSymbols();
    std::map<std::string, int> inclusive, exclusive;
    for (const auto& stack : samples_) {
      std::set<std::string> seen;
      for (size_t i = 0; i < stack.size(); ++i) {
        std::string name = Name(stack[i]);
        if (i == 0) ++exclusive[name];
        if (seen.insert(name).second) ++inclusive[name];
      }
    }
    auto top = [&](const std::map<std::string, int>& m, const char* title) {
      std::vector<std::pair<int, std::string>> v;
      for (const auto& [n, c] : m) v.push_back({c, n});
      std::sort(v.rbegin(), v.rend());
      std::printf("profile: %s (%zu samples)\n", title, samples_.size());
      for (size_t i = 0; i < std::min(rows, v.size()); ++i)
        std::printf("  %5.1f%%  %s\n", 100.0 * v[i].first / double(std::max<size_t>(samples_.size(), 1)),
                    v[i].second.substr(0, 150).c_str());
    };
    if (std::getenv("VR_PROFILE_DEBUG"))
      for (size_t i = 0; i < samples_.size() && i < 400; i += 20)
        std::printf("  sample %zu: depth %zu top %llx %s\n", i, samples_[i].size(),
                    (unsigned long long)samples_[i][0], Name(samples_[i][0]).c_str());
    top(inclusive, "inclusive");
    top(exclusive, "exclusive");
  }

 private:
  void Run() {
    while (running_) {
      Sleep(1);
      if (SuspendThread(target_) == DWORD(-1)) continue;
      // Nothing is allocated while the thread is stopped: it may hold the heap's lock.
      CONTEXT ctx{};
      ctx.ContextFlags = CONTEXT_FULL;
      DWORD64 frames[96];
      int depth = 0;
      if (GetThreadContext(target_, &ctx)) {
        for (; depth < 96 && ctx.Rip; ++depth) {
          frames[depth] = ctx.Rip;
          DWORD64 base = 0;
          PRUNTIME_FUNCTION fn = RtlLookupFunctionEntry(ctx.Rip, &base, nullptr);
          if (!fn) {  // a leaf function: the return address is on top of the stack
            ctx.Rip = *reinterpret_cast<DWORD64*>(ctx.Rsp);
            ctx.Rsp += 8;
            continue;
          }
          void* handlerData = nullptr;
          DWORD64 frame = 0;
          RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, ctx.Rip, fn, &ctx, &handlerData, &frame, nullptr);
        }
      }
      ResumeThread(target_);
      if (depth > 0) samples_.emplace_back(frames, frames + depth);
    }
  }

  void LoadSymbols() {
    if (!symbols_.empty()) return;
    auto* image = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    imageBase_ = reinterpret_cast<DWORD64>(image);
    imageEnd_ = imageBase_ + nt->OptionalHeader.SizeOfImage;
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::ifstream f(path, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const IMAGE_FILE_HEADER& fh = nt->FileHeader;
    if (!fh.PointerToSymbolTable || fh.PointerToSymbolTable >= file.size()) return;
    auto* sections = IMAGE_FIRST_SECTION(nt);
    const char* table = file.data() + fh.PointerToSymbolTable;
    const char* strings = table + size_t(fh.NumberOfSymbols) * IMAGE_SIZEOF_SYMBOL;
    for (DWORD i = 0; i < fh.NumberOfSymbols; ++i) {
      auto* s = reinterpret_cast<const IMAGE_SYMBOL*>(table + size_t(i) * IMAGE_SIZEOF_SYMBOL);
      if (s->SectionNumber > 0 && s->SectionNumber <= fh.NumberOfSections &&
          (sections[s->SectionNumber - 1].Characteristics & IMAGE_SCN_CNT_CODE) && ISFCN(s->Type)) {
        std::string name = s->N.Name.Short ? std::string(reinterpret_cast<const char*>(s->N.ShortName),
                                                         strnlen(reinterpret_cast<const char*>(s->N.ShortName), 8))
                                           : std::string(strings + s->N.Name.Long);
        int status = 0;
        if (char* d = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status)) {
          name = d;
          std::free(d);
        }
        symbols_[imageBase_ + sections[s->SectionNumber - 1].VirtualAddress + s->Value] = name;
      }
      i += s->NumberOfAuxSymbols;
    }
  }

  std::string Name(DWORD64 address) {
    if (address >= imageBase_ && address < imageEnd_) {
      auto it = symbols_.upper_bound(address);
      if (it != symbols_.begin()) return std::prev(it)->second;
      return "[exe]";
    }
    HMODULE m = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(address), &m)) {
      char name[MAX_PATH];
      GetModuleFileNameA(m, name, MAX_PATH);
      std::string n = name;
      return "[" + n.substr(n.find_last_of("\\/") + 1) + "]";
    }
    return "[unknown]";
  }

  HANDLE target_ = nullptr;
  std::thread sampler_;
  std::atomic<bool> running_{false};
  std::vector<std::vector<DWORD64>> samples_;
  std::map<DWORD64, std::string> symbols_;
  DWORD64 imageBase_ = 0, imageEnd_ = 0;
};

}  // namespace vr::testsupport
