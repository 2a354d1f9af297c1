// The main form's window: a hidden top-level window captioned "Vantorel[<ID>]" that
// owns the tray icon, the service timer and the popups, and carries out what the
// portable TMainForm asks of the platform.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "barmenu/win/image_loader_win.hpp"
#include "barmenu/win/menu_win.hpp"
#include "script/win/action_ports_win.hpp"
#include "script/win/html_window_win.hpp"
#include "script/win/prompt_dialog_win.hpp"
#include "script/win/service_manager_win.hpp"
#include "script/win/system_info_win.hpp"
#include "shell/main_form.hpp"
#include "shell/tray_drawing.hpp"
#include "shell/win/shell_win.hpp"
#include "shell/win/tray_icon_win.hpp"

namespace vr::shell::win {

// The update check's whole budget on the GUI thread (all requests of one check).
inline constexpr uint32_t kStartupUpdateCheckMs = 3000;

// Messages of the main window.
inline constexpr UINT WM_VR_TRAY = WM_APP + 1;    // the tray icon's callback (wParam: icon id 1)
inline constexpr UINT WM_VR_RELOAD = WM_APP + 2;  // a reload asked for by a command, run once it has returned

// An icon of the platform from a picture of the model (alpha from the picture, or
// its transparent colour). The caller destroys it.
HICON IconFromBitmap(const TBitmap& bitmap);

// Bounds a series of requests by one deadline: each request gets what is left.
class DeadlineHttpClient : public IHttpClient {
 public:
  explicit DeadlineHttpClient(uint32_t budgetMs) : deadline_(GetTickCount64() + budgetMs) {}
  HttpResponse Get(std::u16string_view host, uint16_t port, std::u16string_view path, std::u16string_view userName,
                   std::u16string_view password, bool tls) override;

 private:
  ULONGLONG deadline_;
};

class TMainFormWindow : public IMainFormHost, public ITrayPlatform {
 public:
  TMainFormWindow(HINSTANCE instance, script::win::TWinActionPlatform& actions, int showSplash);
  ~TMainFormWindow() override;

  // Creates the form (the configuration load and the start-up actions), then the
  // tray icon. Give the reader factory first.
  void Create(IConfigReaderFactory& readers);
  // The end of the start, after the splash's hold: the temporary icon of a quiet start goes
  // and the program's tray icon comes.
  void SwitchTrayIcons();
  // The message loop; ends when the application terminates, then frees the form.
  // Returns the exit code.
  int Run();

  HWND Handle() const { return hwnd_; }
  TMainForm& Form() { return *form_; }
  script::TActionRunner& Runner() { return runner_; }
  script::TActionEnvironment& Environment() { return env_; }
  TMainFormState& State() { return state_; }
  script::IServiceManager& ServiceManager();
  // The prompt dialog of prompt variables; its Cancel reloads through the runner.
  script::IPromptDialog& PromptDialog() { return *prompt_; }
  script::win::THtmlWindowHost& HtmlWindows() { return *htmlWindows_; }

  // IMainFormHost
  std::u16string ExePath() override;
  std::u16string ExeFileVersion() override;
  std::vector<AnsiString> CommandLineArgs() override;
  IFilePort& Files() override { return files_; }
  bool FileExists(const std::u16string& path) override;
  std::u16string WindowsVersionText() override;
  IRegistry& Registry() override { return registry_; }
  IDataProtection& Protection() override { return protection_; }
  void ShowErrorBox(const std::u16string& text) override;
  void SetClipboardText(const std::u16string& text) override;
  void Terminate() override;
  void ExitProcessNow(int code) override;
  TMutexResult CreateInstanceMutex(const AnsiString& id) override;
  void SetCaption(const AnsiString& caption) override;
  uint32_t TimerInterval() override { return interval_; }
  void SetTimerInterval(uint32_t ms) override;
  void EnableTimer(bool enable) override;
  void SetTrayIconIndex(int index) override;
  void SetTrayHint(const std::u16string& hint) override;
  void SetTrayMenus(TBcBarPopupMenu* dropDown, TBcBarPopupMenu* popup) override;
  void SetFixedTrayIcon(const TBitmap& icon) override;
  void LookLoaded(SettingsStore& store, const MemIniFile& ini) override;
  void ShowQuietIcon(const std::u16string& hint) override;
  void HideQuietIcon() override;
  std::optional<std::u16string> CheckForUpdate() override;
  TBitmap LoadPicture(const std::u16string& path) override;
  script::ISystemInfo& SystemInfo() override { return sysInfo_; }
  ITrayPlatform& TrayPlatform() override { return *this; }

