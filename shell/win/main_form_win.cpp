#include "shell/reload_wait.hpp"
#include "shell/win/main_form_win.hpp"

#include "platform/win/ui/message_box.hpp"
#include "platform/win/ui/window_base.hpp"

#include <shellapi.h>

#include "platform/win/wstr.hpp"
#include "shell/ini_sections.hpp"
#include "shell/program_start.hpp"
#include "shell/verify_update.hpp"
#include "shell/win/start_win.hpp"
#include "shell/win/tray_drawing_win.hpp"
#include "shell/windows_version.hpp"

namespace vr::shell::win {

using vr::win::W;
using vr::win::WP;

namespace {
constexpr UINT kTrayId = 1;
constexpr UINT kQuietTrayId = 2;
constexpr UINT_PTR kServiceTimer = 1;
const wchar_t kClassName[] = L"TMainForm";
}  // namespace

// ---- Icons and the bounded update check ---------------------------------------------

HICON IconFromBitmap(const TBitmap& b) {
  if (b.Empty()) return nullptr;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = b.Width();
  bi.bmiHeader.biHeight = -b.Height();  // top-down, as the model keeps its rows
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP color = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!color) return nullptr;
  auto* px = static_cast<uint32_t*>(bits);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      uint32_t p = b.Pixel(x, y);
      if (!b.HasAlpha()) p = (p & 0x00FFFFFF) | (b.PixelShows(x, y) || !b.Transparent() ? 0xFF000000u : 0u);
      px[size_t(y) * size_t(b.Width()) + size_t(x)] = p;
    }
  HBITMAP mask = CreateBitmap(b.Width(), b.Height(), 1, 1, nullptr);
  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.hbmColor = color;
  ii.hbmMask = mask;
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(color);
  DeleteObject(mask);
  return icon;
}

HttpResponse DeadlineHttpClient::Get(std::u16string_view host, uint16_t port, std::u16string_view path,
                                     std::u16string_view userName, std::u16string_view password, bool tls) {
  ULONGLONG now = GetTickCount64();
  if (now + 50 >= deadline_) return {};
  WinInetHttpClient inner(static_cast<uint32_t>(deadline_ - now));
  return inner.Get(host, port, path, userName, password, tls);
}

// ---- The window ----------------------------------------------------------------------

TMainFormWindow::TMainFormWindow(HINSTANCE instance, script::win::TWinActionPlatform& actions, int showSplash)
    : instance_(instance), actions_(actions), drawing_(boxes_, [this] { Terminate(); }) {
  env_ = actions_.Environment(&wait_);
  state_.ShowSplash = showSplash;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
  // The ANSI caption is what FindWindowA of a quit start compares against; set once
  // the identifier is claimed.
  hwnd_ = CreateWindowExA(0, "TMainForm", "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 400, 300, nullptr,
                          nullptr, instance, nullptr);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  tray_ = std::make_unique<vr::win::TrayIcon>(hwnd_, kTrayId, WM_VR_TRAY);
  tray_->OnMouse = [this](UINT m) { OnTrayMouse(m); };
  quietTray_ = std::make_unique<vr::win::TrayIcon>(hwnd_, kQuietTrayId, WM_VR_TRAY);
  leftPlatform_ = std::make_unique<vr::win::Win32MenuPlatform>(hwnd_);
  rightPlatform_ = std::make_unique<vr::win::Win32MenuPlatform>(hwnd_);
  htmlWindows_ = std::make_unique<script::win::THtmlWindowHost>([this](script::TVRAction& a) { runner_.Execute(a); },
                                                                 hwnd_);
  env_.HtmlWindows = htmlWindows_.get();
  prompt_ = std::make_unique<script::win::TWinPromptDialog>([this] { return IniFileNameForExe(ExePath()); },
                                                             [this] { PromptCancelled(); });
}

void TMainFormWindow::PromptCancelled() {
  // The configuration is read anew and the start-up actions run once the asking
  // action has unwound: everything it holds goes with the reload.
  runner_.RequestReload([this] {
    if (!form_) return;
    try {
      form_->ReadConfig();
      // As after every load: the internet probe runs again.
      if (ConfigLoaded) ConfigLoaded();
      runner_.Execute(form_->StartupAction());
    } catch (const EAbort&) {
    } catch (const Exception& e) {
      ShowUnhandled(e);
    }
  });
}

