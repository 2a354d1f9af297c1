#include "options/win/options_window_win.hpp"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <map>
#include <random>

#include "options/form_placement.hpp"
#include "options/look_editors.hpp"
#include "options/win/general_options_page_win.hpp"
#include "options/win/hosted_page_win.hpp"
#include "options/win/look_page_win.hpp"
#include "options/win/text_pages_win.hpp"
#include "options/win/update_page_win.hpp"
#include "options/win/vantorel_page_win.hpp"
#include "platform/win/ui/controls.hpp"
#include "platform/win/ui/fonts.hpp"
#include "platform/win/ui/message_box.hpp"
#include "platform/win/ui/window.hpp"
#include "platform/win/ui/window_waits.hpp"
#include "platform/win/wstr.hpp"
#include "shell/program_start.hpp"
#include "shell/settings_store.hpp"

namespace vr::options::win {

using vr::win::W;

namespace {

struct ChildSheet {
  ChildSheetFactory factory;
  ChildSheetClosing closing;
  ChildSheetShowing showing;
};

std::map<OptionsTabId, ChildSheet>& ChildSheets() {
  static std::map<OptionsTabId, ChildSheet> sheets;
  return sheets;
}

COLORREF Rgb(int32_t c) {
  if (c < 0) return GetSysColor(c & 0xFF);
  return static_cast<COLORREF>(c & 0x00FFFFFF);
}

std::u16string FolderOf(const std::u16string& path) {
  size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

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

}  // namespace

void SetChildSheetFactory(OptionsTabId tab, ChildSheetFactory factory, ChildSheetClosing closing,
                          ChildSheetShowing showing) {
  ChildSheets()[tab] = {std::move(factory), std::move(closing), std::move(showing)};
}

// ---- the window ------------------------------------------------------------------------

class OptionsWindow : public ui::Window, public ILookActions {
 public:
  OptionsWindow(HINSTANCE instance, OptionsWindowHost& host);
  ~OptionsWindow() override;
  bool Open();
  bool Closed() const { return closed_; }
  // A wait of this window is running (a download, a tool run): it pumps messages meanwhile,
  // and the window's objects stay until it ended.
  bool Busy() const { return hwnd_ && ui::RunningWaits(hwnd_) > 0; }

  // What the Apps page shows: SwitchAboutBox(ShowingCustom) when shown; setting it fills the
  // page again.
  bool ShowingCustom() const { return showingCustom_; }
  void SetShowingCustom(bool custom);

 protected:
  void OnInit() override { FormCreate(); }
  bool OnNotify(const NMHDR& header, LRESULT& result) override;
  void OnSize(int width, int height) override;
  bool OnClose() override {
    FormClose();
    return true;  // hidden; the next Options command makes a new window
  }

 private:
  void FormCreate();
  void FormShow();
  void FormClose();
  void SelectTab(int index);
  void LayoutPages();
  template <class Page>
  Page* Add(OptionsTabId tab, std::unique_ptr<Page> page);
  std::vector<LookPage*> LookPages() const;

  // ILookActions: Save and Reset of the look pages.
  void SaveLook(bool bar) override;
  void ResetLook(bool bar) override;
  void AfterSave(bool ok, const LookAction& action);

  HINSTANCE instance_;
  OptionsWindowHost& host_;
  shell::SettingsStore store_;
  OptionsContext context_;
  LookEditors look_;
  LookControls controls_;
  FontStyleVariables fontStyles_;
  TkvFormStorage formStorage_;
  bool showingCustom_ = false;

