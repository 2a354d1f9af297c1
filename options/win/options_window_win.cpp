#include "options/win/options_window_win.hpp"

#include <commctrl.h>
#include <commdlg.h>
#include <richedit.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <random>
#include <vector>

#include "options/autostart.hpp"
#include "options/form_placement.hpp"
#include "options/look_editors.hpp"
#include "options/network_info.hpp"
#include "options/new_update.hpp"
#include "options/registry_backup.hpp"
#include "options/registry_restore.hpp"
#include "options/update_tab.hpp"
#include "options/win/autostart_platform_win.hpp"
#include "options/win/file_writer_win.hpp"
#include "options/win/logon_task_tool_win.hpp"
#include "options/win/options_win.hpp"
#include "options/win/registry_editor_win.hpp"
#include "options/win/registry_tree_win.hpp"
#include "platform/strings.hpp"
#include "platform/win/ui/colors.hpp"
#include "platform/win/ui/controls.hpp"
#include "platform/win/ui/fonts.hpp"
#include "platform/win/ui/hints.hpp"
#include "platform/win/ui/links.hpp"
#include "platform/win/ui/message_box.hpp"
#include "platform/win/ui/window.hpp"
#include "platform/win/wstr.hpp"
#include "shell/external_ip.hpp"
#include "shell/program_start.hpp"
#include "shell/settings_store.hpp"
#include "shell/win/shell_win.hpp"

namespace vr::options::win {

using vr::win::U;
using vr::win::W;

namespace {

struct ChildSheet {
  ChildSheetFactory factory;
  ChildSheetClosing closing;
};

std::map<OptionsTabId, ChildSheet>& ChildSheets() {
  static std::map<OptionsTabId, ChildSheet> sheets;
  return sheets;
}

constexpr wchar_t kSheetClass[] = L"VantorelOptionsSheet";
constexpr UINT_PTR kTrafficTimer = 1;     // the adapter list's traffic cells, every second
constexpr UINT_PTR kNetworkPollTimer = 2;  // compares snapshots where no change event comes
constexpr UINT kTrafficMs = 1000;
constexpr UINT kNetworkPollMs = 5000;

ui::FontSpec NormalFont() { return ui::PointFont(L"Tahoma", 8); }
ui::FontSpec BoldFont() { return ui::PointFont(L"Tahoma", 8, true); }
ui::FontSpec ProverbFont() { return ui::PointFont(L"Tahoma", 9, true); }

COLORREF Rgb(int32_t c) {
  if (c < 0) return GetSysColor(c & 0xFF);
  return static_cast<COLORREF>(c & 0x00FFFFFF);
}

// "&" shows as itself in a caption.
std::wstring Caption(std::u16string_view s) { return W(s); }

std::u16string WindowText(HWND h) {
  int n = GetWindowTextLengthW(h);
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  GetWindowTextW(h, s.data(), n + 1);
  s.resize(static_cast<size_t>(n));
  return U(s);
}

std::u16string FolderOf(const std::u16string& path) {
  size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// The licence and acknowledgements text of the License tab.
constexpr char16_t kLicenceText[] =
    u"Vantorel\r\n\r\n"
    u"Vantorel is free to use for running a local server stack. It comes without any warranty: "
    u"use it at your own risk.\r\n\r\n"
    u"It uses OpenSSL (https://www.openssl.org/), licensed under the Apache License 2.0, and "
    u"pugixml (https://pugixml.org/), licensed under the MIT License.\r\n\r\n"
    u"Questions and reports: https://www.harbex.example/\r\n";

// A small filled square of the tab's colour with a darker frame: the tab's icon.
HICON MakeTabIcon(COLORREF fill, int size) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP colour = CreateCompatibleBitmap(screen, size, size);
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(dc, colour);
  RECT r{0, 0, size, size};
  HBRUSH frame = CreateSolidBrush(RGB(GetRValue(fill) / 2, GetGValue(fill) / 2, GetBValue(fill) / 2));
  FillRect(dc, &r, frame);
  InflateRect(&r, -2, -2);
  HBRUSH inner = CreateSolidBrush(fill);
  FillRect(dc, &r, inner);
  SelectObject(dc, mask);
  RECT all{0, 0, size, size};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SelectObject(dc, old);
  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.hbmColor = colour;
  ii.hbmMask = mask;
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(frame);
  DeleteObject(inner);
  DeleteObject(colour);
  DeleteObject(mask);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return icon;
}

// The stay-on-top message window with one panel ("Checking for an update").
class MessagePanel {
 public:
  void Show(HWND owner, int dpi, const std::u16string& text) {
    Close();
    int w = MulDiv(320, dpi, 96), h = MulDiv(60, dpi, 96);
    RECT wa;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
    hwnd_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"STATIC", W(text).c_str(),
                            WS_POPUP | WS_BORDER | SS_CENTER | SS_CENTERIMAGE, (wa.left + wa.right - w) / 2,
                            (wa.top + wa.bottom - h) / 2, w, h, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd_) return;
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(ui::MessageFont(static_cast<UINT>(dpi))), TRUE);
    ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    UpdateWindow(hwnd_);
  }
  void Close() {
    if (hwnd_) DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
  ~MessagePanel() { Close(); }

 private:
  HWND hwnd_ = nullptr;
};

}  // namespace

void SetChildSheetFactory(OptionsTabId tab, ChildSheetFactory factory, ChildSheetClosing closing) {
  ChildSheets()[tab] = {std::move(factory), std::move(closing)};
}

// ---- the window ------------------------------------------------------------------------

class OptionsWindow;

// A tab's page: a child window in the tab's colour; what its controls report goes to the
// options window.
class OptionsSheet : public ui::Window {
 public:
  OptionsSheet(OptionsWindow& owner, int index, COLORREF colour) : owner_(owner), index_(index), colour_(colour) {}
  bool Open(HWND parent) {
    Spec s;
    s.className = kSheetClass;
    s.style = WS_CHILD | WS_CLIPCHILDREN;
    s.exStyle = WS_EX_CONTROLPARENT;
    s.parent = parent;
    s.id = index_;
    s.centre = false;
    return Create(s);
  }
  COLORREF Colour() const { return colour_; }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_ERASEBKGND || msg == WM_PRINTCLIENT) {
      // Themed group boxes and buttons paint their background from the parent's.
      RECT rc;
      GetClientRect(hwnd_, &rc);
      FillRect(reinterpret_cast<HDC>(wp), &rc, ui::SolidBrush(colour_));
      return msg == WM_ERASEBKGND ? 1 : 0;
    }
    return Window::HandleMessage(msg, wp, lp);
  }
  bool OnCommand(int id, int code, HWND control) override;
  bool OnNotify(const NMHDR& header, LRESULT& result) override;
  HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control) override;

 private:
  OptionsWindow& owner_;
  int index_;
  COLORREF colour_;
};

class OptionsWindow : public ui::Window, public IUpdateTabView, public IAutostartWindow {
 public:
  OptionsWindow(HINSTANCE instance, OptionsWindowHost& host);
  ~OptionsWindow() override;
  bool Open();
  bool Closed() const { return closed_; }
  // An update check of this window is running (its wait pumps messages meanwhile).
  bool Busy() const { return update_ && update_->Active(); }

  // What the sheets hand on.
  void SheetCommand(int id, int code);
  bool SheetNotify(const NMHDR& n, LRESULT& result);
  HBRUSH SheetCtlColor(const OptionsSheet& sheet, HDC dc, HWND control);

 protected:
  void OnInit() override { FormCreate(); }
  bool OnNotify(const NMHDR& header, LRESULT& result) override;
  void OnSize(int width, int height) override;
  void OnTimer(UINT_PTR id) override;
  bool OnClose() override {
    FormClose();
    return true;  // hidden; the next Options command makes a new window
  }

 private:
  // Layout helpers, in pixels at 96 dots per inch on the current sheet.
  int S(int v) const { return Scale(v); }
  HWND Add(const wchar_t* cls, std::u16string_view text, DWORD style, int x, int y, int w, int h, int id = 0,
           DWORD exStyle = 0, const ui::FontSpec& font = NormalFont());
  HWND Label(std::u16string_view text, int x, int y, int w, int h = 16, DWORD extra = 0);
  HWND Group(std::u16string_view text, int x, int y, int w, int h);
  HWND Button(std::u16string_view text, int x, int y, int w, int h, std::function<void()> onClick);
  HWND Check(std::u16string_view text, int x, int y, int w, std::function<void(bool)> onClick);
  void Radio(const std::u16string& valueName, std::u16string_view caption, const std::vector<const char16_t*>& items,
             int x, int y, int w, int columns = 1);
  HWND Spin(const std::u16string& valueName, int x, int y, int w, int minimum, int maximum, int step);
  HWND RichText(int x, int y, int w, int h);
  int NewId() { return nextId_++; }