TMainFormWindow::~TMainFormWindow() {
  EnableTimer(false);
  tray_.reset();
  quietTray_.reset();
  form_.reset();
  leftPlatform_.reset();
  rightPlatform_.reset();
  ClearIcons();
  if (fixedIcon_) DestroyIcon(fixedIcon_);
  if (hwnd_) DestroyWindow(hwnd_);
  // The single-instance mutex is kept until the process ends.
}

script::IServiceManager& TMainFormWindow::ServiceManager() {
  if (!scm_) scm_ = std::make_unique<script::win::TWinServiceManager>();
  return *scm_;
}

void TMainFormWindow::Create(IConfigReaderFactory& readers) {
  form_ = std::make_unique<TMainForm>(*this, readers, runner_, state_);
  form_->WaitState = &wait_;
  form_->LeftClickPopup().SetPlatform(leftPlatform_.get());
  form_->RightClickPopup().SetPlatform(rightPlatform_.get());
  form_->LeftClickPopup().SetWindowHandle(reinterpret_cast<uint64_t>(hwnd_));
  form_->RightClickPopup().SetWindowHandle(reinterpret_cast<uint64_t>(hwnd_));
  InstallTrayMenuDrawing(drawing_, form_->LeftClickPopup(), form_->RightClickPopup());
  WatchTrayLook();
  try {
    form_->Create();
  } catch (const EAbort&) {
    // The silent abort (a cancelled prompt): nothing to show, the program runs on.
  } catch (const Exception& e) {
    // A start-up action failed: the program's report of an unhandled failure, then the end.
    ShowUnhandled(e);
    Terminate();
    return;
  }
  if (form_->TerminateRequested()) return;
  if (ConfigLoaded) ConfigLoaded();
}

void TMainFormWindow::WatchTrayLook() {
  const std::u16string iniPath = IniFileNameForExe(ExePath());
  const std::u16string base = ExeBaseNameOf(ExePath());
  const std::u16string key = SettingsStore(registry_, protection_, base).KeyPath(u"Custom");
  TrayLookSource source;
  source.mark = [key, iniPath] { return TrayLookChangeMark(key, iniPath); };
  source.take = [this, iniPath, base] {
    SettingsStore store(registry_, protection_, base);
    try {
      MemIniFile ini(iniPath, files_);
      return TakeTrayLook(&store, ini);
    } catch (const Exception&) {
      // The file cannot be read just now (held by an editor): its sections stay as taken.
      TrayLook look = TakeTrayLook(&store, MemIniFile());
      look.sections = drawing_.Look().sections;
      return look;
    }
  };
  drawing_.SetLookSource(std::move(source));
}

void TMainFormWindow::SwitchTrayIcons() {
  if (!form_ || form_->TerminateRequested()) return;
  quietTray_->SetActive(false);
  tray_->SetActive(true);
}

int TMainFormWindow::Run() {
  MSG m;
  while (!actions_.Pump.Terminated()) {
    BOOL r = GetMessageW(&m, nullptr, 0, 0);
    if (r <= 0) {
      if (r == 0) actions_.Pump.Terminate(static_cast<int>(m.wParam));
      break;
    }
    if (vr::ui::PreTranslateMessage(m)) continue;  // keys of the modeless windows
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  tray_->SetActive(false);
  quietTray_->SetActive(false);
  EnableTimer(false);
  // The form goes while the reader factory that owns its menu actions is still there.
  form_.reset();
  return actions_.Pump.QuitCode();
}

LRESULT CALLBACK TMainFormWindow::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<TMainFormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  // Nothing may unwind through the window system's frames (a menu item drawn, a tray
  // click, a command): the failure is reported here and the message counts as handled.
  try {
    return self->Handle(msg, wp, lp);
  } catch (...) {
    self->ReportWindowProcedureFailure();
    return 0;
  }
}

void TMainFormWindow::ReportWindowProcedureFailure() {
  std::u16string text;
  try {
    throw;
  } catch (const EAbort&) {
    return;  // the silent abort
  } catch (const Exception& e) {
    text = e.Message();
  } catch (const std::exception& e) {
    text = Utf8ToUtf16(e.what());
  } catch (...) {
    text = u"Unknown failure";
  }
  // A failure at every item of a menu gives one box, not one per item.
  if (reportingFailure_) return;
  reportingFailure_ = true;
  MessageBoxW(hwnd_, WP(text), L"Vantorel", MB_OK | MB_ICONERROR);
  reportingFailure_ = false;
}