  HWND tab_ = nullptr;
  HIMAGELIST images_ = nullptr;
  bool closed_ = false;
  std::array<std::unique_ptr<OptionsPage>, kOptionsTabCount> pages_;
  VantorelPage* vantorel_ = nullptr;
  AppsPage* apps_ = nullptr;
  GeneralOptionsPage* general_ = nullptr;
  UpdatePage* update_ = nullptr;
};

OptionsWindow::OptionsWindow(HINSTANCE instance, OptionsWindowHost& host)
    : instance_(instance),
      host_(host),
      store_(*host.registry, *host.protection, vr::ExeBaseNameOf(host.exePath)),
      context_{host, store_, FolderOf(host.exePath), vr::ExeBaseNameOf(host.exePath)},
      look_(*host.registry, store_),
      formStorage_(*host.registry, kFormStorageBasePath) {}

OptionsWindow::~OptionsWindow() {
  if (vantorel_) vantorel_->Stop();
  for (auto& p : pages_) p.reset();
  Destroy();
  if (images_) ImageList_Destroy(images_);
}

bool OptionsWindow::Open() {
  static bool loaded = false;
  if (!loaded) {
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

template <class Page>
Page* OptionsWindow::Add(OptionsTabId tab, std::unique_ptr<Page> page) {
  Page* p = page.get();
  const size_t i = static_cast<size_t>(tab);
  pages_[i] = std::move(page);
  if (!p->Handle()) p->Open(hwnd_, static_cast<int>(tab));
  return p;
}

void OptionsWindow::FormCreate() {
  // The page control: tabs drawn as buttons, several rows, 139 by 30 each, bold captions.
  RECT client;
  GetClientRect(hwnd_, &client);
  tab_ = CreateWindowExW(0, WC_TABCONTROLW, L"",
                         WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_BUTTONS | TCS_MULTILINE | TCS_FIXEDWIDTH |
                             TCS_RAGGEDRIGHT | TCS_FLATBUTTONS,
                         Scale(4), Scale(5), client.right - Scale(4), client.bottom - Scale(5), hwnd_, nullptr,
                         instance_, nullptr);
  SetControlFont(tab_, ui::PointFont(L"Tahoma", 8, true));
  const int icon = Scale(16);
  images_ = ImageList_Create(icon, icon, ILC_COLOR32 | ILC_MASK, kOptionsTabCount, 0);
  const auto& tabs = OptionsTabs();
  for (const auto& t : tabs) {
    HICON h = MakeTabIcon(t.colour ? Rgb(static_cast<int32_t>(*t.colour)) : GetSysColor(COLOR_BTNFACE), icon);
    ImageList_AddIcon(images_, h);
    DestroyIcon(h);
  }
  SendMessageW(tab_, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_));
  SendMessageW(tab_, TCM_SETITEMSIZE, 0, MAKELPARAM(Scale(139), Scale(30)));
  for (int i = 0; i < kOptionsTabCount; ++i) {
    std::wstring text = W(tabs[static_cast<size_t>(i)].caption);
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = text.data();
    item.iImage = tabs[static_cast<size_t>(i)].icon;
    SendMessageW(tab_, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  auto colour = [&tabs](OptionsTabId id) { return tabs[static_cast<size_t>(id)].colour; };

  AboutDiagOpen = 1;
  // Autostart: a missing task file resets the recorded state before anything reads it.
  auto general = std::make_unique<GeneralOptionsPage>(context_, colour(OptionsTabId::Options));
  general->PrepareAutostart();
  // The look values into the look variables and the controls' state.
  look_.Load(controls_);
  std::mt19937 rng(static_cast<unsigned>(GetTickCount()) ^ static_cast<unsigned>(std::time(nullptr)));
  ProverbIndex = ChooseProverbIndex(rng);

  vantorel_ = Add(OptionsTabId::Vantorel, std::make_unique<VantorelPage>(context_, colour(OptionsTabId::Vantorel)));
  Add(OptionsTabId::WhatsNew, std::make_unique<WhatsNewPage>(context_, colour(OptionsTabId::WhatsNew)));
  Add(OptionsTabId::Licences, std::make_unique<LicencePage>(colour(OptionsTabId::Licences)));
  update_ = Add(OptionsTabId::Update, std::make_unique<UpdatePage>(context_, colour(OptionsTabId::Update)));
  apps_ = Add(OptionsTabId::Apps, std::make_unique<AppsPage>(context_, colour(OptionsTabId::Apps)));
  general_ = Add(OptionsTabId::Options, std::move(general));
  for (auto [id, tab] : {std::pair{OptionsTabId::CustomItems, LookTab::CustomItems},
                         std::pair{OptionsTabId::CustomSeparator, LookTab::CustomSeparator},
                         std::pair{OptionsTabId::CustomBar, LookTab::CustomBar}})
    Add(id, std::make_unique<LookPage>(tab, look_, controls_, fontStyles_, *this, colour(id)));
  for (OptionsTabId id : {OptionsTabId::Scheduler, OptionsTabId::SelfSigned, OptionsTabId::LetsEncrypt})
    Add(id, std::make_unique<HostedPage>(colour(id)));
  LayoutPages();
  // The sheets of the other subsystems, in their pages as placed.
  for (const auto& [id, sheet] : ChildSheets()) {
    if (auto* host = dynamic_cast<HostedPage*>(pages_[static_cast<size_t>(id)].get()))
      host->Host(sheet.factory);
  }
  general_->ShowStored();
  SelectTab(0);
}

void OptionsWindow::LayoutPages() {
  RECT rc;
  GetClientRect(tab_, &rc);
  SendMessageW(tab_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
  MapWindowPoints(tab_, hwnd_, reinterpret_cast<POINT*>(&rc), 2);
  for (const auto& p : pages_)
    if (p && p->Handle()) MoveWindow(p->Handle(), rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
}

void OptionsWindow::SelectTab(int index) {
  SendMessageW(tab_, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  for (int i = 0; i < kOptionsTabCount; ++i)
    if (const auto& p = pages_[static_cast<size_t>(i)]; p && p->Handle())
      ShowWindow(p->Handle(), i == index ? SW_SHOW : SW_HIDE);
  if (const auto& p = pages_[static_cast<size_t>(index)]; p && p->Handle())
    SetWindowPos(p->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void OptionsWindow::SetShowingCustom(bool custom) {
  showingCustom_ = custom;
  if (apps_) apps_->SwitchAboutBox(custom);
}

void OptionsWindow::FormShow() {
  // The certificates' work folder.
  CertWorkFolder = context_.progDir + u"bin\\certificats";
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

  apps_->SwitchAboutBox(showingCustom_);
  // The sheets' own showing ("Self Signed": its kept fields and the address list); a failure
  // there ends the showing, the window staying as far as it got.
  for (const auto& [tab, sheet] : ChildSheets()) {
    auto* host = dynamic_cast<HostedPage*>(pages_[static_cast<size_t>(tab)].get());
    if (!sheet.showing || !host || !host->Sheet()) continue;
    if (!sheet.showing()) {
      ShowWindow(hwnd_, SW_SHOW);
      return;
    }
  }
  vantorel_->ShowProverb();
  // A normal (not stay-on-top) window once shown, on its first tab.
  SelectTab(0);
  ShowWindow(hwnd_, SW_SHOW);
  SetWindowPos(hwnd_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(hwnd_);
}

void OptionsWindow::FormClose() {
  if (closed_) return;
  closed_ = true;
  ui::MarkWindowClosed(hwnd_);  // what still waits in the window stops when its wait ends
  if (vantorel_) vantorel_->Stop();
  if (update_) update_->StopCheck();
  RECT wr;
  GetWindowRect(hwnd_, &wr);
  WindowBounds b{wr.left, wr.top, wr.right - wr.left, wr.bottom - wr.top};
  formStorage_.WriteFormPlacement(u"Vantorel", u"TAboutDiag", {b.left, b.top, b.width, b.height});
  WriteSelfCertWindowBounds(*host_.registry, store_, b);
  for (const auto& [tab, sheet] : ChildSheets()) {
    auto* host = dynamic_cast<HostedPage*>(pages_[static_cast<size_t>(tab)].get());
    if (!sheet.closing || !host || !host->Sheet()) continue;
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

// ---- Save and Reset of the look pages --------------------------------------------------

std::vector<LookPage*> OptionsWindow::LookPages() const {
  std::vector<LookPage*> out;
  for (const auto& p : pages_)
    if (auto* look = dynamic_cast<LookPage*>(p.get())) out.push_back(look);
  return out;
}

void OptionsWindow::SaveLook(bool bar) {
  // A typed spin edit value that this save would write and that its spin edit does not take
  // stops it, with the focus on the field.
  for (LookPage* page : LookPages()) {
    if (int refused = page->ReadControls(LookEditors::SaveWrites(bar, page->Tab()))) {
      SelectTab(GetDlgCtrlID(page->Handle()));
      page->RefuseSpinEdit(refused);
      return;
    }
  }
  // Save Custom (not the bar's save, nor the resets) first takes the quiet start's tray icon away.
  if (!bar && host_.hideQuietIcon) host_.hideQuietIcon();
  AfterSave(bar ? look_.SaveCustomBar(controls_) : look_.SaveCustom(controls_), bar ? kSaveCustomBar : kSaveCustom);
}

void OptionsWindow::ResetLook(bool bar) {
  // Every control whose value the reset wrote shows the new value, on whichever tab it is, so
  // that a later Save keeps it; the other controls keep what the user changed there.
  const bool ok = bar ? look_.ResetCustomBar(controls_) : look_.ResetCustom(controls_);
  if (ok) {
    for (LookPage* page : LookPages())
      page->ShowValues([bar](std::u16string_view name) { return LookEditors::ResetRewrites(bar, name); });
    if (LookEditors::ResetRewrites(bar, u"StyleMenuItems")) general_->ShowMenuStyleAndHotKeys();
  }
  AfterSave(ok, bar ? kResetCustomBar : kResetCustom);
}

void OptionsWindow::AfterSave(bool ok, const LookAction& action) {
  if (!ok) {
    ui::ShowMessage(hwnd_, kLookKeyFailed, ui::MessageKind::Error);
    return;
  }
  if (host_.reload) host_.reload(std::u16string(action.progress));
  ui::ShowMessage(hwnd_, action.done, ui::MessageKind::Information);
}

// ---- messages ------------------------------------------------------------------------------

bool OptionsWindow::OnNotify(const NMHDR& n, LRESULT&) {
  if (n.hwndFrom == tab_ && n.code == TCN_SELCHANGE) {
    SelectTab(static_cast<int>(SendMessageW(tab_, TCM_GETCURSEL, 0, 0)));
    return true;
  }
  return false;
}

void OptionsWindow::OnSize(int width, int height) {
  if (!tab_) return;
  MoveWindow(tab_, Scale(4), Scale(5), width - Scale(4), height - Scale(5), TRUE);
  LayoutPages();
}

// ---- one window at a time -----------------------------------------------------------------

OptionsWindows::OptionsWindows(HINSTANCE instance, OptionsWindowHost host) : instance_(instance), host_(std::move(host)) {
}

OptionsWindows::~OptionsWindows() { window_.reset(); }

bool OptionsWindows::IsOpen() const { return AboutDiagOpen == 1; }

HWND OptionsWindows::Handle() const { return window_ && !window_->Closed() ? window_->Handle() : nullptr; }

void OptionsWindows::Open() {
  if (AboutDiagOpen == 1) return;  // a second Options command does nothing
  // The closed one, if any; one with a wait still running is kept until its last wait ended.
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