  // One function per tab: each fills the sheet it is given (its client area is the tab's
  // page). A tab with a registered child sheet (SetChildSheetFactory) gets that sheet inside
  // its page instead; the Scheduler, "Self Signed" and "Let's Encrypt" tabs have only that.
  void BuildVantorelTab();
  void BuildWhatsNewTab();
  void BuildLicenceTab();
  void BuildUpdateTab();
  void BuildAppsTab();
  void BuildOptionsTab();
  void BuildCustomItemsTab();
  void BuildCustomSeparatorTab();
  void BuildCustomBarTab();
  void BuildChildSheet(OptionsTabId tab);
  // The look tabs' pieces: the colour panels of a group, a radio group by its value name, and
  // the Save and Reset buttons.
  void LookPanels(LookTab tab, std::u16string_view group, int x, int y, int columns, int width, int pitch);
  void LookRadio(std::u16string_view valueName, int x, int y, int width, int columns);
  void LookButtons(bool bar, int y, int height);

  void FormCreate();
  void FormShow();
  void FormClose();
  void SelectTab(int index);
  void LayoutSheets();


  // Control values <-> the look presenter.
  void ControlsToLook();
  void LookToControls();
  void PaintPanels();
  void PickColour(const ColourPanel& panel, int id);
  void PickFont(FontSlot slot);
  void PickPicture(bool left);
  void AfterSave(bool ok, const LookAction& action);

  // Options tab handlers.
  void SaveOptions();
  void SwapMouse();
  void SaveBackup();
  void RestoreBackup();
  void NetworkChanged();
  void CopyExternalIp();

  // IUpdateTabView
  void ShowMessageWindow(const std::u16string& caption) override {
    messagePanel_.Show(hwnd_, static_cast<int>(Dpi()), caption);
  }
  void CloseMessageWindow() override { messagePanel_.Close(); }
  void SetLabel(UpdateLabel label, const std::u16string& text) override;
  void SetYourVersionColour(uint32_t colour) override;
  void SetProgress(int64_t max, int64_t position) override;
  void Information(const std::u16string& text) override { Box(text, MB_ICONINFORMATION); }
  void Error(const std::u16string& text) override { Box(text, MB_ICONERROR); }
  bool WarningYesNo(const std::u16string& text) override { return Box(text, MB_ICONWARNING | MB_YESNO) == IDYES; }
  bool ConfirmYesNo(const std::u16string& text) override { return Box(text, MB_ICONQUESTION | MB_YESNO) == IDYES; }
  void CopyText(const std::u16string& text) override;
  std::u16string FileVersion() override { return host_.fileVersion; }

  // IAutostartWindow
  ReplaceAnswer AskReplaceOldTask() override;
  void ShowInformation(std::u16string_view text, bool warning) override;
  void SetStartChecked(bool checked) override;
  void SetQuietEnabled(bool enabled) override { EnableWindow(quietBox_, enabled); }
  void SetQuietChecked(bool checked) override;

  int Box(const std::u16string& text, UINT flags) {
    ui::MessageKind kind = ui::MessageKind::Plain;
    if (flags & MB_ICONERROR) kind = ui::MessageKind::Error;
    else if ((flags & MB_ICONWARNING) == MB_ICONWARNING) kind = ui::MessageKind::Warning;
    else if ((flags & MB_ICONQUESTION) == MB_ICONQUESTION) kind = ui::MessageKind::Confirmation;
    else if (flags & MB_ICONINFORMATION) kind = ui::MessageKind::Information;
    return ui::ShowMessage(hwnd_, text, kind, flags & MB_TYPEMASK);
  }

  HINSTANCE instance_;
  OptionsWindowHost& host_;
  shell::SettingsStore store_;
  LookEditors look_;
  LookControls controls_;
  FontStyleVariables fontStyles_;
  TkvFormStorage formStorage_;
  std::u16string progDir_;
  std::u16string baseName_;

  HWND tab_ = nullptr;
  HWND sheet_ = nullptr;  // the sheet being built
  std::array<std::unique_ptr<OptionsSheet>, kOptionsTabCount> sheetWindows_;
  std::array<HWND, kOptionsTabCount> sheets_{};
  std::array<HWND, kOptionsTabCount> childSheets_{};
  HIMAGELIST images_ = nullptr;
  int nextId_ = 1000;
  bool closed_ = false;

  std::map<int, std::function<void(int code)>> commands_;
  std::map<std::u16string, std::pair<int, int>> radios_;  // value name -> first id, count
  std::map<std::u16string, HWND> spins_;                  // value name -> up-down
  std::map<std::u16string, HWND> edits_;
  std::map<std::u16string, HWND> checks_;
  std::map<int, const ColourPanel*> colourPanels_;
  std::map<int, FontSlot> fontPanels_;
  std::map<int, COLORREF> panelColours_;

  // The first tab.
  std::unique_ptr<WinNetworkConfiguration> nc_;
  std::unique_ptr<WinIntfDialog> intfDialog_;
  std::unique_ptr<WinAdapterList> adapters_;
  std::unique_ptr<WinNetworkChangeNotifier> notifier_;
  HWND externalIp_ = nullptr;
  bool snapshotTaken_ = false;

  // Options tab.
  GeneralOptions general_;
  HWND swapBox_ = nullptr, swapLabel_ = nullptr, quietBox_ = nullptr, notifyBox_ = nullptr, startBox_ = nullptr;
  HWND nbDays_ = nullptr;
  int hotLeftFirst_ = 0, hotRightFirst_ = 0, menuStyleFirst_ = 0;
  bool settingStart_ = false;
  std::unique_ptr<WinAutostartPlatform> autostartPlatform_;
  std::unique_ptr<WinLogonTaskTool> taskTool_;
  std::unique_ptr<Autostart> autostart_;

  // Update tab.
  std::map<UpdateLabel, HWND> updateLabels_;
  HWND yourVersionCaption_ = nullptr, progress_ = nullptr;
  COLORREF yourVersionColour_ = 0;
  std::unique_ptr<shell::win::WinInetHttpClient> http_;
  std::unique_ptr<shell::win::WinFilePort> files_;
  std::unique_ptr<WinDigest> digest_;
  std::unique_ptr<WinUpdateHost> updateHost_;
  std::unique_ptr<TNewUpdate> update_;
  MessagePanel messagePanel_;
};

OptionsWindow::OptionsWindow(HINSTANCE instance, OptionsWindowHost& host)
    : instance_(instance),
      host_(host),
      store_(*host.registry, *host.protection, vr::ExeBaseNameOf(host.exePath)),
      look_(*host.registry, store_),
      formStorage_(*host.registry, kFormStorageBasePath),
      progDir_(FolderOf(host.exePath)),
      baseName_(vr::ExeBaseNameOf(host.exePath)) {}

OptionsWindow::~OptionsWindow() {
  messagePanel_.Close();
  notifier_.reset();
  adapters_.reset();
  intfDialog_.reset();
  Destroy();
  if (images_) ImageList_Destroy(images_);
}

HWND OptionsWindow::Add(const wchar_t* cls, std::u16string_view text, DWORD style, int x, int y, int w, int h, int id,
                        DWORD exStyle, const ui::FontSpec& font) {
  HWND c = CreateWindowExW(exStyle, cls, Caption(text).c_str(), WS_CHILD | WS_VISIBLE | style, S(x), S(y), S(w), S(h),
                           sheet_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_, nullptr);
  if (c) SetControlFont(c, font);
  return c;
}

HWND OptionsWindow::Label(std::u16string_view text, int x, int y, int w, int h, DWORD extra) {
  return Add(L"STATIC", text, SS_LEFT | extra, x, y, w, h);
}

HWND OptionsWindow::Group(std::u16string_view text, int x, int y, int w, int h) {
  return Add(L"BUTTON", text, BS_GROUPBOX, x, y, w, h, 0, WS_EX_TRANSPARENT);
}

HWND OptionsWindow::Button(std::u16string_view text, int x, int y, int w, int h, std::function<void()> onClick) {
  int id = NewId();
  commands_[id] = [f = std::move(onClick)](int code) {
    if (code == BN_CLICKED) f();
  };
  return Add(L"BUTTON", text, BS_PUSHBUTTON | WS_TABSTOP, x, y, w, h, id);
}