LRESULT TMainFormWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (vr::win::HandleMenuOwnerDraw(msg, wp, lp, result)) return result;
  if (tray_ && tray_->HandleMessage(msg, wp, lp)) return 0;
  if (quietTray_) quietTray_->HandleMessage(msg, wp, lp);
  switch (msg) {
    case WM_TIMER:
      if (wp == kServiceTimer) Tick();
      return 0;
    case WM_VR_RELOAD:
      if (form_) {
        const bool withWait = wp != 0;
        if (runner_.ActionRunning()) {
          runner_.RequestReload([this, withWait] { Reload(withWait); });
        } else {
          try {
            // The reload with wait pumps messages, and so may a prompt of the new
            // configuration: a reload asked for meanwhile follows this one.
            runner_.Run([this, withWait] { Reload(withWait); });
          } catch (const EAbort&) {
          } catch (const Exception& e) {
            ShowUnhandled(e);
          }
        }
      }
      return 0;
    case WM_CLOSE:
      // Closing the main form ends the program; no service is stopped.
      DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      hwnd_ = nullptr;
      actions_.Pump.Terminate(0);
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

void TMainFormWindow::ReloadConfigWithWaitLarge(const std::u16string& text) {
  if (!form_) return;
  if (runner_.ActionRunning()) {
    runner_.RequestReload([this, text] { Reload(true, &text, true); });
    return;
  }
  runner_.Run([this, &text] { Reload(true, &text, true); });
}

void TMainFormWindow::Reload(bool withWait, const std::u16string* text, bool large) {
  if (!withWait) {
    form_->ReadConfig();
    if (ConfigLoaded) ConfigLoaded();
    return;
  }
  // The wait flags of the actions and of the reload are one state.
  ParametersServicesWait = wait_.ParametersServicesWait;
  ParametersRefreshWait = wait_.ParametersRefreshWait;
  ReloadHost host;
  host.processMessages = [this] { actions_.Pump.ProcessMessages(); };
  host.readConfig = [this] { form_->ReadConfig(); };
  host.showWaitWindow = ShowWaitWindow;
  host.closeWaitWindow = CloseWaitWindow;
  const std::u16string& shown = text ? *text : state_.WaitRestartReadConfigText;
  if (large)
    shell::ReloadConfigWithWaitLarge(shown, host);
  else
    shell::ReloadConfigWithWait(shown, host);
  wait_.ParametersServicesWait = wait_.ParametersRefreshWait = 0;
  if (ConfigLoaded) ConfigLoaded();
}

void TMainFormWindow::ShowUnhandled(const Exception& e) {
  vr::ui::ProgramMessageBox(hwnd_, e.Message(), u"Vantorel", MB_OK | MB_ICONERROR);
}

void TMainFormWindow::Tick() {
  // A box shown by a tick pumps messages; the ticks that come meanwhile are passed over.
  if (inTick_ || !form_) return;
  inTick_ = true;
  try {
    form_->CheckServicesTimerTimer();
  } catch (const Exception& e) {
    ShowUnhandled(e);
  }
  inTick_ = false;
}

void TMainFormWindow::OnTrayMouse(UINT m) {
  if (!form_) return;
  try {
    switch (m) {
      case WM_LBUTTONDOWN:
        leftDownRanAction_ = form_->TrayIconMouseDown(TMainForm::TMouseButton::mbLeft);
        break;
      case WM_RBUTTONDOWN:
        rightDownRanAction_ = form_->TrayIconMouseDown(TMainForm::TMouseButton::mbRight);
        break;
      case WM_LBUTTONUP:
        if (!leftDownRanAction_) PopupMenu(dropDown_);
        leftDownRanAction_ = false;
        break;
      case WM_RBUTTONUP:
        if (!rightDownRanAction_) PopupMenu(popup_);
        rightDownRanAction_ = false;
        break;
      case WM_LBUTTONDBLCLK:
        form_->TrayIconDblClick();
        break;
      default:
        break;
    }
  } catch (const EAbort&) {
    // A prompt of a click action was cancelled: silently, as everywhere.
  } catch (const Exception& e) {
    ShowUnhandled(e);
  }
}

void TMainFormWindow::PopupMenu(TBcBarPopupMenu* menu) {
  if (!menu || !hwnd_) return;
  POINT pt{};
  GetCursorPos(&pt);
  // A tray menu closes when the user clicks elsewhere only while its owner is in front.
  SetForegroundWindow(hwnd_);
  // The open menu pumps messages: a tick (its box or its prompt) may ask for a reload
  // then, which must not free the items on screen; it runs once the menu has closed and
  // the chosen item's action has returned. A look edited since the menu was last opened
  // (in the .ini file or the registry) shows now; a box about it pumps messages too.
  runner_.Run([this, menu, &pt] {
    drawing_.TakeLookIfChanged();
    menu->Popup(pt.x, pt.y);
  });
}

// ---- IMainFormHost ---------------------------------------------------------------------

std::u16string TMainFormWindow::ExePath() { return ExecutablePath(); }
std::u16string TMainFormWindow::ExeFileVersion() { return ExecutableFileVersion(); }

std::vector<AnsiString> TMainFormWindow::CommandLineArgs() {
  std::vector<AnsiString> out;
  for (const auto& a : vr::win::ProgramArguments()) out.push_back(Utf16ToAnsi(a));
  return out;
}

bool TMainFormWindow::FileExists(const std::u16string& path) {
  DWORD a = GetFileAttributesW(WP(path));
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string TMainFormWindow::WindowsVersionText() { return GetWindowsVersionText(); }

void TMainFormWindow::ShowErrorBox(const std::u16string& text) {
  vr::ui::ProgramMessageBox(hwnd_, text, u"Vantorel", MB_OK | MB_ICONERROR);
}

void TMainFormWindow::SetClipboardText(const std::u16string& text) {
  // The error box that follows shows the same text: a copy that failed loses nothing.
  actions_.Clipboard.PutText(text);
}

void TMainFormWindow::Terminate() {
  actions_.Pump.Terminate(0);
  PostQuitMessage(0);
}

void TMainFormWindow::ExitProcessNow(int code) {
  if (tray_) tray_->SetActive(false);
  ExitProcess(static_cast<UINT>(code));
}

TMutexResult TMainFormWindow::CreateInstanceMutex(const AnsiString& id) {
  SetLastError(0);
  HANDLE h = CreateMutexA(nullptr, TRUE, id.empty() ? nullptr : id.c_str());
  if (!h) return TMutexResult::Failed;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(h);
    return TMutexResult::AlreadyExists;
  }
  mutex_ = h;
  return TMutexResult::Created;
}

void TMainFormWindow::SetCaption(const AnsiString& caption) { SetWindowTextA(hwnd_, caption.c_str()); }

void TMainFormWindow::SetTimerInterval(uint32_t ms) {
  interval_ = ms;
  if (timerOn_) {
    KillTimer(hwnd_, kServiceTimer);
    timerOn_ = false;
    EnableTimer(true);
  }
}

void TMainFormWindow::EnableTimer(bool enable) {
  if (!hwnd_) return;
  if (enable && interval_ != 0) {
    SetTimer(hwnd_, kServiceTimer, interval_, nullptr);
    timerOn_ = true;
  } else {
    KillTimer(hwnd_, kServiceTimer);
    timerOn_ = false;
  }
}

void TMainFormWindow::ClearIcons() {
  for (auto& [i, h] : icons_)
    if (h) DestroyIcon(h);
  icons_.clear();
}

void TMainFormWindow::SetTrayIconIndex(int index) {
  if (!form_ || index < 0 || index >= form_->ImageList().Count()) return;
  // The image list is filled anew by each load: the icons are made again from it.
  HICON& h = icons_[index];
  if (!h) h = IconFromBitmap(form_->ImageList().Image(index));
  if (h && h != currentIcon_) {
    currentIcon_ = h;
    tray_->SetIcon(h);
  }
}

void TMainFormWindow::SetTrayHint(const std::u16string& hint) { tray_->SetHint(W(hint)); }

void TMainFormWindow::SetTrayMenus(TBcBarPopupMenu* dropDown, TBcBarPopupMenu* popup) {
  dropDown_ = dropDown;
  popup_ = popup;
  // A load refills the image list: icons made from the old one go.
  HICON keep = currentIcon_;
  for (auto& [i, h] : icons_)
    if (h && h != keep) DestroyIcon(h);
  icons_.clear();
  if (keep && keep != fixedIcon_) icons_[-2] = keep;  // still shown; freed with the rest later
}

void TMainFormWindow::LookLoaded(SettingsStore& store, const MemIniFile& ini) {
  // A load that gave a menu the registry look has just loaded the look values.
  drawing_.Refresh(&store, ini, dropDown_ != nullptr || popup_ != nullptr);
  if (form_ && CustomStyleMenuItems >= 0 && CustomStyleMenuItems <= 2) {
    drawing_.SaveSeparatorLook(true, form_->LeftClickPopup().Separators());
    drawing_.SaveSeparatorLook(false, form_->RightClickPopup().Separators());
  }
}

void TMainFormWindow::SetFixedTrayIcon(const TBitmap& icon) {
  HICON h = IconFromBitmap(icon);
  if (!h) return;
  if (fixedIcon_) DestroyIcon(fixedIcon_);
  fixedIcon_ = h;
  currentIcon_ = h;
  tray_->SetIcon(h);
}

void TMainFormWindow::ShowQuietIcon(const std::u16string& hint) {
  quietTray_->SetIcon(LoadIconW(nullptr, MAKEINTRESOURCEW(32512)));  // IDI_APPLICATION
  quietTray_->SetActive(true);
  quietTray_->SetHint(W(hint));
  quietTray_->SetActive(false);
  quietTray_->SetActive(true);
}

void TMainFormWindow::HideQuietIcon() { quietTray_->SetActive(false); }

std::optional<std::u16string> TMainFormWindow::CheckForUpdate() {
  // Every request of the check shares one short budget, so the GUI thread is never
  // held longer than that, whatever the update host does.
  SettingsStore store(registry_, protection_, ExeBaseNameOf(ExePath()));
  DeadlineHttpClient http(kStartupUpdateCheckMs);
  TVerifyUpdate v(http, files_, [](const std::u16string& p) { return FolderExists(p); },
                  [] { return TempFolder(); });
  ConfigureStartupCheck(v, store.UpdateHost(), store.UpdatePort());
  try {
    v.CheckForAnUpdate();
  } catch (const Exception&) {
    return std::nullopt;
  }
  if (v.ProductVersion().empty()) return std::nullopt;
  return v.ProductVersion();
}

TBitmap TMainFormWindow::LoadPicture(const std::u16string& path) {
  try {
    return images_.LoadPicture(path);
  } catch (const Exception&) {
    return TBitmap();
  }
}

// ---- ITrayPlatform ---------------------------------------------------------------------

void TMainFormWindow::ShowWarningBox(const std::u16string& text) {
  vr::ui::ProgramMessageBox(hwnd_, text, u"Warning", MB_OK | MB_ICONWARNING);
}

void TMainFormWindow::ShowPlainMessage(const std::u16string& text) {
  vr::ui::ProgramMessageBox(hwnd_, text, u"Vantorel", MB_OK);
}

bool TMainFormWindow::OptionsWindowOpen() { return OptionsOpen && OptionsOpen(); }

void TMainFormWindow::OpenOptionsWindow() {
  ++optionsRequests_;
  if (OpenOptions) OpenOptions();
}

std::vector<AnsiString> TMainFormWindow::IniServiceNames() {
  MemIniFile ini(IniFileNameForExe(ExePath()), files_);
  std::vector<AnsiString> out;
  for (const auto& n : ReadServiceNames(ini)) out.push_back(Utf16ToAnsi(n));
  return out;
}

bool TMainFormWindow::StopServiceByName(const std::u16string& machine, const std::u16string& name) {
  return vr::win::StopServiceByName(W(machine), W(name));
}

bool TMainFormWindow::OpenServicesConsole(const AnsiString& expandedFile) {
  uint32_t code = 0;
  return script::ShellExecuteFile(env_, expandedFile, "/s", "", "", SW_SHOWNORMAL, code);
}

void TMainFormWindow::ReadConfig() {
  // After the command (and the menu it came from) has returned.
  PostMessageW(hwnd_, WM_VR_RELOAD, 0, 0);
}

void TMainFormWindow::ReloadConfigWithWait() { PostMessageW(hwnd_, WM_VR_RELOAD, 1, 0); }

}  // namespace vr::shell::win
