#include "options/win/vantorel_page_win.hpp"

#include <algorithm>

#include "options/options_form.hpp"
#include "options/win/vantorel_page_ids.h"
#include "platform/win/clipboard_win.hpp"
#include "platform/win/ui/hints.hpp"
#include "platform/win/wstr.hpp"
#include "shell/external_ip.hpp"
#include "shell/win/shell_win.hpp"

namespace vr::options::win {

namespace {

constexpr UINT_PTR kTrafficTimer = 1;      // the adapter list's traffic cells, every second
constexpr UINT_PTR kNetworkPollTimer = 2;  // compares snapshots where no change event comes
constexpr UINT kTrafficMs = 1000;
constexpr UINT kNetworkPollMs = 5000;
constexpr std::u16string_view kCopyHint = u"Double-click to copy IP to clipboard";

}  // namespace

VantorelPage::VantorelPage(OptionsContext& context, std::optional<uint32_t> colour)
    : OptionsPage(IDD_VANTOREL_PAGE, colour), context_(context) {}

VantorelPage::~VantorelPage() { Stop(); }

bool VantorelPage::OnInit() {
  // The snapshot when the probe said online; the external address only when the system
  // also reports a connection.
  nc_ = std::make_unique<WinNetworkConfiguration>();
  NetworkProbeState probe{InternetOnlineIPv4, InternetOnlineIPv6};
  auto text = DecideExternalIpText(
      probe,
      [&] {
        nc_->RefreshData();
        snapshotTaken_ = true;
        return shell::win::IsInternetConnected();
      },
      [&] {
        shell::win::WinInetHttpClient http(5000, u"Vantorel");
        return shell::GetExternalIp(http, context_.store.ExternalIpHost(), context_.store.ExternalIpPort());
      });
  if (text) ExternalIpText = *text;
  SetItemText(IDC_VR_EXTERNAL_IP, ExternalIpText);
  ui::SetHint(Item(IDC_VR_EXTERNAL_IP), kCopyHint);

  // The adapter list where its frame stands.
  RECT frame;
  GetWindowRect(Item(IDC_VR_ADAPTERS), &frame);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&frame), 2);
  intfDialog_ = std::make_unique<WinIntfDialog>(
      [this]() -> std::unique_ptr<INetworkConfiguration> {
        // The row the user chose is found by its interface index in the new snapshot.
        return std::make_unique<RowAlignedConfiguration>(std::make_unique<WinNetworkConfiguration>(),
                                                         InterfaceIndexes(*nc_));
      },
      std::make_unique<WinIntfClipboard>());
  adapters_ = std::make_unique<WinAdapterList>(hwnd_, frame.left, frame.top, frame.right - frame.left,
                                               frame.bottom - frame.top, *nc_, *intfDialog_);
  adapters_->DisplayData();
  ui::SetHint(static_cast<HWND>(adapters_->Handle()), u"Double-click the interface to view all information.");
  adapters_->Tick();
  SetTimer(hwnd_, kTrafficTimer, kTrafficMs, nullptr);
  notifier_ = std::make_unique<WinNetworkChangeNotifier>([this] { NetworkChanged(); });
  // Where the system never calls back (Wine), snapshots are compared every few seconds. Offline
  // by the probe the list stays built from the empty snapshot.
  if (snapshotTaken_) SetTimer(hwnd_, kNetworkPollTimer, kNetworkPollMs, nullptr);

  SetItemText(IDC_VR_VERSION, MakeInternalVersionText(context_.host.fileVersion));
  SetItemText(IDC_VR_WINDOWS, context_.host.windowsVersionText);
  SetItemFont(IDC_VR_PROVERB, 9, true);
  return false;
}

void VantorelPage::ShowProverb() {
  SetItemText(IDC_VR_PROVERB, Proverbs()[static_cast<size_t>(ProverbIndex)] + u" ");
}

void VantorelPage::Stop() {
  if (hwnd_) {
    KillTimer(hwnd_, kTrafficTimer);
    KillTimer(hwnd_, kNetworkPollTimer);
  }
  notifier_.reset();
  if (intfDialog_) intfDialog_->Close();
}

bool VantorelPage::OnCommand(int id, int code, HWND) {
  if (id == IDC_VR_EXTERNAL_IP && code == STN_DBLCLK) {
    CopyExternalIp();
    return true;
  }
  return false;
}

bool VantorelPage::OnNotify(const NMHDR& n, LRESULT& result) {
  if (adapters_) {
    intptr_t r = 0;
    if (adapters_->HandleNotify(&n, r)) {
      result = r;
      return true;
    }
  }
  return OptionsPage::OnNotify(n, result);
}

void VantorelPage::OnTimer(UINT_PTR id) {
  if (id == kTrafficTimer && adapters_) adapters_->Tick();
  if (id == kNetworkPollTimer && nc_ && adapters_) {
    WinNetworkConfiguration fresh;
    fresh.RefreshData();
    if (!SameAdapterList(*nc_, fresh)) NetworkChanged();
  }
}

void VantorelPage::OnSize(int width, int) {
  if (!adapters_) return;
  HWND list = static_cast<HWND>(adapters_->Handle());
  RECT r;
  GetWindowRect(list, &r);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&r), 2);
  MoveWindow(list, r.left, r.top, std::max<LONG>(width - 2 * r.left, 0), r.bottom - r.top, TRUE);
}

void VantorelPage::NetworkChanged() {
  if (!adapters_ || !nc_ || !snapshotTaken_) return;
  nc_->RefreshData();
  adapters_->DisplayData();
  adapters_->Tick();
}

void VantorelPage::CopyExternalIp() {
  // The success text only after a copy that happened; a failure tells its step.
  if (auto failed = vr::win::PutClipboardText(Window(), ExternalIpText)) {
    Box(CopyFailedText(kCopyIpFailed, *failed), ui::MessageKind::Error);
    return;
  }
  Box(kCopyIpDone, ui::MessageKind::Information);
}

}  // namespace vr::options::win