HWND OptionsWindow::Check(std::u16string_view text, int x, int y, int w, std::function<void(bool)> onClick) {
  int id = NewId();
  HWND box = Add(L"BUTTON", text, BS_AUTOCHECKBOX | WS_TABSTOP, x, y, w, 18, id);
  commands_[id] = [box, f = std::move(onClick)](int code) {
    if (code == BN_CLICKED && f) f(SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED);
  };
  return box;
}

void OptionsWindow::Radio(const std::u16string& valueName, std::u16string_view caption,
                          const std::vector<const char16_t*>& items, int x, int y, int w, int columns) {
  int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
  Group(caption, x, y, w, 22 + rows * 19);
  int first = nextId_;
  nextId_ += static_cast<int>(items.size());
  int colWidth = (w - 16) / columns;
  for (size_t i = 0; i < items.size(); ++i) {
    int col = static_cast<int>(i) / rows, row = static_cast<int>(i) % rows;
    Add(L"BUTTON", items[i], BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0), x + 8 + col * colWidth,
        y + 18 + row * 19, colWidth - 4, 18, first + static_cast<int>(i));
  }
  radios_[valueName] = {first, static_cast<int>(items.size())};
}

HWND OptionsWindow::Spin(const std::u16string& valueName, int x, int y, int w, int minimum, int maximum, int step) {
  HWND edit = Add(L"EDIT", u"", ES_LEFT | WS_TABSTOP | ES_AUTOHSCROLL, x, y, w - 18, 21, NewId(), WS_EX_CLIENTEDGE);
  HWND ud = Add(UPDOWN_CLASSW, u"", UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, x + w - 18, y, 18, 21, NewId());
  SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  if (minimum > maximum) minimum = -100000, maximum = 100000;
  SendMessageW(ud, UDM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
  UDACCEL accel{0, static_cast<UINT>(step)};
  SendMessageW(ud, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
  if (!valueName.empty()) spins_[valueName] = ud;
  return ud;
}

HWND OptionsWindow::RichText(int x, int y, int w, int h) {
  HWND r = Add(ui::RichEdit::ClassName(), u"", ES_MULTILINE | ES_READONLY | WS_VSCROLL | ES_AUTOVSCROLL, x, y, w, h, NewId(),
               WS_EX_CLIENTEDGE);
  if (!r) r = Add(L"EDIT", u"", ES_MULTILINE | ES_READONLY | WS_VSCROLL | ES_AUTOVSCROLL, x, y, w, h, NewId(),
                  WS_EX_CLIENTEDGE);
  SendMessageW(r, EM_AUTOURLDETECT, TRUE, 0);
  SendMessageW(r, EM_SETEVENTMASK, 0, ENM_LINK);
  return r;
}

// ---- creation ---------------------------------------------------------------------------

bool OptionsWindow::Open() {
  static bool loaded = false;
  if (!loaded) {
    LoadLibraryW(L"msftedit.dll");
    ui::LoadCommonControls();
    loaded = true;
  }
  // Stay on top until it is first shown; dialog border.
  Spec winSpec;
  winSpec.className = kOptionsWindowClass;
  winSpec.title = u"Vantorel";
  winSpec.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME | WS_CLIPCHILDREN;
  winSpec.exStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST | WS_EX_CONTROLPARENT;
  winSpec.clientWidth = kOptionsClientWidth;
  winSpec.clientHeight = kOptionsClientHeight;
  winSpec.centre = true;
  if (!Create(winSpec)) return false;
  FormShow();
  return true;
}

void OptionsWindow::FormCreate() {
  // The page control: tabs drawn as buttons, several rows, 139 by 30 each, bold captions.
  RECT client;
  GetClientRect(hwnd_, &client);
  tab_ = CreateWindowExW(0, WC_TABCONTROLW, L"",
                         WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_BUTTONS | TCS_MULTILINE | TCS_FIXEDWIDTH |
                             TCS_RAGGEDRIGHT | TCS_FLATBUTTONS,
                         S(4), S(5), client.right - S(4), client.bottom - S(5), hwnd_, nullptr, instance_, nullptr);
  SetControlFont(tab_, BoldFont());
  int icon = S(16);
  images_ = ImageList_Create(icon, icon, ILC_COLOR32 | ILC_MASK, kOptionsTabCount, 0);
  const auto& tabs = OptionsTabs();
  for (const auto& t : tabs) {
    HICON h = MakeTabIcon(t.colour ? Rgb(static_cast<int32_t>(*t.colour)) : GetSysColor(COLOR_BTNFACE), icon);
    ImageList_AddIcon(images_, h);
    DestroyIcon(h);
  }
  SendMessageW(tab_, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_));
  SendMessageW(tab_, TCM_SETITEMSIZE, 0, MAKELPARAM(S(139), S(30)));
  for (int i = 0; i < kOptionsTabCount; ++i) {
    std::wstring text = W(tabs[static_cast<size_t>(i)].caption);
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = text.data();
    item.iImage = tabs[static_cast<size_t>(i)].icon;
    SendMessageW(tab_, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  // The sheets, each in its tab's colour.
  for (int i = 0; i < kOptionsTabCount; ++i) {
    const auto& t = tabs[static_cast<size_t>(i)];
    auto sheet = std::make_unique<OptionsSheet>(
        *this, i, t.colour ? Rgb(static_cast<int32_t>(*t.colour)) : GetSysColor(COLOR_BTNFACE));
    if (sheet->Open(hwnd_)) sheets_[static_cast<size_t>(i)] = sheet->Handle();
    sheetWindows_[static_cast<size_t>(i)] = std::move(sheet);
  }
  LayoutSheets();

  // FormCreate, in its order: the Scheduler state, the program's folder, the program-wide flag.
  TaskScheduler2InUse = true;
  AboutDiagOpen = 1;

  auto build = [&](OptionsTabId id, void (OptionsWindow::*f)()) {
    sheet_ = sheets_[static_cast<size_t>(id)];
    if (f) (this->*f)();
    BuildChildSheet(id);
  };
  // Autostart: a missing task file resets the recorded state before anything reads it.
  AutostartSettings as;
  as.programFolder = progDir_;
  as.downloadHost = store_.DownloadHost();
  as.expectedSha256 = std::string(kAutostartProgramSha256);
  as.tasksFolder = WinLogonTaskTool::TasksFolder();
  autostartPlatform_ = std::make_unique<WinAutostartPlatform>(store_.DownloadPort());
  taskTool_ = std::make_unique<WinLogonTaskTool>();
  autostart_ = std::make_unique<Autostart>(store_, *autostartPlatform_, *taskTool_, *this, as);
  if (host_.registry->OpenKey(store_.KeyPath(u"Custom"))) autostart_->ResetWhenTaskMissing();

  // The look values into the look variables and the controls' state.
  look_.Load(controls_);

  std::mt19937 rng(static_cast<unsigned>(GetTickCount()) ^ static_cast<unsigned>(std::time(nullptr)));
  ProverbIndex = ChooseProverbIndex(rng);

  build(OptionsTabId::Vantorel, &OptionsWindow::BuildVantorelTab);
  build(OptionsTabId::WhatsNew, &OptionsWindow::BuildWhatsNewTab);
  build(OptionsTabId::Licences, &OptionsWindow::BuildLicenceTab);
  build(OptionsTabId::Update, &OptionsWindow::BuildUpdateTab);
  build(OptionsTabId::Apps, &OptionsWindow::BuildAppsTab);
  build(OptionsTabId::Options, &OptionsWindow::BuildOptionsTab);
  build(OptionsTabId::CustomItems, &OptionsWindow::BuildCustomItemsTab);
  build(OptionsTabId::CustomSeparator, &OptionsWindow::BuildCustomSeparatorTab);
  build(OptionsTabId::CustomBar, &OptionsWindow::BuildCustomBarTab);
  build(OptionsTabId::Scheduler, nullptr);
  build(OptionsTabId::SelfSigned, nullptr);
  build(OptionsTabId::LetsEncrypt, nullptr);
  LookToControls();
  PaintPanels();

  // Step 10: the three switches (setting a box runs its handler, as a click does). The mouse
  // buttons are left as the user set them: nothing is swapped back at creation.
  general_ = ReadGeneralOptions(*host_.registry, store_, general_);
  SendMessageW(quietBox_, BM_SETCHECK, general_.quietMode ? BST_CHECKED : BST_UNCHECKED, 0);
  store_.SetQuietMode(general_.quietMode);
  SendMessageW(notifyBox_, BM_SETCHECK, general_.notifyMe ? BST_CHECKED : BST_UNCHECKED, 0);
  store_.SetCheckUpdate(general_.notifyMe);
  EnableWindow(quietBox_, FALSE);
  if (general_.startOnOff) SetStartChecked(true);
  SelectTab(0);
}

void OptionsWindow::BuildChildSheet(OptionsTabId id) {
  auto it = ChildSheets().find(id);
  if (it == ChildSheets().end() || !it->second.factory) return;
  HWND parent = sheets_[static_cast<size_t>(id)];
  HWND child = it->second.factory(parent);
  childSheets_[static_cast<size_t>(id)] = child;
  if (!child) return;
  RECT rc;
  GetClientRect(parent, &rc);
  MoveWindow(child, 0, 0, rc.right, rc.bottom, TRUE);
  ShowWindow(child, SW_SHOW);
}

void OptionsWindow::LayoutSheets() {
  RECT rc;
  GetClientRect(tab_, &rc);
  SendMessageW(tab_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
  MapWindowPoints(tab_, hwnd_, reinterpret_cast<POINT*>(&rc), 2);
  for (size_t i = 0; i < sheets_.size(); ++i) {
    if (!sheets_[i]) continue;
    MoveWindow(sheets_[i], rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
    if (childSheets_[i]) MoveWindow(childSheets_[i], 0, 0, rc.right - rc.left, rc.bottom - rc.top, TRUE);
  }
}

void OptionsWindow::SelectTab(int index) {
  SendMessageW(tab_, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  for (int i = 0; i < kOptionsTabCount; ++i)
    ShowWindow(sheets_[static_cast<size_t>(i)], i == index ? SW_SHOW : SW_HIDE);
  SetWindowPos(sheets_[static_cast<size_t>(index)], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void OptionsWindow::FormShow() {
  // The certificates' work folder.
  CertWorkFolder = progDir_ + u"bin\\certificats";
  SHCreateDirectoryExW(nullptr, W(CertWorkFolder).c_str(), nullptr);

  // Placement: the size kept for the window, the position never; the window is centred.
  RECT wr;
  GetWindowRect(hwnd_, &wr);
  WindowSize size{wr.right - wr.left, wr.bottom - wr.top};
  if (auto p = formStorage_.ReadFormPlacement(u"Vantorel", u"TAboutDiag"); p && p->width > 0 && p->height > 0)
    size = {p->width, p->height};
  if (auto stored = ReadSelfCertWindowSize(*host_.registry, store_)) size = *stored;
  // Never smaller than the window's design size at the current scale: a size kept at another
  // display scale would cut the tabs' pages off.
  size.width = std::max<int>(size.width, wr.right - wr.left);
  size.height = std::max<int>(size.height, wr.bottom - wr.top);
  RECT wa;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
  size.width = std::min<int>(size.width, wa.right - wa.left);
  size.height = std::min<int>(size.height, wa.bottom - wa.top);
  WindowBounds b = CentredBounds(size, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  SetWindowPos(hwnd_, HWND_TOP, b.left, b.top, b.width, b.height, SWP_NOZORDER);

  ShowWindow(hwnd_, SW_SHOW);
  // A normal (not stay-on-top) window once shown.
  SetWindowPos(hwnd_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(hwnd_);
  SelectTab(0);
}

void OptionsWindow::FormClose() {
  if (closed_) return;
  closed_ = true;
  if (update_) {
    // A running check stops at its next step; the closed window asks and shows nothing more.
    update_->Abort();
    update_->OnNoUpdateFound = update_->OnDownloadError = nullptr;
    update_->OnUpdateAvailable = [](TNewUpdate&, const std::u16string&, const std::u16string&, bool& canUpdate) {
      canUpdate = false;
    };
    update_->OnBeforeShowInfo = nullptr;
    update_->OnGetClientFileName = nullptr;
    update_->OnClientFileExists = nullptr;
    update_->OnAfterDownload = nullptr;
  }
  KillTimer(hwnd_, kTrafficTimer);
  KillTimer(hwnd_, kNetworkPollTimer);
  notifier_.reset();
  if (intfDialog_) intfDialog_->Close();
  RECT wr;
  GetWindowRect(hwnd_, &wr);
  WindowBounds b{wr.left, wr.top, wr.right - wr.left, wr.bottom - wr.top};
  formStorage_.WriteFormPlacement(u"Vantorel", u"TAboutDiag", {b.left, b.top, b.width, b.height});
  WriteSelfCertWindowBounds(*host_.registry, store_, b);
  for (const auto& [tab, sheet] : ChildSheets()) {
    if (!sheet.closing || !childSheets_[static_cast<size_t>(tab)]) continue;
    try {
      sheet.closing();
    } catch (const vr::Exception& e) {
      ui::ShowMessage(hwnd_, e.Message(), ui::MessageKind::Error);
    }
  }
  AboutDiagOpen = 0;
  ShowWindow(hwnd_, SW_HIDE);
  if (host_.closed) host_.closed();
}

// ---- the tabs ---------------------------------------------------------------------------

void OptionsWindow::BuildVantorelTab() {
  Label(u"External IP", 10, 10, 90, 20, SS_CENTER | SS_CENTERIMAGE | WS_BORDER);
  // Step 16: the snapshot and the external address only when the probe said online.
  nc_ = std::make_unique<WinNetworkConfiguration>();
  NetworkProbeState probe{InternetOnlineIPv4, InternetOnlineIPv6};
  auto text = DecideExternalIpText(
      probe,
      [&] {
        nc_->RefreshData();
        snapshotTaken_ = true;
        return nc_->BestInterfaceIndex().has_value();
      },
      [&] {
        shell::win::WinInetHttpClient http(5000, u"Vantorel");
        return shell::GetExternalIp(http, store_.ExternalIpHost(), store_.ExternalIpPort());
      });
  if (text) ExternalIpText = *text;
  int id = NewId();
  externalIp_ = Add(L"STATIC", ExternalIpText, SS_CENTER | SS_CENTERIMAGE | SS_NOTIFY | WS_BORDER, 104, 10, 260, 20,
                    id);
  commands_[id] = [this](int code) {
    if (code == STN_DBLCLK) CopyExternalIp();
  };
  ui::SetHint(externalIp_, u"Double-click to copy IP to clipboard");
  Label(u"Double-click to copy IP to clipboard", 372, 13, 250, 16);

  RECT rc;
  GetClientRect(sheet_, &rc);
  intfDialog_ = std::make_unique<WinIntfDialog>(
      [this]() -> std::unique_ptr<INetworkConfiguration> {
        // The row the user chose is found by its interface index in the new snapshot.
        return std::make_unique<RowAlignedConfiguration>(std::make_unique<WinNetworkConfiguration>(),
                                                         InterfaceIndexes(*nc_));
      },
      std::make_unique<WinIntfClipboard>());
  adapters_ = std::make_unique<WinAdapterList>(sheet_, S(10), S(38), rc.right - S(20), S(180), *nc_, *intfDialog_);
  adapters_->DisplayData();
  ui::SetHint(static_cast<HWND>(adapters_->Handle()), u"Double-click the interface to view all information.");
  adapters_->Tick();
  SetTimer(hwnd_, kTrafficTimer, kTrafficMs, nullptr);
  notifier_ = std::make_unique<WinNetworkChangeNotifier>([this] { NetworkChanged(); });
  // Where the system never calls back (Wine), snapshots are compared every few seconds. Offline
  // by the probe the list stays built from the empty snapshot.
  if (snapshotTaken_) SetTimer(hwnd_, kNetworkPollTimer, kNetworkPollMs, nullptr);

  const std::u16string version = MakeInternalVersionText(host_.fileVersion);
  Label(version, 10, 230, 600, 18);
  Label(host_.windowsVersionText, 10, 252, 800, 18);
  HWND fun = Label(Proverbs()[static_cast<size_t>(ProverbIndex)] + u" ", 10, 280, 800, 20);
  SetControlFont(fun, ProverbFont());
}

void OptionsWindow::BuildWhatsNewTab() {
  HWND h = Label(u"What's New", 10, 8, 300, 18);
  SetControlFont(h, BoldFont());
  RECT rc;
  GetClientRect(sheet_, &rc);
  HWND r = RichText(10, 30, MulDiv(rc.right, 96, static_cast<int>(Dpi())) - 20,
                    MulDiv(rc.bottom, 96, static_cast<int>(Dpi())) - 40);
  shell::win::WinFilePort files;
  SetWindowTextW(r, W(LoadChangeLog(files, progDir_)).c_str());
}

void OptionsWindow::BuildLicenceTab() {
  HWND h = Label(u"Licences:", 10, 8, 300, 18);
  SetControlFont(h, BoldFont());
  RECT rc;
  GetClientRect(sheet_, &rc);
  HWND r = RichText(10, 30, MulDiv(rc.right, 96, static_cast<int>(Dpi())) - 20,
                    MulDiv(rc.bottom, 96, static_cast<int>(Dpi())) - 40);
  SetWindowTextW(r, W(kLicenceText).c_str());
  SendMessageW(r, EM_SETSEL, 0, 0);
}

void OptionsWindow::BuildUpdateTab() {
  Group(u"Vantorel", 10, 8, 520, 220);
  const std::pair<UpdateLabel, const char16_t*> rows[] = {
      {UpdateLabel::ProductName, u"Product name:"}, {UpdateLabel::YourVersion, u"Your version:"},
      {UpdateLabel::WebVersion, u"Latest version:"}, {UpdateLabel::Author, u"Author:"},
      {UpdateLabel::Email, u"E-mail:"},             {UpdateLabel::Control, u"SHA256:"},
      {UpdateLabel::SiteWeb, u"Site Web:"}};
  int y = 30;
  for (const auto& [label, caption] : rows) {
    HWND c = Label(caption, 24, y, 100, 18);
    if (label == UpdateLabel::YourVersion) yourVersionCaption_ = c;
    int id = NewId();
    updateLabels_[label] = Add(L"STATIC", u"", SS_LEFT | SS_NOTIFY | SS_ENDELLIPSIS, 130, y, 390, 18, id);
    if (label == UpdateLabel::Control)
      commands_[id] = [this](int code) {
        if (code == STN_DBLCLK) CopyControlText(*this, WindowText(updateLabels_[UpdateLabel::Control]));
      };
    y += 26;
  }
  Label(u"Double-click in the SHA256 field to copy it to the clipboard", 10, 236, 520, 18);
  progress_ = Add(PROGRESS_CLASSW, u"", 0, 10, 262, 520, 18);
  updateLabels_[UpdateLabel::File] = Label(u"", 10, 286, 520, 18);
  Button(u"Verify Updates", 550, 14, 150, 30, [this] {
    if (!update_) {
      http_ = std::make_unique<shell::win::WinInetHttpClient>(15000, u"TNewUpdate");
      files_ = std::make_unique<shell::win::WinFilePort>();
      digest_ = std::make_unique<WinDigest>();
      updateHost_ = std::make_unique<WinUpdateHost>(hwnd_);
      update_ = std::make_unique<TNewUpdate>(*http_, *files_, *digest_, *updateHost_);
      const bool portSet = store_.ValueExists(u"Update", u"UpdatePort");
      ConfigureOptionsUpdate(*update_, store_.UpdateHost(), portSet ? store_.UpdatePort() : 443);
      BindUpdateTab(*update_, *this);
    }
    update_->CheckForAnUpdate();
  });
}

void OptionsWindow::BuildAppsTab() {
  RECT rc;
  GetClientRect(sheet_, &rc);
  HWND r = RichText(10, 10, MulDiv(rc.right, 96, static_cast<int>(Dpi())) - 20,
                    MulDiv(rc.bottom, 96, static_cast<int>(Dpi())) - 20);
  // SwitchAboutBox(ShowingCustom), ShowingCustom being False after creation.
  std::vector<std::u16string> lines;
  try {
    shell::win::WinFilePort files;
    MemIniFile ini(vr::IniFileNameForExe(host_.exePath), files);
    lines = SwitchAboutBox(ini, false);
  } catch (const Exception&) {
  }
  std::u16string text;
  for (const auto& l : lines) text += l + u"\r\n";
  SetWindowTextW(r, W(text).c_str());
}

void OptionsWindow::BuildOptionsTab() {
  // Left column: mouse buttons, hot keys, update notifications.
  Group(u"Reverse Mouse Buttons", 8, 6, 270, 112);
  swapBox_ = Check(u"Left - Right Buttons", 18, 24, 160, [this](bool) { SwapMouse(); });
  swapLabel_ = Label(MouseButtonsSwapped ? kButtonsReversed : kButtonsNormal, 18, 46, 250, 16);
  HWND memo = Add(L"EDIT", u"Warning: As soon as the box is ticked the \r\nbuttons are immediately reversed.",
                  ES_MULTILINE | ES_READONLY | ES_CENTER, 16, 66, 254, 42, 0, WS_EX_CLIENTEDGE);
  edits_[u"Memo1"] = memo;

  const std::vector<const char16_t*> hot = {u"Disabled", u"Manuel", u"Automatic"};
  hotLeftFirst_ = nextId_;
  Radio(u"HotKeysLeft", u"HotKeys for Advanced Left Menu", hot, 8, 124, 270, 3);
  hotRightFirst_ = nextId_;
  Radio(u"HotKeysRight", u"HotKeys for Advanced Right Menu", hot, 8, 170, 270, 3);

  Group(u"Update Notifications", 8, 216, 270, 92);
  Label(u" Check for updates every: ", 16, 238, 140, 16);
  nbDays_ = Spin(u"", 158, 234, 60, kNbDaysMin, kNbDaysMax, 1);
  Label(u" days ", 222, 238, 40, 16);
  Label(u"To verify at each start-up set to 0", 16, 262, 250, 16);
  notifyBox_ = Check(u"Notify me when updates are available", 16, 282, 250,
                     [this](bool on) { store_.SetCheckUpdate(on); });

  // Right column: menu style, autostart, backup, save.
  menuStyleFirst_ = nextId_;
  Radio(u"StyleMenuItems", u"Select Menu Style",
        {u"Expert Menu Colors Settings By Ini File ", u"Expert Menu Colors Settings By Ini File With Icon",
         u"GUI Menu Items Custom Colors Settings"},
        290, 6, 330, 1);
  Group(u"Auto Start Application Harbexmanager Only", 290, 96, 330, 70);
  startBox_ = Check(u"Auto Start Application On / Off", 300, 116, 300, [this](bool on) {
    if (settingStart_) return;
    autostart_->OnStartClick(on);
  });
  quietBox_ = Check(u"Quiet Mode On / Off", 300, 140, 300, [this](bool on) { store_.SetQuietMode(on); });
  ui::SetHint(quietBox_, u"Quiet mode hides items when the app starts up.");

  Group(u"Backup Registry Application", 290, 172, 330, 60);
  Button(u"Save Bakup", 300, 194, 150, 28, [this] { SaveBackup(); });
  Button(u"Restore Backup", 460, 194, 150, 28, [this] { RestoreBackup(); });
  Button(u"Save Options", 290, 244, 330, 34, [this] { SaveOptions(); });
}

void OptionsWindow::LookPanels(LookTab tab, std::u16string_view group, int x, int y, int columns, int width,
                               int pitch) {
  int n = 0;
  for (const auto& p : ColourPanels()) {
    if (p.tab != tab || group != p.group) continue;
    int id = NewId();
    Add(L"STATIC", p.caption, SS_CENTER | SS_CENTERIMAGE | SS_NOTIFY | WS_BORDER, x + (n % columns) * pitch,
        y + (n / columns) * 30, width, 24, id);
    colourPanels_[id] = &p;
    ++n;
  }
}

void OptionsWindow::LookRadio(std::u16string_view valueName, int x, int y, int width, int columns) {
  for (const auto& g : LookRadioGroups())
    if (valueName == g.valueName) Radio(g.valueName, g.caption, g.items, x, y, width, columns);
}

void OptionsWindow::LookButtons(bool bar, int y, int height) {
  Button(bar ? u"Save Custom Bar" : u"Save Custom", 8, y, 200, height, [this, bar] {
    ControlsToLook();
    AfterSave(bar ? look_.SaveCustomBar(controls_) : look_.SaveCustom(controls_), bar ? kSaveCustomBar : kSaveCustom);
  });
  Button(bar ? u"Reset Custom Bar" : u"Reset Custom", 220, y, 200, height, [this, bar] {
    // The controls show what the reset wrote, so that a later Save keeps it.
    bool ok = bar ? look_.ResetCustomBar(controls_) : look_.ResetCustom(controls_);
    if (ok) {
      LookToControls();
      PaintPanels();
    }
    AfterSave(ok, bar ? kResetCustomBar : kResetCustom);
  });
}

void OptionsWindow::BuildCustomItemsTab() {
  for (const auto& [group, x] : {std::pair<const char16_t*, int>{u"Gradient Right Menu Items", 8},
                                 std::pair<const char16_t*, int>{u"Gradient Left Menu Items", 428}}) {
    Group(group, x, 6, 410, 196);
    LookPanels(LookTab::CustomItems, group, x + 10, 26, 2, 188, 196);
  }
  LookRadio(u"StyleHighLight", 18, 120, 196, 2);
  LookRadio(u"StyleBckg", 214, 120, 196, 2);
  LookRadio(u"StyleHighLightLeft", 438, 120, 196, 2);
  LookRadio(u"StyleBckgLeft", 634, 120, 196, 2);
  LookButtons(false, 214, 30);
}

void OptionsWindow::BuildCustomSeparatorTab() {
  auto side = [&](const char16_t* group, int x, bool left) {
    Group(group, x, 6, 410, 268);
    LookPanels(LookTab::CustomSeparator, group, x + 10, 26, 2, 188, 196);
    int fid = NewId();
    Add(L"STATIC", u"Select Font Text Separator", SS_CENTER | SS_CENTERIMAGE | SS_NOTIFY | WS_BORDER, x + 206, 86,
        188, 24, fid);
    fontPanels_[fid] = left ? FontSlot::LeftSeparator : FontSlot::RightSeparator;
    LookRadio(left ? u"StyleTextSeparatorLeft" : u"StyleTextSeparator", x + 10, 118, 190, 2);
    LookRadio(left ? u"StyleLineSeparatorLeft" : u"StyleLineSeparator", x + 206, 118, 190, 2);
    LookRadio(left ? u"StyleLineLeftColorSeparator" : u"StyleLineRightColorSeparator", x + 10, 184, 190, 2);
    constexpr std::u16string_view heightHint =
        u"Select the height of the separator cells. Warning ! This applies to all graphic modes.";
    ui::SetHint(Label(u"     Separator Height", x + 206, 190, 120, 16, SS_NOTIFY), heightHint);
    HWND height = Spin(left ? u"ReadSpinEditSeparatorHeightLeft" : u"ReadSpinEditSeparatorHeight", x + 330, 186, 64, 8, 60, 2);
    ui::SetHint(height, heightHint);
    ui::SetHint(reinterpret_cast<HWND>(SendMessageW(height, UDM_GETBUDDY, 0, 0)), heightHint);
  };
  side(u"Gradient Right Menu Separator", 8, false);
  side(u"Gradient Left Menu Separator", 428, true);
  LookButtons(false, 282, 28);
}

void OptionsWindow::BuildCustomBarTab() {
  auto side = [&](bool left, int x) {
    const std::u16string L = left ? u"Left" : u"Right";
    Group(left ? u"Left Bar" : u"Right Bar", x, 4, 410, 296);
    checks_[L + u"BarVisible"] = Check(L + u" Bar Visible", x + 10, 22, 180, nullptr);
    Label(u"Caption", x + 200, 24, 50, 16);
    edits_[L + u"CaptionBarText"] = Add(L"EDIT", u"", ES_AUTOHSCROLL | WS_TABSTOP, x + 250, 20, 150, 21, NewId(),
                                        WS_EX_CLIENTEDGE);
    LookPanels(LookTab::CustomBar, left ? u"Left Bar" : u"Right Bar", x + 10, 48, 2, 126, 132);
    int fid = NewId();
    Add(L"STATIC", left ? u"Left Font Bar" : u"Right Font Bar", SS_CENTER | SS_CENTERIMAGE | SS_NOTIFY | WS_BORDER,
        x + 274, 48, 126, 24, fid);
    fontPanels_[fid] = left ? FontSlot::LeftBar : FontSlot::RightBar;
    LookRadio(L + u"StyleBar", x + 10, 78, 126, 2);
    LookRadio(L + u"BarDirection", x + 142, 78, 126, 2);
    LookRadio(L + u"BarSide", x + 274, 78, 126, 2);
    LookRadio(L + u"BarAlignCaption", x + 10, 142, 192, 3);
    Label(u"Width", x + 212, 148, 40, 16);
    Spin(u"ReadSpinEdit" + L + u"BarWidth", x + 254, 144, 64, 10, 90, 1);
    checks_[L + u"BarPictureVisible"] = Check(L + u" Bar Picture Visible", x + 10, 188, 190, nullptr);
    checks_[L + u"BarPictureTransparent"] = Check(L + u" Bar Picture Transparent", x + 206, 188, 196, nullptr);
    Label(left ? u"   Left Offset X Y" : u" Right Offset X Y", x + 10, 214, 110, 16);
    Spin(u"ReadSpinEdit" + L + u"BarPictureOffsetX", x + 124, 210, 70, 1, 0, 1);
    Spin(u"ReadSpinEdit" + L + u"BarPictureOffsetY", x + 200, 210, 70, 1, 0, 1);
    Group(left ? u"Select Left Bar Picture" : u"Select Right Bar Picture", x + 10, 236, 390, 54);
    edits_[u"Select" + L + u"PictureBarText"] = Add(L"EDIT", u"", ES_AUTOHSCROLL | WS_TABSTOP, x + 20, 258, 330, 21,
                                                    NewId(), WS_EX_CLIENTEDGE);
    Button(u". . .", x + 354, 257, 38, 23, [this, left] { PickPicture(left); });
  };
  side(true, 8);
  side(false, 428);
  LookButtons(true, 304, 26);
}

// ---- controls and the look presenter -------------------------------------------------------

void OptionsWindow::LookToControls() {
  for (const auto& [name, range] : radios_) {
    auto it = controls_.radios.find(name);
    if (it == controls_.radios.end()) continue;
    for (int i = 0; i < range.second; ++i)
      for (HWND s : sheets_) {
        HWND b = GetDlgItem(s, range.first + i);
        if (b) SendMessageW(b, BM_SETCHECK, i == it->second ? BST_CHECKED : BST_UNCHECKED, 0);
      }
  }
  for (const auto& [name, ud] : spins_) {
    auto it = controls_.spins.find(name);
    if (it != controls_.spins.end()) SendMessageW(ud, UDM_SETPOS32, 0, it->second);
  }
  for (const auto& [name, e] : edits_) {
    auto it = controls_.edits.find(name);
    if (it != controls_.edits.end()) SetWindowTextW(e, W(it->second).c_str());
  }
  for (const auto& [name, c] : checks_) {
    auto it = controls_.checks.find(name);
    if (it != controls_.checks.end()) SendMessageW(c, BM_SETCHECK, it->second ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  if (nbDays_) SendMessageW(nbDays_, UDM_SETPOS32, 0, shell::CustomReadSpinEditNbDays);
  auto setRadio = [&](int first, int count, int value) {
    HWND s = sheets_[static_cast<size_t>(OptionsTabId::Options)];
    for (int i = 0; i < count; ++i)
      SendMessageW(GetDlgItem(s, first + i), BM_SETCHECK, i == value ? BST_CHECKED : BST_UNCHECKED, 0);
  };
  GeneralOptions g = ReadGeneralOptions(*host_.registry, store_, general_);
  setRadio(hotLeftFirst_, 3, g.hotKeysLeft);
  setRadio(hotRightFirst_, 3, g.hotKeysRight);
  setRadio(menuStyleFirst_, 3, g.styleMenuItems);
  if (nbDays_) SendMessageW(nbDays_, UDM_SETPOS32, 0, g.nbDays);
}

void OptionsWindow::ControlsToLook() {
  for (const auto& [name, range] : radios_) {
    for (int i = 0; i < range.second; ++i)
      for (HWND s : sheets_) {
        HWND b = GetDlgItem(s, range.first + i);
        if (b && SendMessageW(b, BM_GETCHECK, 0, 0) == BST_CHECKED) controls_.radios[name] = i;
      }
  }
  for (const auto& [name, ud] : spins_) {
    BOOL err = FALSE;
    int v = static_cast<int>(SendMessageW(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&err)));
    if (!err) controls_.spins[name] = v;
  }
  for (const auto& [name, e] : edits_) controls_.edits[name] = WindowText(e);
  for (const auto& [name, c] : checks_) controls_.checks[name] = SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void OptionsWindow::PaintPanels() {
  for (const auto& [id, p] : colourPanels_) panelColours_[id] = Rgb(*p->intVar);
  for (HWND s : sheets_)
    if (s) InvalidateRect(s, nullptr, TRUE);
}

void OptionsWindow::PickColour(const ColourPanel& panel, int id) {
  static COLORREF custom[16] = {};
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = hwnd_;
  cc.rgbResult = Rgb(*panel.intVar);
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  panelColours_[id] = cc.rgbResult;
  if (!ChooseColorW(&cc)) return;
  look_.PickColour(panel, static_cast<int32_t>(cc.rgbResult));
  panelColours_[id] = cc.rgbResult;
  for (HWND s : sheets_)
    if (HWND c = GetDlgItem(s, id)) InvalidateRect(c, nullptr, TRUE);
}

void OptionsWindow::PickFont(FontSlot slot) {
  PendingFont start = look_.FontDialogStart(slot, fontStyles_);
  LOGFONTW lf{};
  HDC dc = GetDC(hwnd_);
  lf.lfHeight = -MulDiv(start.size, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(hwnd_, dc);
  lf.lfWeight = (start.style & 1) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (start.style & 2) ? TRUE : FALSE;
  std::wstring face = W(start.name);
  lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  CHOOSEFONTW cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = hwnd_;
  cf.lpLogFont = &lf;
  cf.rgbColors = Rgb(start.colour);
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
  if (!ChooseFontW(&cf)) return;
  PendingFont f;
  f.name = U(lf.lfFaceName);
  f.colour = static_cast<int32_t>(cf.rgbColors);
  f.style = (lf.lfWeight >= FW_BOLD ? 1 : 0) | (lf.lfItalic ? 2 : 0) | (lf.lfUnderline ? 4 : 0) |
            (lf.lfStrikeOut ? 8 : 0);
  f.size = cf.iPointSize / 10;
  controls_.fonts[slot] = f;
}

void OptionsWindow::PickPicture(bool left) {
  const std::u16string name = left ? u"SelectLeftPictureBarText" : u"SelectRightPictureBarText";
  for (;;) {
    wchar_t file[MAX_PATH] = L"*.bmp";
    OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd_;
    ofn.lpstrFilter = L"Bitmaps (*.bmp)\0*.bmp\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = L"bmp";
    ofn.lpstrTitle = left ? L"Select Left Bar Picture" : L"Select Right Bar Picture";
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_FILEMUSTEXIST;
    if (!GetOpenFileNameW(&ofn)) return;
    if (IsBitmapFileName(U(file))) {
      SetWindowTextW(edits_[name], file);
      return;
    }
  }
}

void OptionsWindow::AfterSave(bool ok, const LookAction& action) {
  if (!ok) {
    Box(std::u16string(kLookKeyFailed), MB_ICONERROR);
    return;
  }
  if (host_.hideQuietIcon) host_.hideQuietIcon();
  if (host_.reload) host_.reload(std::u16string(action.progress));
  Box(std::u16string(action.done), MB_ICONINFORMATION);
}

// ---- the Options tab --------------------------------------------------------------------

void OptionsWindow::SaveOptions() {
  if (host_.hideQuietIcon) host_.hideQuietIcon();
  HWND s = sheets_[static_cast<size_t>(OptionsTabId::Options)];
  auto radio = [&](int first) {
    for (int i = 0; i < 3; ++i)
      if (SendMessageW(GetDlgItem(s, first + i), BM_GETCHECK, 0, 0) == BST_CHECKED) return i;
    return 0;
  };
  GeneralOptions g = general_;
  g.hotKeysLeft = radio(hotLeftFirst_);
  g.hotKeysRight = radio(hotRightFirst_);
  g.styleMenuItems = radio(menuStyleFirst_);
  BOOL err = FALSE;
  int days = static_cast<int>(SendMessageW(nbDays_, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&err)));
  g.nbDays = err ? general_.nbDays : std::clamp(days, kNbDaysMin, kNbDaysMax);
  if (!SaveGeneralOptions(*host_.registry, store_, g)) {
    Box(std::u16string(kSaveOptionsFailed), MB_ICONERROR);
    return;
  }
  general_ = g;
  SeparatorLookVariables v{shell::CustomReadGradientSeparatorStartLeft, shell::CustomReadGradientSeparatorEndLeft,
                           shell::CustomReadGradientSeparatorStart, shell::CustomReadGradientSeparatorEnd,
                           shell::CustomReadFontColorSeparator};
  if (auto sep = SaveOptionsSeparatorColours(shell::CustomStyleMenuItems, v); sep && host_.applySeparators)
    host_.applySeparators(*sep);
  if (host_.reload) host_.reload(std::u16string(kSaveOptionsProgress));
  Box(std::u16string(kSaveOptionsDone), MB_ICONINFORMATION);
}

void OptionsWindow::SwapMouse() {
  MouseButtonsSwapped = !MouseButtonsSwapped;
  SwapMouseButton(MouseButtonsSwapped ? TRUE : FALSE);
  SetWindowTextW(swapLabel_, W(MouseButtonsSwapped ? kButtonsReversed : kButtonsNormal).c_str());
}

void OptionsWindow::SaveBackup() {
  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  std::u16string folder = U(cwd) + u"\\BckReg";
  CreateDirectoryW(W(folder).c_str(), nullptr);
  SYSTEMTIME t;
  GetLocalTime(&t);
  std::wstring proposed = W(BackupFileName(baseName_, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond));
  wchar_t file[MAX_PATH];
  lstrcpynW(file, proposed.c_str(), MAX_PATH);
  std::wstring initial = W(folder);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = hwnd_;
  ofn.lpstrFilter = L"Registry files (*.reg)\0*.REG\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = initial.c_str();
  ofn.lpstrDefExt = L"reg";
  ofn.lpstrTitle = L"Save Backup Resistry";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (!GetSaveFileNameW(&ofn)) {
    Box(u"Exiting Backup.", MB_ICONINFORMATION);
    return;
  }
  WinRegistryTree tree;
  WinFileWriter writer;
  host_.registry->OpenKey(store_.KeyPath(u""));
  // Success only when the file was written.
  if (ExportKey(tree, writer, RegRoot::CurrentUser, BackupKeyPath(baseName_), U(file)))
    Box(u"Save : \r" + U(file) + u"\rSuccessfully.", MB_ICONINFORMATION);
  else
    Box(u"The backup could not be written to\r" + U(file) + u"\rNothing was saved.", MB_ICONERROR);
}

void OptionsWindow::RestoreBackup() {
  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  std::u16string folder = U(cwd) + u"\\BckReg";
  CreateDirectoryW(W(folder).c_str(), nullptr);
  wchar_t file[MAX_PATH] = L"";
  std::wstring initial = W(folder);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = hwnd_;
  ofn.lpstrFilter = L"Registry files (*.reg)\0*.REG\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrInitialDir = initial.c_str();
  ofn.lpstrTitle = L"Restore Backup Registry";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if (!GetOpenFileNameW(&ofn)) {
    if (CommDlgExtendedError() == 0) Box(std::u16string(kRestoreCancelled), MB_ICONINFORMATION);
    return;
  }
  if (!file[0]) {
    Box(std::u16string(kRestoreNoFile), 0);
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
    return;
  }
  std::string bytes;
  shell::win::WinFilePort files;
  bool read = false;
  try {
    read = files.ReadAll(U(file), bytes);
  } catch (const std::exception&) {
  }
  RestorePlan plan = read ? PlanRestore(bytes, baseName_) : RestorePlan{};
  if (!read) plan.message = u"The file cannot be read. Nothing was restored.";
  if (!plan.ok) {
    // The whole file is refused; the window stays open.
    Box(plan.message, MB_ICONERROR);
    return;
  }
  // The registry editor imports exactly what was checked, from a copy of our own.
  wchar_t temp[MAX_PATH], tempFile[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  GetTempFileNameW(temp, L"vrr", 0, tempFile);
  std::wstring copy = std::wstring(tempFile) + L".reg";
  MoveFileW(tempFile, copy.c_str());
  WinFileWriter writer;
  std::optional<DWORD> rc;
  EnableWindow(hwnd_, FALSE);
  if (writer.WriteWholeFile(U(copy), plan.bytes)) rc = WinRegistryEditor(hwnd_).ImportFileAndWait(U(copy), 120000);
  EnableWindow(hwnd_, TRUE);
  DeleteFileW(copy.c_str());
  if (rc && *rc == 0)
    Box(u"Restore : \r" + U(file) + u"\rSuccessfully.", MB_ICONINFORMATION);
  else
    Box(u"The registry editor did not import\r" + U(file) + u"\rNothing was restored.", MB_ICONERROR);
  PostMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void OptionsWindow::NetworkChanged() {
  if (!adapters_ || !nc_ || !snapshotTaken_) return;
  nc_->RefreshData();
  adapters_->DisplayData();
  adapters_->Tick();
}

void OptionsWindow::CopyExternalIp() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
  CopyText(ExternalIpText);
  Box(std::u16string(kCopyIpDone), MB_ICONINFORMATION);
}

void OptionsWindow::CopyText(const std::u16string& text) {
  if (!OpenClipboard(hwnd_)) return;
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  if (mem) {
    if (void* p = GlobalLock(mem)) {
      memcpy(p, text.c_str(), (text.size() + 1) * sizeof(char16_t));
      GlobalUnlock(mem);
      if (!SetClipboardData(CF_UNICODETEXT, mem)) GlobalFree(mem);
    } else {
      GlobalFree(mem);
    }
  }
  CloseClipboard();
}

// ---- Update tab view -----------------------------------------------------------------------

void OptionsWindow::SetLabel(UpdateLabel label, const std::u16string& text) {
  auto it = updateLabels_.find(label);
  if (it != updateLabels_.end()) SetWindowTextW(it->second, W(text).c_str());
}

void OptionsWindow::SetYourVersionColour(uint32_t colour) {
  yourVersionColour_ = colour;
  InvalidateRect(yourVersionCaption_, nullptr, TRUE);
  InvalidateRect(updateLabels_[UpdateLabel::YourVersion], nullptr, TRUE);
}

void OptionsWindow::SetProgress(int64_t max, int64_t position) {
  SendMessageW(progress_, PBM_SETRANGE32, 0, static_cast<LPARAM>(std::min<int64_t>(max, INT32_MAX)));
  SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(std::min<int64_t>(position, INT32_MAX)), 0);
}

// ---- autostart window --------------------------------------------------------------------

ReplaceAnswer OptionsWindow::AskReplaceOldTask() {
  ui::TaskDialogSpec winSpec;
  winSpec.caption = u"Scheduler";
  winSpec.instruction = u"Information";
  winSpec.content = std::u16string(kReplaceOldTaskText);
  winSpec.kind = ui::MessageKind::Warning;
  winSpec.buttons = {{IDYES, u"Create"}, {IDNO, u"Keep"}};
  int pressed = ui::ShowTaskDialog(hwnd_, winSpec).button;
  return pressed == IDYES ? ReplaceAnswer::Create : pressed == IDNO ? ReplaceAnswer::Keep : ReplaceAnswer::Other;
}

void OptionsWindow::ShowInformation(std::u16string_view text, bool warning) {
  ui::TaskDialogSpec winSpec;
  winSpec.caption = u"Scheduler";
  winSpec.instruction = u"Information";
  winSpec.content = std::u16string(text);
  winSpec.kind = warning ? ui::MessageKind::Warning : ui::MessageKind::Information;
  winSpec.commonButtons = TDCBF_OK_BUTTON;
  ui::ShowTaskDialog(hwnd_, winSpec);
}

void OptionsWindow::SetStartChecked(bool checked) {
  bool now = SendMessageW(startBox_, BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (now == checked) return;
  SendMessageW(startBox_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  autostart_->OnStartClick(checked);
}

void OptionsWindow::SetQuietChecked(bool checked) {
  SendMessageW(quietBox_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// ---- messages ------------------------------------------------------------------------------

bool OptionsSheet::OnCommand(int id, int code, HWND) {
  owner_.SheetCommand(id, code);
  return true;
}

bool OptionsSheet::OnNotify(const NMHDR& header, LRESULT& result) { return owner_.SheetNotify(header, result); }

HBRUSH OptionsSheet::OnCtlColor(UINT msg, HDC dc, HWND control) {
  // Edit boxes keep the system's colours; texts, boxes and buttons stand on the sheet's.
  if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX) return nullptr;
  return owner_.SheetCtlColor(*this, dc, control);
}

HBRUSH OptionsWindow::SheetCtlColor(const OptionsSheet& sheet, HDC dc, HWND control) {
  int id = GetDlgCtrlID(control);
  auto pc = panelColours_.find(id);
  if (pc != panelColours_.end() && colourPanels_.count(id)) {
    COLORREF c = pc->second;
    SetBkColor(dc, c);
    int lum = (GetRValue(c) * 3 + GetGValue(c) * 6 + GetBValue(c)) / 10;
    SetTextColor(dc, lum < 128 ? RGB(255, 255, 255) : RGB(0, 0, 0));
    return ui::SolidBrush(c);
  }
  auto fp = fontPanels_.find(id);
  if (fp != fontPanels_.end()) {
    auto f = controls_.fonts.find(fp->second);
    SetTextColor(dc, f != controls_.fonts.end() ? Rgb(f->second.colour) : 0);
  }
  if (control == yourVersionCaption_ || control == updateLabels_[UpdateLabel::YourVersion])
    SetTextColor(dc, yourVersionColour_);
  // The read-only memo in red.
  if (edits_.count(u"Memo1") && control == edits_[u"Memo1"]) {
    SetTextColor(dc, RGB(255, 0, 0));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_WINDOW);
  }
  SetBkMode(dc, TRANSPARENT);
  SetBkColor(dc, sheet.Colour());
  return ui::SolidBrush(sheet.Colour());
}

void OptionsWindow::SheetCommand(int id, int code) {
  auto cp = colourPanels_.find(id);
  if (cp != colourPanels_.end()) {
    if (code == STN_DBLCLK) PickColour(*cp->second, id);
    return;
  }
  auto fp = fontPanels_.find(id);
  if (fp != fontPanels_.end()) {
    if (code == STN_DBLCLK) PickFont(fp->second);
    return;
  }
  auto it = commands_.find(id);
  if (it != commands_.end()) it->second(code);
}

bool OptionsWindow::SheetNotify(const NMHDR& n, LRESULT& result) {
  if (adapters_) {
    intptr_t r = 0;
    if (adapters_->HandleNotify(&n, r)) {
      result = r;
      return true;
    }
  }
  if (n.code == EN_LINK) {
    const auto& link = reinterpret_cast<const ENLINK&>(n);
    if (link.msg != WM_LBUTTONUP) return false;
    std::wstring url(static_cast<size_t>(link.chrg.cpMax - link.chrg.cpMin) + 1, L'\0');
    TEXTRANGEW tr{link.chrg, url.data()};
    SendMessageW(n.hwndFrom, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr));
    url.resize(wcslen(url.c_str()));
    ui::OpenLink(hwnd_, U(url));  // web and mail links only
    result = 1;
    return true;
  }
  return false;
}

bool OptionsWindow::OnNotify(const NMHDR& n, LRESULT& result) {
  if (n.hwndFrom == tab_ && n.code == TCN_SELCHANGE) {
    SelectTab(static_cast<int>(SendMessageW(tab_, TCM_GETCURSEL, 0, 0)));
    return true;
  }
  return SheetNotify(n, result);
}

void OptionsWindow::OnTimer(UINT_PTR id) {
  if (id == kTrafficTimer && adapters_) adapters_->Tick();
  if (id == kNetworkPollTimer && nc_ && adapters_) {
    WinNetworkConfiguration fresh;
    fresh.RefreshData();
    if (!SameAdapterList(*nc_, fresh)) NetworkChanged();
  }
}

void OptionsWindow::OnSize(int width, int height) {
  if (!tab_) return;
  MoveWindow(tab_, S(4), S(5), width - S(4), height - S(5), TRUE);
  LayoutSheets();
}

// ---- one window at a time -----------------------------------------------------------------

OptionsWindows::OptionsWindows(HINSTANCE instance, OptionsWindowHost host) : instance_(instance), host_(std::move(host)) {
}

OptionsWindows::~OptionsWindows() { window_.reset(); }

bool OptionsWindows::IsOpen() const { return AboutDiagOpen == 1; }

HWND OptionsWindows::Handle() const { return window_ && !window_->Closed() ? window_->Handle() : nullptr; }

void OptionsWindows::Open() {
  if (AboutDiagOpen == 1) return;  // a second Options command does nothing
  // The closed one, if any; one whose update check still waits is kept until the check ended.
  std::erase_if(retired_, [](const std::unique_ptr<OptionsWindow>& w) { return !w->Busy(); });
  if (window_ && window_->Busy()) retired_.push_back(std::move(window_));
  window_.reset();
  window_ = std::make_unique<OptionsWindow>(instance_, host_);
  if (!window_->Open()) {
    window_.reset();
    AboutDiagOpen = 0;
  }
}

}  // namespace vr::options::win
