/*
 * Exercises the Windows parts of the options window inside the test process: digest, network
 * adapters, clipboard, dialogs and the adapter list. Real windows are created and driven by
 * messages, and their controls are read back with list-view and window calls. Tests that need
 * known adapter data pass a fake network through a factory, and QuietClipboard records messages
 * that would otherwise open a box. Notifications posted to the GUI thread arrive only while the
 * test pumps messages, so those tests pump with a time limit. HostProc reaches the list under test
 * through g_list, which has to be set after the list exists and cleared before it goes.
 */
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <thread>

#include "fakes/fake_network.hpp"
#include "options/win/options_win.hpp"
#include "platform/win/ui/dpi.hpp"
#include "win/support/clipboard.hpp"
#include "win/support/screenshots.hpp"
#include "win/support/waiting.hpp"

using namespace vr::options;
using namespace vr::options::win;

TEST(WinOptionsDigest, BCryptSha256KnownValues) {
  WinDigest d;
  EXPECT_EQ(d.Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(d.Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // SHA-256 works on 64-byte blocks, and 1000000 / 64 is exactly 15625, so this input fills its
  // last block and the padding needs a further one.
  std::string million(1000000, 'a');
  EXPECT_EQ(d.Sha256Hex(million), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // The expected digest is in upper case while Sha256Hex gives lower case, so the match has to
  // ignore case.
  EXPECT_TRUE(DigestMatches(d, "abc", u"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
}

TEST(WinOptionsNetwork, AdaptersFromGetAdaptersAddresses) {
  WinNetworkConfiguration nc;
  nc.RefreshData();
  // Adapter 0 is used further down, so an empty list has to end the test here.
  ASSERT_GT(nc.AdapterCount(), 0);
  bool loopback = false;
  for (int i = 0; i < nc.AdapterCount(); ++i) {
    TAdapter a = nc.Adapter(i);
    EXPECT_FALSE(a.Name.empty());
    EXPECT_NE(a.IntfIdx, 0u);
    if (AdapterTypeText(a.Typ) == u"Loopback") {
      loopback = true;
      bool has127 = false;
      // Each IPv4 entry is one string, the address and its mask joined by "=".
      for (const auto& l : a.IPv4Address)
        if (l == u"127.0.0.1=255.0.0.0") has127 = true;
      EXPECT_TRUE(has127);
    }
    // The counters differ from machine to machine, so the test asks only that they can be read for
    // every adapter's index.
    uint64_t in = 0, out = 0;
    EXPECT_TRUE(nc.TrafficCounters(a.IntfIdx, in, out)) << i;
    EXPECT_EQ(BuildInterfaceRows(a).size(), 21u);
  }
  EXPECT_TRUE(loopback);
  auto rows = BuildAdapterRows(nc);
  ASSERT_EQ(static_cast<int>(rows.size()), nc.AdapterCount());
  UpdateTrafficCells(nc, rows);
  // The model gets a factory instead of nc, so the name in its first row comes from a separate
  // network object and must agree with the one read above.
  TIntfDialogModel dlg([] { return std::make_unique<WinNetworkConfiguration>(); });
  ASSERT_TRUE(dlg.Show(0));
  EXPECT_EQ(dlg.Rows()[0].value, nc.Adapter(0).Name);
}

// Wine's NotifyIpInterfaceChange accepts the registration and never calls back, so the
// system's side cannot be driven here: the test calls PostChange from another thread, which is
// what the system's callback does, and checks that the change arrives on the GUI thread.
TEST(WinOptionsNetwork, ChangeNotifierHandsChangesToTheGuiThread) {
  DWORD gui = GetCurrentThreadId();
  int changes = 0;
  DWORD seenOn = 0;
  WinNetworkChangeNotifier n([&] {
    ++changes;
    seenOn = GetCurrentThreadId();
  });
  EXPECT_TRUE(n.Registered());
  // Joining first means the post is complete before the zero check. The callback runs on this
  // thread, so changes and seenOn need no lock.
  std::thread([&] { n.PostChange(); }).join();
  EXPECT_EQ(changes, 0);  // nothing runs before the GUI thread processes its messages
  // Five seconds bound the wait: a lost notification fails the count below instead of hanging the
  // run.
  ULONGLONG end = GetTickCount64() + 5000;
  MSG msg;
  while (changes == 0 && GetTickCount64() < end) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(10);
  }
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(seenOn, gui);
}

namespace {
// Replaces just the two message methods. The copying itself stays that of WinIntfClipboard, so the
// real clipboard is written.
class QuietClipboard : public WinIntfClipboard {
 public:
  std::u16string shown;
  // The prefix tells the two methods apart: a text recorded without it came through
  // ShowInformation.
  void ShowPlain(const std::u16string& t) override { shown = u"plain:" + t; }
  void ShowInformation(const std::u16string& t) override { shown = t; }
};
}  // namespace

TEST(WinOptionsNetwork, DialogCopyReachesTheClipboard) {
  TAdapter a;
  // The accented letter shows that the text reaches the clipboard as Unicode and is not altered on
  // the way.
  a.Name = u"Probe adapter \u00e9";
  a.MaxSpeed = 1000000000;
  auto rows = BuildInterfaceRows(a);
  QuietClipboard c;
  CopyInterfaceRows(c, rows);
  EXPECT_EQ(c.shown, u"All values are copied to the clipboard.");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(h, nullptr);
  auto* p = static_cast<const char16_t*>(GlobalLock(h));
  // The handle belongs to the clipboard, so the text is copied out while it is locked and open,
  // and the handle is not freed.
  std::u16string got(p);
  GlobalUnlock(h);
  CloseClipboard();
  EXPECT_EQ(got, InterfaceClipboardText(rows));
}

// The adapter dialog's copy while another program holds the clipboard: the program's box
// tells the step that failed, and the clipboard keeps what it held.
TEST(WinOptionsNetwork, InterfaceDialogCopyFailureIsToldInItsBox) {
  TAdapter a;
  a.Name = u"Probe adapter";
  auto rows = BuildInterfaceRows(a);
  // This has to come before the holder, which keeps the clipboard open and would block the write.
  ASSERT_TRUE(vr::testsupport::SetClipboardTo(L"held before"));
  vr::testsupport::ClipboardHolder holder;
  ASSERT_TRUE(holder.Held());
  WinIntfClipboard clip;
  // The failure box blocks the thread that shows it, so the copy gets its own thread and this one
  // stays free to find and answer the box.
  std::thread copy([&] { CopyInterfaceRows(clip, rows); });
  HWND box = nullptr;
  vr::testsupport::WaitUntil([&] {
    HWND h = nullptr;
    // Passing the last window found as the start of the next search walks all top-level dialogs.
    // The process id then rules out those of other programs.
    while ((h = FindWindowExW(nullptr, h, L"#32770", nullptr)) != nullptr) {
      DWORD pid = 0;
      GetWindowThreadProcessId(h, &pid);
      if (pid == GetCurrentProcessId() && IsWindowVisible(h)) {
        box = h;
        return true;
      }
    }
    return false;
  });
  std::wstring texts;
  // A plain if, not an ASSERT: leaving the test before copy.join() would destroy a running
  // std::thread and end the whole process.
  if (box) {
    EnumChildWindows(
        box,
        [](HWND c, LPARAM lp) -> BOOL {
          wchar_t t[512] = {};
          GetWindowTextW(c, t, 512);
          *reinterpret_cast<std::wstring*>(lp) += std::wstring(t) + L"\n";
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&texts));
    vr::testsupport::ShotWindow(box, "adapter_copy_failed");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
  copy.join();
  ASSERT_NE(box, nullptr) << "no box after the failed copy";
  EXPECT_NE(texts.find(L"The clipboard cannot be opened; another program may be using it."), std::wstring::npos)
      << std::string(texts.begin(), texts.end());
  EXPECT_EQ(texts.find(L"All values are copied"), std::wstring::npos);
  // The clipboard has to be let go before its text can be read back.
  holder.Release();
  EXPECT_EQ(vr::testsupport::ClipboardText(), L"held before");
}

namespace {
class TwoAdapters : public vr::fakes::FakeNetwork {
 public:
  TwoAdapters() {
    TAdapter e;
    e.Name = u"Intel(R) Ethernet Connection I219-V";
    e.Alias = u"Ethernet";
    e.MACAddress = u"00-1A-2B-3C-4D-5E";
    e.MaxSpeed = 1000000000;
    e.MTU = 1500;
    e.Typ = 1;
    e.AdminStatus = 1;
    e.OperStatus = 5;
    e.DHCPEnabled = true;
    e.IPv4Address = {u"192.168.1.20=255.255.255.0"};
    e.IPv6Address = {u"fe80::1c2d:3e4f:5a6b:7c8d"};
    e.Gateways_v4 = {u"192.168.1.1"};
    e.DHCPServers_v4 = {u"192.168.1.1"};
    e.DNSServers_v4 = {u"192.168.1.1", u"9.9.9.9"};
    e.DNSSuffix = u"home.lan";
    e.IntfIdx = 7;
    // The copy keeps every field but name and type, so here both adapters share interface index 7.
    TAdapter w = e;
    w.Name = u"Wireless adapter";
    w.Typ = 7;
    adapters = {e, w};
    best = 7u;
  }
};

// Reads one cell. The row goes in wParam and the column in iSubItem; text beyond 255 characters is
// cut. The buffer pointer works because the list belongs to this process.
std::u16string ItemText(HWND list, int item, int sub) {
  wchar_t buf[256] = {};
  LVITEMW it{};
  it.iSubItem = sub;
  it.pszText = buf;
  it.cchTextMax = 256;
  SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&it));
  return std::u16string(buf, buf + wcslen(buf));
}

using vr::testsupport::Pump;
}  // namespace

TEST(WinOptionsNetwork, InterfaceDialogShowsOneAdapterAndKeepsIt) {
  WinIntfDialog dlg([] { return std::make_unique<TwoAdapters>(); }, std::make_unique<QuietClipboard>());
  dlg.Show(std::nullopt);
  EXPECT_EQ(dlg.Handle(), nullptr);  // no row selected: nothing
  dlg.Show(0);
  HWND h = static_cast<HWND>(dlg.Handle());
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(IsWindowVisible(h));
  RECT rc;
  GetClientRect(h, &rc);
  EXPECT_EQ(rc.right, vr::ui::Scale(520, vr::ui::SystemDpi()));
  EXPECT_EQ(rc.bottom, vr::ui::Scale(461, vr::ui::SystemDpi()));
  HWND list = GetDlgItem(h, WinIntfDialog::kListId);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 21);
  EXPECT_EQ(ItemText(list, 0, 1), u"Intel(R) Ethernet Connection I219-V");
  // MaxSpeed is in bits per second: 1000000000 / 1000000 gives 1000 Mbps.
  EXPECT_EQ(ItemText(list, 4, 1), u"1000 Mbps");
  vr::testsupport::ShotWindow(h, "intf_dialog");
  dlg.Show(1);  // a second adapter while open: still the first
  EXPECT_EQ(ItemText(list, 0, 1), u"Intel(R) Ethernet Connection I219-V");
  SendMessageW(h, WM_COMMAND, WinIntfDialog::kOkButtonId, 0);
  EXPECT_FALSE(IsWindowVisible(h));
  dlg.Show(1);
  // The list handle from the first showing is read again, so OK must hide the dialog and keep its
  // controls, and the next Show must refill them.
  EXPECT_EQ(ItemText(list, 0, 1), u"Wireless adapter");
}

namespace {
class CountingAdapters : public TwoAdapters {
 public:
  CountingAdapters() {
    adapters[1].OperStatus = 2;  // disconnected
    // A different index leaves the first adapter as the sole match for best (7) and for the known
    // counters below.
    adapters[1].IntfIdx = 9;
  }
  bool TrafficCounters(uint32_t idx, uint64_t& in, uint64_t& out) const override {
    in = idx == 7 ? 1536 : 99;
    // The values come out even in units of 1024: 1536 / 1024 is 1.50 KB, and 1073741824 is 1024 *
    // 1024 * 1024, or 1.00 GB.
    out = idx == 7 ? 1073741824ull : 99;
    return true;
  }
};

WinAdapterList* g_list = nullptr;

// Passes the list's notifications on to it, as its parent window must. Those it does not handle,
// and those sent while g_list is null, get the default treatment.
LRESULT CALLBACK HostProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY && g_list) {
    intptr_t r = 0;
    if (g_list->HandleNotify(reinterpret_cast<const void*>(lp), r)) return r;
  }
  return DefWindowProcW(h, msg, wp, lp);
}
}  // namespace

