// Helper program of the shell's Wine tests.
//   vr_shell_probe defaults BASE      first-load registry defaults under Software\BASE64
//   vr_shell_probe update BASE LOCAL  the update check against the host and port of the settings
//   vr_shell_probe emit N             writes N bytes to standard output
//   vr_shell_probe hang MS            writes a line, then sleeps MS milliseconds
//   vr_shell_probe box KIND           shows the look sections' error (KIND textmenu) or warning box
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/strings.hpp"
#include "platform/win/wstr.hpp"
#include "platform/ini.hpp"
#include "shell/ini_sections.hpp"
#include "shell/settings_store.hpp"
#include "shell/verify_update.hpp"
#include "shell/win/shell_win.hpp"

using namespace vr;
using namespace vr::shell;
namespace sw = vr::shell::win;

int wmain(int argc, wchar_t** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc < 3) return 2;
  std::wstring cmd = argv[1];
  if (cmd == L"hang") {  // writes a line, then keeps its output open for N milliseconds
    fputs("started\n", stdout);
    Sleep(static_cast<DWORD>(_wtoi(argv[2])));
    return 0;
  }
  if (cmd == L"emit") {
    std::string s(static_cast<size_t>(_wtoi(argv[2])), 'x');
    fwrite(s.data(), 1, s.size(), stdout);
    return 0;
  }
  if (cmd == L"box") {
    MemIniFile ini;
    sw::WinMessageBoxes boxes;
    if (std::wstring(argv[2]) == L"textmenu") {
      ini.LoadFromBytes("[TextMenu]\nTextKey0=NC,0,8,1,2,W+0,Flash,NC,NC\nTextKey2=NC,0,8,1,2,W+0,Flash,NC,NC\n");
      FindTextMenu(ini, u"x", boxes);
    } else {
      ini.LoadFromBytes("[TextMenuColor]\nTextKeyColor0=x,1,2,3,7\n");
      FindTextMenuColor(ini, u"x", boxes);
    }
    return 0;
  }
  sw::WinRegistry reg;
  sw::WinDataProtection prot;
  SettingsStore store(reg, prot, vr::win::U(argv[2]));
  if (cmd == L"defaults") {
    store.WriteCustomDefaults();
    store.WriteSelfCertDefaults();
    printf("pass=%s\n", Utf16ToUtf8(store.ReadSelfCertText(u"PrivKeyPassword_Text")).c_str());
    return 0;
  }
  if (cmd == L"update" && argc >= 4) {
    sw::WinInetHttpClient http;
    sw::WinFilePort files;
    TVerifyUpdate v(http, files, sw::FolderExists, sw::TempFolder);
    ConfigureStartupCheck(v, store.UpdateHost(), store.UpdatePort());
    ULONGLONG start = GetTickCount64();
    bool result = v.CheckForAnUpdate();
    ULONGLONG ms = GetTickCount64() - start;
    const char* order = "none";
    if (!v.ProductVersion().empty()) {
      switch (CompareVersions(vr::win::U(argv[3]), v.ProductVersion())) {
        case VersionOrder::Newer: order = "newer"; break;
        case VersionOrder::Equal: order = "equal"; break;
        case VersionOrder::Older: order = "older"; break;
      }
    }
    printf("result=%d product=%s version=%s order=%s ms=%llu\n", result ? 1 : 0,
           Utf16ToUtf8(v.ProductName()).c_str(), Utf16ToUtf8(v.ProductVersion()).c_str(), order, ms);
    return 0;
  }
  return 2;
}
