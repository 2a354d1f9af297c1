// One update check of the options window's component with the real adapters (WinInet, files,
// BCrypt, ShellExecuteW, the service control manager). Usage:
//   vr_update_probe <port> <folder>
// The folder stands for the program's folder: the download and the .ini file live there. Prints
// what happened as key=value words.
#include <windows.h>

#include <cstdio>
#include <string>

#include "options/win/options_win.hpp"
#include "platform/strings.hpp"
#include "shell/win/shell_win.hpp"

using namespace vr;
using namespace vr::options;

namespace {

class ProbeHost : public win::WinUpdateHost {
 public:
  explicit ProbeHost(std::u16string folder)
      : WinUpdateHost(nullptr, [](const std::u16string&, const std::u16string&, const std::u16string&) { return true; }),
        folder_(std::move(folder)) {}
  std::u16string ExecutablePath() override { return folder_ + u"\\Vantorel.exe"; }
  void ShowInformation(const std::u16string& text) override { info += Utf16ToUtf8(text); }
  void StopService(const std::u16string& name) override {
    stopped += Utf16ToUtf8(name) + ",";
    WinUpdateHost::StopService(name);
  }
  void Terminate() override { terminated = true; }
  std::string info, stopped;
  bool terminated = false;

 private:
  std::u16string folder_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc < 3) return 2;
  std::u16string folder(argv[2], argv[2] + wcslen(argv[2]));
  shell::win::WinInetHttpClient http(10000, u"TNewUpdate");
  shell::win::WinFilePort files;
  win::WinDigest digest;
  ProbeHost host(folder);
  TNewUpdate u(http, files, digest, host);
  // "localhost": the test's certificate names it (certificates for IP addresses are not matched).
  ConfigureOptionsUpdate(u, u"localhost", static_cast<uint32_t>(_wtoi(argv[1])));
  u.ProductInfo.Version = u"3.2.8.0";
  int errors = 0, cannot = 0, progress = 0;
  u.OnDownloadError = [&](TNewUpdate&) { ++errors; };
  u.OnCannotExecute = [&](TNewUpdate&) { ++cannot; };
  u.OnDownload = [&](TNewUpdate&, int64_t, int64_t) { ++progress; };
  bool r = u.CheckForAnUpdate();
  std::printf("result=%d errors=%d cannot=%d progress=%d terminated=%d stopped=%s\n", r ? 1 : 0, errors, cannot,
              progress, host.terminated ? 1 : 0, host.stopped.c_str());
  return 0;
}