TEST(WinOptionsNetwork, AdapterListRowsTrafficBestRouteAndDoubleClick) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = HostProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"VrAdapterListHost";
  RegisterClassW(&wc);
  HWND host = CreateWindowExW(0, wc.lpszClassName, L"Adapters", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 980, 220,
                              nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(host, nullptr);
  CountingAdapters nc;
  WinIntfDialog dlg([] { return std::make_unique<CountingAdapters>(); }, std::make_unique<QuietClipboard>());
  WinAdapterList list(host, 4, 4, 960, 170, nc, dlg);
  g_list = &list;
  HWND lv = static_cast<HWND>(list.Handle());
  int changes = 0;
  WinNetworkChangeNotifier notifier([&] {
    ++changes;
    list.DisplayData();
  });
  notifier.PostChange();  // stands in for the system's callback, which Wine never makes
  vr::testsupport::PumpUntil([&] { return changes >= 1; }, 5000);
  ASSERT_EQ(changes, 1);
  ASSERT_EQ(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(ItemText(lv, 0, 0), u"Intel(R) Ethernet Connection I219-V");
  EXPECT_EQ(ItemText(lv, 0, 3), u"192.168.1.20");
  EXPECT_EQ(ItemText(lv, 0, 5), u"255.255.255.0");
  EXPECT_EQ(ItemText(lv, 0, 10), u"1000");
  // DisplayData leaves the traffic cells empty; they are filled by Tick.
  EXPECT_EQ(ItemText(lv, 0, 1), u"");
  list.Tick();
  wchar_t sep[8] = {};
  // The sizes are written with the user's decimal separator, so the expected text is built from
  // it: "1.50 KB" or "1,50 KB".
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, 8);
  EXPECT_EQ(ItemText(lv, 0, 1), u"1" + std::u16string(1, static_cast<char16_t>(sep[0])) + u"50 KB");
  EXPECT_EQ(ItemText(lv, 0, 2), u"1" + std::u16string(1, static_cast<char16_t>(sep[0])) + u"00 GB");
  EXPECT_EQ(ItemText(lv, 1, 1), u"");  // disconnected
  LVITEMW it{};
  it.mask = LVIF_IMAGE;
  it.iItem = 0;
  SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_EQ(it.iImage, 0);
  it.iItem = 1;
  SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_NE(it.iImage, 0);
  vr::testsupport::ShotWindow(host, "adapter_list");

  // The notification holds the bare header without a row, so the handler has to take the adapter
  // from the list's selection.
  NMHDR dbl{lv, 0, static_cast<UINT>(NM_DBLCLK)};
  SendMessageW(host, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&dbl));
  EXPECT_EQ(dlg.Handle(), nullptr);  // nothing selected: nothing happens
  LVITEMW sel{};
  sel.stateMask = LVIS_SELECTED;
  sel.state = LVIS_SELECTED;
  SendMessageW(lv, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&sel));
  SendMessageW(host, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&dbl));
  ASSERT_NE(dlg.Handle(), nullptr);
  EXPECT_TRUE(IsWindowVisible(static_cast<HWND>(dlg.Handle())));
  EXPECT_EQ(dlg.Model().Rows()[0].value, u"Wireless adapter");
  EXPECT_EQ(SelectedAdapterIndex, 1);
  // Cleared first, because destroying the host can still send messages to HostProc.
  g_list = nullptr;
  DestroyWindow(host);
}