  // ITrayPlatform (ShowErrorBox above serves both)
  void ShowWarningBox(const std::u16string& text) override;
  void ShowPlainMessage(const std::u16string& text) override;
  bool OptionsWindowOpen() override;
  void OpenOptionsWindow() override;
  std::vector<AnsiString> IniServiceNames() override;
  bool StopServiceByName(const std::u16string& machine, const std::u16string& name) override;
  bool OpenServicesConsole(const AnsiString& expandedFile) override;
  void ReadConfig() override;
  void ReloadConfigWithWait() override;
  // The reload after a long processing: the wait window's large panel shows text while the
  // configuration is read again (at once, or after a running action has returned).
  void ReloadConfigWithWaitLarge(const std::u16string& text);

  // The tray menus' owner drawing (its message-item handler is set by the program start).
  TrayMenuDrawing& Drawing() { return drawing_; }
  // The wait window of the reload with wait (set by the program start).
  std::function<void(const std::u16string& text, bool large)> ShowWaitWindow;
  std::function<void()> CloseWaitWindow;

  // How many times the options window was asked for.
  int OptionsRequests() const { return optionsRequests_; }
  // The options window, given by the program start: whether one is open, and opening one.
  std::function<bool()> OptionsOpen;
  std::function<void()> OpenOptions;
  // Told after every configuration load (the first one and each reload).
  std::function<void()> ConfigLoaded;

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  void OnTrayMouse(UINT mouseMessage);
  void PopupMenu(TBcBarPopupMenu* menu);
  void Tick();
  void ShowUnhandled(const Exception& e);
  // A failure that reached the window procedure: reported in an error box (one at a time),
  // never passed on to the window system.
  void ReportWindowProcedureFailure();
  // withWait: through the wait window, showing text (the reload text when none), in its
  // large panel when large.
  void Reload(bool withWait, const std::u16string* text = nullptr, bool large = false);
  void ClearIcons();
  void PromptCancelled();
  // The tray look is taken again before a menu opens when its key or the .ini file changed.
  void WatchTrayLook();

  HINSTANCE instance_;
  HWND hwnd_ = nullptr;
  script::win::TWinActionPlatform& actions_;
  script::TWaitState wait_;
  script::TActionEnvironment env_;
  script::TActionRunner runner_;
  TMainFormState state_;
  WinFilePort files_;
  WinRegistry registry_;
  WinDataProtection protection_;
  script::win::TWinSystemInfo sysInfo_;
  std::unique_ptr<script::win::TWinServiceManager> scm_;
  vr::win::Win32ImageLoader images_;
  std::unique_ptr<vr::win::TrayIcon> tray_;
  std::unique_ptr<vr::win::TrayIcon> quietTray_;
  std::unique_ptr<vr::win::Win32MenuPlatform> leftPlatform_, rightPlatform_;
  WinMessageBoxes boxes_;
  TrayMenuDrawing drawing_;  // outlives the form, whose menus use its draw modules
  std::unique_ptr<script::win::THtmlWindowHost> htmlWindows_;
  std::unique_ptr<script::win::TWinPromptDialog> prompt_;
  std::unique_ptr<TMainForm> form_;
  TBcBarPopupMenu* dropDown_ = nullptr;
  TBcBarPopupMenu* popup_ = nullptr;
  std::map<int, HICON> icons_;
  HICON fixedIcon_ = nullptr;
  HICON currentIcon_ = nullptr;
  uint32_t interval_ = 0;
  bool timerOn_ = false;
  bool inTick_ = false;
  bool leftDownRanAction_ = false, rightDownRanAction_ = false;
  HANDLE mutex_ = nullptr;
  int optionsRequests_ = 0;
  bool reportingFailure_ = false;
};

}  // namespace vr::shell::win