TEST(WinOptionsUpdate, ChangeLogWindowOkAndCancel) {
  // The web browser control has no engine under Wine; the frame, its buttons and their
  // placement are what is checked here.
  for (int button : {kChangeLogOkId, kChangeLogCancelId}) {
    RECT client{}, ok{}, cancel{};
    std::u16string caption;
    bool result = ShowChangeLogWindow(nullptr, u"http://127.0.0.1:1/webupdatesq.html", u"&OK", u"&Cancel",
                                      [&](void* w) {
                                        HWND h = static_cast<HWND>(w);
                                        wchar_t text[64] = {};
                                        GetWindowTextW(h, text, 64);
                                        caption.assign(text, text + wcslen(text));
                                        GetClientRect(h, &client);
                                        GetWindowRect(GetDlgItem(h, kChangeLogOkId), &ok);
                                        GetWindowRect(GetDlgItem(h, kChangeLogCancelId), &cancel);
                                        // The button rectangles are in screen coordinates; mapping
                                        // both corners makes them comparable with the client area.
                                        MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&ok), 2);
                                        MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&cancel), 2);
                                        if (button == kChangeLogOkId) {
                                          vr::testsupport::ShotWindow(h, "change_log");
                                        }
                                        // Posted, not sent, so the button takes effect after this
                                        // callback has returned with everything measured.
                                        PostMessageW(h, WM_COMMAND, button, 0);
                                      });
    EXPECT_EQ(result, button == kChangeLogOkId);
    EXPECT_EQ(caption, u"Change log for Vantorel");
    const int dpi = static_cast<int>(vr::ui::SystemDpi());
    auto px = [dpi](int design) { return vr::ui::Scale(design, static_cast<UINT>(dpi)); };
    EXPECT_EQ(client.right, px(733));
    EXPECT_EQ(client.bottom, px(414));
    // The pair is centred with 6 unscaled pixels set aside. With unscaled sizes, (733 - 75 - 75 -
    // 6) / 2 is 288, so OK ends at 363 and Cancel starts at 366.
    EXPECT_EQ(ok.left, (px(733) - px(75) - px(75) - 6) / 2);
    EXPECT_EQ(cancel.left, ok.right + 3);
    EXPECT_GE(ok.top, px(414) - px(41));
  }
}

namespace {
// The colour the window's background is painted with, printed into a memory bitmap.
COLORREF PrintedBackground(HWND h) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  // Made from the screen's context: a new memory context holds a monochrome bitmap, and one
  // compatible with it would lose the colour.
  HBITMAP bmp = CreateCompatibleBitmap(screen, 40, 40);
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT all{0, 0, 40, 40};
  // Starting from black makes a background that was not painted show up as a wrong colour.
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // Child controls are not asked for, so they cannot cover the pixel that is read.
  SendMessageW(h, WM_PRINT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT | PRF_ERASEBKGND);
  const COLORREF c = GetPixel(mem, 2, 2);
  // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
  // first.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return c;
}
}  // namespace

// A first dialog that has gone must not take the background of the next one with it.
TEST(WinOptionsNetwork, ALaterInterfaceDialogStillPaintsItsMoneyGreen) {
  {
    // The inner scope destroys this dialog before the second is made, so anything both share must
    // survive the first one's destructor.
    WinIntfDialog first([] { return std::make_unique<TwoAdapters>(); }, std::make_unique<QuietClipboard>());
    first.Show(0);
    ASSERT_NE(first.Handle(), nullptr);
    EXPECT_EQ(PrintedBackground(static_cast<HWND>(first.Handle())), RGB(0xC0, 0xDC, 0xC0));
  }
  WinIntfDialog second([] { return std::make_unique<TwoAdapters>(); }, std::make_unique<QuietClipboard>());
  second.Show(0);
  ASSERT_NE(second.Handle(), nullptr);
  EXPECT_EQ(PrintedBackground(static_cast<HWND>(second.Handle())), RGB(0xC0, 0xDC, 0xC0));
}
