// The bar menus against the real platform: pictures loaded with LoadImage, the
// layered-window binding, real menu handles and a real popup with owner-drawn items.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string>

#include "barmenu/bar_menus.hpp"
#include "barmenu/win/image_loader_win.hpp"
#include "barmenu/win/layered_windows_win.hpp"
#include "barmenu/win/menu_win.hpp"
#include "platform/win/wstr.hpp"

namespace vr {
namespace {

// Runs the bar menus against real Windows objects: cached fonts, pictures from the fixture folder,
// layered windows and menu handles, each compared with the menu model. The popup tests block
// inside Popup until the menu closes, so a thread timer does the work meanwhile: OnTick finds the
// popup window, samples pixels, sends keys and ends the menu. It shares a PopupRun with the test
// through g_run, and the test checks the results after Popup returns. The layered-window binding
// and the item painter are process-wide, so a test that changes them has to put them back.
std::u16string Fixture(const char* name) { return U16(std::string(VR_FIXTURES) + "/barmenu/" + name); }

// A pixel is 32 bits with alpha in the top byte: 0xFF000000 gives 255.
uint32_t Alpha(uint32_t p) { return p >> 24; }

namespace {
// The tests vary only the height, so each different height is a different font description for the
// cache.
LOGFONTW FontOfHeight(int height) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  wcscpy(lf.lfFaceName, L"Tahoma");
  return lf;
}
}  // namespace

// The font cache empties itself when it is full. A font still selected into a context (a
// measuring context keeps its font selected) is not deleted then: it stays a font as long
// as the context holds it, and a later flush deletes it once the context has let it go.
TEST(BarMenuWinFonts, AFlushKeepsTheFontsContextsHoldAndDeletesThemLater) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  // The context's first font is kept so that it can be selected again later; that is how the test
  // lets go of the held font.
  HGDIOBJ original = GetCurrentObject(dc, OBJ_FONT);
  HFONT held = vr::win::CachedFont(FontOfHeight(-1001));
  ASSERT_NE(vr::win::SelectFontOnce(dc, held), nullptr);
  HFONT passing = vr::win::CachedFont(FontOfHeight(-1002));  // selected and let go again
  // SelectFontOnce returns the font that was selected before, here the held one. After the next
  // line the cache alone knows the passing font.
  HGDIOBJ before = vr::win::SelectFontOnce(dc, passing);
  vr::win::SelectFontOnce(dc, held);
  EXPECT_EQ(before, held);
  // Counted before the flush and compared as a difference, so fonts retired earlier in the same
  // process do not matter.
  const size_t retiredBefore = vr::win::RetiredFontCount();

  // Enough new fonts to empty the cache.
  for (int i = 0; i <= int(vr::win::kFontCacheSize); ++i) vr::win::CachedFont(FontOfHeight(-1100 - i));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), held);
  // GetObjectW fills the description only for a live font, so the size it returns and the height
  // of -1001 show that the handle still means the same font.
  LOGFONTW lf{};
  EXPECT_EQ(GetObjectW(held, sizeof lf, &lf), int(sizeof lf));
  EXPECT_EQ(lf.lfHeight, -1001);
  // One more, not two: the held font was retired, while the passing one, selected nowhere, did not
  // have to be kept.
  EXPECT_EQ(vr::win::RetiredFontCount(), retiredBefore + 1);
  // A font of the same description is a new one now; the held one is still kept.
  EXPECT_NE(vr::win::CachedFont(FontOfHeight(-1001)), held);

  // The context lets it go: it stays until the next flush, which deletes it.
  SelectObject(dc, original);
  EXPECT_EQ(GetObjectType(held), DWORD(OBJ_FONT));
  // One font more than the cache holds, which forces another flush. The heights start at -1300 to
  // stay clear of the first series from -1100 down; a cache size of 200 or more would make the two
  // overlap.
  for (int i = 0; i <= int(vr::win::kFontCacheSize); ++i) vr::win::CachedFont(FontOfHeight(-1300 - i));
  // GetObjectType answers 0 for a handle that is no longer a GDI object.
  EXPECT_EQ(GetObjectType(held), 0u);
  EXPECT_EQ(vr::win::RetiredFontCount(), retiredBefore);
  DeleteDC(dc);
}

TEST(BarMenuWinPictures, BitmapFileLoadsWithItsPixels) {
  win::Win32ImageLoader loader;
  TBitmap bmp = loader.LoadPicture(Fixture("bar8x6.bmp"));
  ASSERT_EQ(bmp.Width(), 8);
  ASSERT_EQ(bmp.Height(), 6);
  EXPECT_FALSE(bmp.HasAlpha());
  EXPECT_EQ(bmp.PixelColor(3, 1), RGBColor(90, 40, 200));
  EXPECT_EQ(bmp.PixelColor(7, 4), RGBColor(210, 160, 200));
  // Rows count from the top, so in a picture of 6 rows (0, 5) is the bottom-left pixel. Its colour
  // is the one the bar picture takes as transparent below.
  EXPECT_EQ(bmp.PixelColor(0, 5), RGBColor(255, 0, 255));

  // As a bar picture: transparent with the bottom-left colour.
  TBcBarPopupMenu menu;
  TBcBarPicture& pic = menu.Bar().BarPicture();
  pic.SetPicture(&bmp);
  EXPECT_TRUE(pic.Picture().Transparent());
  EXPECT_EQ(pic.Picture().TransparentColor(), RGBColor(255, 0, 255));
  EXPECT_FALSE(pic.Picture().PixelShows(0, 5));
  // The neighbour in the same row has another colour and shows, so the colour decides and not the
  // position.
  EXPECT_TRUE(pic.Picture().PixelShows(1, 5));
  pic.SetTransparent(false);
  // Switching transparency off brings the pixel back: its colour was not lost while it was hidden.
  EXPECT_TRUE(pic.Picture().PixelShows(0, 5));
}

TEST(BarMenuWinPictures, IconsLoadWithAlpha) {
  win::Win32ImageLoader loader;
  TBitmap glyph = loader.LoadPicture(Fixture("glyph16.ico"));
  ASSERT_EQ(glyph.Width(), 16);
  ASSERT_EQ(glyph.Height(), 16);
  EXPECT_TRUE(glyph.HasAlpha());
  // The corner has alpha 0 and must not show, while (5, 5) has alpha 255 and must keep its colour.
  EXPECT_EQ(Alpha(glyph.Pixel(0, 0)), 0u);
  EXPECT_FALSE(glyph.PixelShows(1, 1));
  EXPECT_EQ(Alpha(glyph.Pixel(5, 5)), 255u);
  EXPECT_EQ(glyph.PixelColor(5, 5), clRed);
  EXPECT_EQ(glyph.PixelColor(8, 8), clLime);

  // An icon without alpha: its mask decides.
  TBitmap mono = loader.LoadPicture(Fixture("mono16.ico"));
  ASSERT_EQ(mono.Width(), 16);
  EXPECT_FALSE(mono.PixelShows(0, 0));
  EXPECT_FALSE(mono.PixelShows(15, 13));
  // The pixels above lie outside the icon's shape and this one inside, so both answers of the mask
  // are covered.
  EXPECT_TRUE(mono.PixelShows(5, 5));
  EXPECT_EQ(mono.PixelColor(5, 5), clBlue);

  // Add returns the index of the new picture, counted from 0. An icon with alpha and one without
  // go into the same list.
  TImageList images;
  EXPECT_EQ(images.Add(glyph), 0);
  EXPECT_EQ(images.Add(mono), 1);
  EXPECT_EQ(images.Count(), 2);
}

TEST(BarMenuWinPictures, FailuresRaiseWithThePath) {
  win::Win32ImageLoader loader;
  // Two files that are not there and one that must fail as a bitmap, covering both the .bmp and
  // the .ico extension.
  for (const char* name : {"missing.bmp", "notabmp.bmp", "missing.ico"}) {
    try {
      loader.LoadPicture(Fixture(name));
      // Reached only when LoadPicture returns without throwing. An exception of another type is
      // not caught here and fails the test as well.
      ADD_FAILURE() << name;
    } catch (const EImageLoadError& e) {
      EXPECT_NE(e.Message().find(Fixture(name)), std::u16string::npos) << e.what();
    }
  }
}

// Owns a hidden 100 by 80 window for as long as the object lives. The system's STATIC class saves
// registering one, and the flat frame test relies on the size.
class PopupWindow {
 public:
  PopupWindow() {
    hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"barmenu popup", WS_POPUP, 10, 10, 100, 80, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~PopupWindow() { DestroyWindow(hwnd); }
  LONG_PTR ExStyle() const { return GetWindowLongPtrW(hwnd, GWL_EXSTYLE); }
  HWND hwnd;
};

TEST(BarMenuWinLayered, BoundByNameAndOffWhenMissing) {
  EXPECT_TRUE(win::BindLayeredWindowFunctions(L"user32.dll").Available());
  EXPECT_NE(win::BindLayeredWindowFunctions(L"user32.dll").UpdateLayeredWindow, nullptr);
  // kernel32.dll loads but does not export these functions, and the next name cannot be loaded at
  // all: both must end as not available instead of failing.
  EXPECT_FALSE(win::BindLayeredWindowFunctions(L"kernel32.dll").Available());
  EXPECT_FALSE(win::BindLayeredWindowFunctions(L"vr_no_such_library.dll").Available());

  PopupWindow w;
  ASSERT_NE(w.hwnd, nullptr);
  TBcBarPopupMenu menu;
  LONG_PTR before = w.ExStyle();
  // Replaces the binding the whole process uses. The call without a name further down restores it;
  // without that, later popups would stay opaque and the popup test would fail on WS_EX_LAYERED.
  win::BindLayeredWindows(L"kernel32.dll");
  EXPECT_FALSE(win::LayeredWindowsAvailable());
  win::ApplyTranslucency(menu, w.hwnd, 200);
  EXPECT_EQ(w.ExStyle(), before);  // missing functions: the popup stays opaque

  win::BindLayeredWindows();
  ASSERT_TRUE(win::LayeredWindowsAvailable());
  // 255 is fully opaque, so the window does not need the layered style and keeps its old one.
  win::ApplyTranslucency(menu, w.hwnd, 255);
  EXPECT_EQ(w.ExStyle(), before);
  TBcCustomBarMainMenu mainMenu;
  // A main menu leaves the window alone even at 200, a value that makes the window of a popup menu
  // layered below.
  win::ApplyTranslucency(mainMenu, w.hwnd, 200);
  EXPECT_EQ(w.ExStyle(), before);

  win::ApplyTranslucency(menu, w.hwnd, 200);
  EXPECT_NE(w.ExStyle() & WS_EX_LAYERED, 0);
  BYTE alpha = 0;
  DWORD flags = 0;
  // Succeeds only after the window's alpha was set through SetLayeredWindowAttributes; the style
  // bit alone would not do.
  ASSERT_TRUE(GetLayeredWindowAttributes(w.hwnd, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 200);
  EXPECT_NE(flags & LWA_ALPHA, 0u);
  win::ApplyTranslucency(menu, w.hwnd, 100);  // already layered: left as it is
  ASSERT_TRUE(GetLayeredWindowAttributes(w.hwnd, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 200);
}

TEST(BarMenuWinLayered, FlatFrameMarksTheWindowOnce) {
  PopupWindow w;
  TBcBarPopupMenu menu;
  win::ApplyFlatFrame(menu, w.hwnd);
  // The lowest bit of the window's user data is the mark that the flat frame was applied.
  EXPECT_EQ(GetWindowLongPtrW(w.hwnd, GWLP_USERDATA) & 1, 0);  // not flat: nothing
  menu.SetFlat(true);
  win::ApplyFlatFrame(menu, w.hwnd);
  EXPECT_EQ(GetWindowLongPtrW(w.hwnd, GWLP_USERDATA) & 1, 1);
  // GetWindowRgn copies into a region that must already exist, so an empty one is made first. The
  // copy belongs to the test, which deletes it.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(w.hwnd, rgn), SIMPLEREGION);
  RECT box{};
  GetRgnBox(rgn, &box);
  // A window region is measured from the window's own top-left corner, not the screen's, so the
  // right and bottom edges are simply the width and height, 100 and 80.
  EXPECT_EQ(box.right, 100);
  EXPECT_EQ(box.bottom, 80);
  DeleteObject(rgn);
  win::ApplyFlatFrame(menu, w.hwnd);  // again: frame only
  EXPECT_EQ(GetWindowLongPtrW(w.hwnd, GWLP_USERDATA) & 1, 1);
}

struct ItemInfo {
  UINT type = 0, state = 0, id = 0;
  ULONG_PTR data = 0;
  HMENU sub = nullptr;
  std::wstring text;
};

// Reads an item by its position, counted from 0, not by its command id. If the call fails, the
// expectation reports the position and the fields come back as zeros and an empty text.
ItemInfo Info(HMENU h, UINT pos) {
  ItemInfo r;
  wchar_t buf[128] = {};
  MENUITEMINFOW mi{};
  mi.cbSize = sizeof mi;
  mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA | MIIM_SUBMENU | MIIM_STRING;
  mi.dwTypeData = buf;
  // One less than the buffer, which leaves room for the closing zero; a longer text is cut.
  mi.cch = 127;
  EXPECT_TRUE(GetMenuItemInfoW(h, pos, TRUE, &mi)) << pos;
  r.type = mi.fType;
  r.state = mi.fState;
  r.id = mi.wID;
  r.data = mi.dwItemData;
  r.sub = mi.hSubMenu;
  r.text = buf;
  return r;
}

TEST(BarMenuWinHandle, BuiltFromTheModel) {
  TBcBarPopupMenu m;
  m.Items().Add(u"-");  // leading line: left out
  TMenuItem& start = m.Items().Add(u"Start");
  start.SetDefault(true);
  start.SetShortCut(ShortCut('S', scCtrl));
  TMenuItem& stop = m.Items().Add(u"Stop");
  stop.SetEnabled(false);
  TMenuItem& sep = m.Items().Add(u"-");
  sep.SetHint(u"Tools");
  TMenuItem& radio = m.Items().Add(u"Apache");
  radio.SetRadioItem(true);
  radio.SetChecked(true);
  TMenuItem& hidden = m.Items().Add(u"Hidden");
  hidden.SetVisible(false);
  TMenuItem& col = m.Items().Add(u"Column");
  col.SetBreak(TMenuBreak::mbBarBreak);
  TMenuItem& sub = m.Items().Add(u"Services");
  TMenuItem& inner = sub.Add(u"Restart");
  m.Items().Add(u"-");  // trailing line: left out

  HMENU h = win::BuildMenuHandle(m);
  ASSERT_NE(h, nullptr);
  // Nine top-level items were added; the leading line, the trailing line and the hidden item drop
  // out, which leaves six.
  ASSERT_EQ(GetMenuItemCount(h), 6);
  // In menu order. The marked letters differ within one menu: Start takes S, so Stop gets t and
  // Services gets e. The table points at the model's items, so the references returned by Add must
  // stay valid while further items are added.
  struct Expect {
    TMenuItem* item;
    UINT type, state;
    const wchar_t* text;
  } expect[] = {
      {&start, MFT_OWNERDRAW, MFS_DEFAULT, L"&Start\tCtrl+S"},
      {&stop, MFT_OWNERDRAW, MFS_DISABLED | MFS_GRAYED, L"S&top"},
      {&sep, MFT_OWNERDRAW | MFT_SEPARATOR, 0, L""},
      {&radio, MFT_OWNERDRAW | MFT_RADIOCHECK, MFS_CHECKED, L"&Apache"},
      {&col, MFT_OWNERDRAW | MFT_MENUBARBREAK, 0, L"&Column"},
      {&sub, MFT_OWNERDRAW, 0, L"S&ervices"},
  };
  for (UINT i = 0; i < 6; ++i) {
    ItemInfo info = Info(h, i);
    EXPECT_EQ(info.type, expect[i].type) << i;
    // Masked to the flags under test, so any other state bit the system reports does not matter.
    EXPECT_EQ(info.state & (MFS_DEFAULT | MFS_DISABLED | MFS_GRAYED | MFS_CHECKED), expect[i].state) << i;
    EXPECT_EQ(info.id, expect[i].item->Command()) << i;
    // Each native item carries the address of its model item, which ties the handle to the model:
    // the items have to live as long as the handle is in use.
    EXPECT_EQ(info.data, reinterpret_cast<ULONG_PTR>(expect[i].item)) << i;
    if (!(expect[i].type & MFT_SEPARATOR)) {
      EXPECT_EQ(info.text, expect[i].text) << i;
    }
  }
  ItemInfo s = Info(h, 5);
  ASSERT_NE(s.sub, nullptr);
  ASSERT_EQ(GetMenuItemCount(s.sub), 1);
  // A submenu numbers its positions from 0 again and marks its letters on its own: Restart gets R.
  EXPECT_EQ(Info(s.sub, 0).data, reinterpret_cast<ULONG_PTR>(&inner));
  EXPECT_EQ(Info(s.sub, 0).text, L"&Restart");
  // DestroyMenu also destroys the submenus, so the handle in s.sub needs no call of its own.
  DestroyMenu(h);

  // A menu that is not owner-drawn gets plain string items.
  TPopupMenu plain;
  plain.Items().Add(u"One");
  HMENU p = win::BuildMenuHandle(plain);
  // The whole type is compared, so an owner-draw flag would fail here.
  EXPECT_EQ(Info(p, 0).type, MFT_STRING);
  DestroyMenu(p);
}

// A real popup: owner-drawn items measured and drawn through the model, the draw
// module consulted, the popup window recorded and made translucent.
struct PopupRun {
  TBcBarPopupMenu* menu = nullptr;
  bool choose = false;  // press Down, Down, Enter once the popup shows
  HWND owner = nullptr;
  // Must be set before Popup for the pixels to be sampled; while it is null, OnTick skips that
  // step.
  HMENU handle = nullptr;
  COLORREF barPixel = CLR_INVALID;   // screen pixel 10 px into the first item's side bar
  COLORREF textPixel = CLR_INVALID;  // screen pixel at the right end of the first item
  HWND popupWindow = nullptr;
  LONG_PTR popupExStyle = 0;
  // Timer calls so far, one about every 50 ms.
  int ticks = 0;
  int popupTick = 0;
  // How long the popup stays open after it was found, in milliseconds; 0 closes it on the next
  // tick.
  int holdMs = 0;
};
// A timer callback gets no pointer of the caller's, so the run is passed here. Set it before
// SetTimer and clear it after KillTimer: it points at a local of the test.
PopupRun* g_run = nullptr;

// The system sends the measure and draw messages of owner-drawn items to the menu's owner window.
// A true result means the message was handled and r holds the answer for the system.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  if (win::HandleMenuOwnerDraw(msg, wp, lp, r)) return r;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// The menu's own message loop dispatches the timer, so this runs while Popup is blocked. Each tick
// does at most one stage or waits: find the window, let it paint, then sample and send keys or
// close.
void CALLBACK OnTick(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_run) return;
  PopupRun& r = *g_run;
  ++r.ticks;
  // 100 ticks of 50 ms are about 5 seconds, which also caps a longer holdMs.
  if (r.ticks > 100) {  // never hang the test
    EndMenu();
    return;
  }
  if (!r.popupWindow) {
    // The visible popup menu window of this thread (other programs may show menus too).
    HWND popup = nullptr;
    // #32768 is the system's window class for menus. The walk goes through the top-level windows
    // of that class and stops at the first that fits.
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w && !popup;
         w = FindWindowExW(nullptr, w, L"#32768", nullptr))
      if (IsWindowVisible(w) && GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId()) popup = w;
    if (popup && r.ticks >= 3) {
      r.popupWindow = popup;
      r.popupTick = r.ticks;
      r.popupExStyle = GetWindowLongPtrW(popup, GWL_EXSTYLE);
    }
    return;
  }
  if (r.handle && r.barPixel == CLR_INVALID) {
    // Three ticks, about 150 ms. Returning here also holds back the keys below, which would
    // otherwise close the menu before its pixels were read.
    if (r.ticks < r.popupTick + 3) return;  // let it paint
    RECT rc{};  // screen coordinates (with no window given, the menu's own window is found)
    if (GetMenuItemRect(nullptr, r.handle, 0, &rc)) {
      HDC screen = GetDC(nullptr);
      // Read at half the item's height, before any key was sent, so the keys have not highlighted
      // the item yet.
      r.barPixel = GetPixel(screen, rc.left + 10, (rc.top + rc.bottom) / 2);
      r.textPixel = GetPixel(screen, rc.right - 3, (rc.top + rc.bottom) / 2);
      ReleaseDC(nullptr, screen);
    }
  }
  if (r.choose) {
    // Cleared first, so the keys are sent only once.
    r.choose = false;
    // Nothing is selected when the popup opens: the first Down goes to the first item, the second
    // Down to the second, and Enter chooses it. Posted messages come before timer messages, so the
    // menu gets the keys before the next tick can end it.
    for (WPARAM key : {WPARAM(VK_DOWN), WPARAM(VK_DOWN), WPARAM(VK_RETURN)}) {
      PostMessageW(r.popupWindow, WM_KEYDOWN, key, 0);
      PostMessageW(r.popupWindow, WM_KEYUP, key, 0xC0000000);
    }
    return;
  }
  // With holdMs 1000 and the popup found at tick 3, the menu ends at tick 23: 20 * 50 = 1000.
  if ((r.ticks - r.popupTick) * 50 >= r.holdMs) EndMenu();
}

TEST(BarMenuWinPopup, OwnerDrawnItemsGoThroughTheModel) {
  win::InitBarMenusPlatform();
  // The flags follow the version the system reports.
  OSVERSIONINFOW vi{};
  vi.dwOSVersionInfoSize = sizeof vi;
  // Looked up by name in ntdll.dll. It reports the real version, whereas GetVersionEx can answer
  // according to the program's manifest.
  auto rtlGetVersion = reinterpret_cast<LONG(WINAPI*)(OSVERSIONINFOW*)>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  ASSERT_NE(rtlGetVersion, nullptr);
  rtlGetVersion(&vi);
  TBarMenusOsFlags expected = ComputeBarMenusOsFlags(true, int(vi.dwMajorVersion), int(vi.dwMinorVersion));
  EXPECT_EQ(BarMenusOs().IsWinXP, expected.IsWinXP) << vi.dwMajorVersion << "." << vi.dwMinorVersion;
  EXPECT_TRUE(BarMenusOs().IsWin2K);
  // Installed for the whole process, so the test takes it out again at its end with
  // SetBarMenuItemPainter(nullptr).
  win::InstallTextItemPainter();
  WNDCLASSW wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VrBarMenuTestOwner";
  RegisterClassW(&wc);
  HWND owner = CreateWindowExW(0, wc.lpszClassName, L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               wc.hInstance, nullptr);
  ASSERT_NE(owner, nullptr);

  // Declared before the menu that points at it, so it is destroyed after the menu.
  win::Win32MenuPlatform platform(owner);
  TBcBarPopupMenu m;
  m.SetPlatform(&platform);
  m.SetOpacity(200);
  m.SetFlat(true);
  m.Bar().SetGradientStart(RGBColor(40, 90, 160));
  m.Items().Add(u"Start all services").SetDefault(true);
  m.Items().Add(u"Stop all services");
  TMenuItem& sep = m.Items().Add(u"-");
  sep.SetHint(u"Tools");
  TMenuItem& opts = m.Items().Add(u"Options");
  opts.SetShortCut(ShortCut('O', scCtrl));
  TMenuItem& radio = m.Items().Add(u"Apache");
  radio.SetRadioItem(true);
  radio.SetChecked(true);
  m.Items().Add(u"Exit");

  TBcCustomDrawModule module;
  int measured = 0, drawn = 0;
  bool barSeen = false;
  // Only counts and looks; the item's size is left as it was passed in.
  module.OnMeasureMenuItem = [&](TBcBarMenusDrawModule&, TMenuItem&, TCanvas&, int&, int&, bool barVisible,
                                 bool&) {
    ++measured;
    barSeen = barSeen || barVisible;
  };
  module.OnDrawMenuItem = [&](TBcBarMenusDrawModule&, TMenuItem&, TCanvas& c, const TRect& r, TOwnerDrawState,
                              bool, bool&) {
    ++drawn;
    EXPECT_NE(c.Handle(), 0u);
    EXPECT_GE(r.Left, 33);  // beside the side bar
  };
  m.SetDrawModule(&module);

  PopupRun run;
  run.menu = &m;
  const char* hold = std::getenv("VR_BARMENU_HOLD_MS");
  // Unset or not a number gives 0. Setting it keeps the popup on screen long enough to look at.
  run.holdMs = hold ? std::atoi(hold) : 0;
  g_run = &run;
  UINT_PTR timer = SetTimer(nullptr, 0, 50, OnTick);
  // Returns only once OnTick has ended the menu.
  m.Popup(60, 40);
  KillTimer(nullptr, timer);
  g_run = nullptr;

  // One measurement for each of the six items, the line included. Drawing is only bounded from
  // below, because an item may be painted again.
  EXPECT_EQ(measured, 6);
  EXPECT_TRUE(barSeen);
  EXPECT_GE(drawn, 6);
  ASSERT_NE(run.popupWindow, nullptr);
  // The menu recorded its window by itself, while the timer found it by searching; both must be
  // the same window.
  EXPECT_EQ(m.MenuWindowHandle(), reinterpret_cast<uint64_t>(run.popupWindow));
  EXPECT_NE(run.popupExStyle & WS_EX_LAYERED, 0);
  // The menu was ended without a choice, so there is no command.
  EXPECT_EQ(platform.LastCommand(), 0u);
  EXPECT_GT(m.GetBarProtected().PopupHeight(), 0);
  SetBarMenuItemPainter(nullptr);
  DestroyWindow(owner);
}

TEST(BarMenuWinPopup, ChosenItemIsClickedAndChangesShowNextTime) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = OwnerProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VrBarMenuTestOwner2";
  RegisterClassW(&wc);
  HWND owner = CreateWindowExW(0, wc.lpszClassName, L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               wc.hInstance, nullptr);
  ASSERT_NE(owner, nullptr);
  win::InstallTextItemPainter();
  win::Win32MenuPlatform platform(owner);
  TBcBarPopupMenu m;
  m.SetPlatform(&platform);
  m.Bar().SetGradientStart(RGBColor(200, 30, 60));
  std::u16string clicked;
  for (const char16_t* c : {u"First", u"Second", u"Third"})
    m.Items().Add(c).OnClick = [&](TMenuItem& it) { clicked = it.Caption(); };

  m.UpdateItems();  // built before the popup, so the timer knows the handle
  PopupRun run;
  run.choose = true;
  run.owner = owner;
  // Only valid after UpdateItems. With it set, OnTick samples the first item's pixels before it
  // sends the keys.
  run.handle = platform.Handle();
  g_run = &run;
  UINT_PTR timer = SetTimer(nullptr, 0, 50, OnTick);
  m.Popup(30, 30);
  KillTimer(nullptr, timer);
  g_run = nullptr;
  SetBarMenuItemPainter(nullptr);
  EXPECT_EQ(clicked, u"Second");
  // The side bar's strip in its colour, the item's body in the menu colour.
  EXPECT_EQ(run.barPixel, RGB(200, 30, 60));
  EXPECT_EQ(run.textPixel, GetSysColor(COLOR_MENU));
  // Items counts from 0, so index 1 is the second item, the one clicked above.
  EXPECT_EQ(platform.LastCommand(), m.Items().Items(1).Command());

  // A state change after the menu was built shows in the next popup.
  m.Items().Items(2).SetEnabled(false);
  // A default run: no keys, no hold and no handle, so OnTick just finds this popup and ends it.
  PopupRun again;
  g_run = &again;
  timer = SetTimer(nullptr, 0, 50, OnTick);
  m.Popup(30, 30);
  KillTimer(nullptr, timer);
  g_run = nullptr;
  // The handle is asked for again instead of reusing run.handle, so the check holds whether or not
  // the menu was rebuilt.
  EXPECT_NE(Info(platform.Handle(), 2).state & MFS_DISABLED, 0u);
  DestroyWindow(owner);
}

TEST(BarMenuWinHandle, MainMenuBecomesAMenuBar) {
  TBcCustomBarMainMenu m;
  TMenuItem& file = m.Items().Add(u"File");
  file.Add(u"Open");
  m.Items().Add(u"Help");
  HWND form = CreateWindowExW(0, L"STATIC", L"form", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(form, nullptr);
  win::Win32MenuPlatform platform(form);
  m.SetPlatform(&platform);
  // Builds the native menu; the handle is used only after this call.
  m.UpdateItems();
  ASSERT_NE(platform.Handle(), nullptr);
  EXPECT_TRUE(SetMenu(form, platform.Handle()));
  EXPECT_EQ(GetMenu(form), platform.Handle());
  EXPECT_EQ(GetMenuItemCount(platform.Handle()), 2);
  EXPECT_EQ(Info(platform.Handle(), 0).text, L"&File");
  EXPECT_NE(Info(platform.Handle(), 0).sub, nullptr);
  EXPECT_EQ(m.WindowHandle(), reinterpret_cast<uint64_t>(form));
  m.RefreshMenu(false, false);  // redraws the bar through the platform
  // Destroying a window also destroys the menu attached to it. Taking the menu off first leaves
  // the handle to the platform, which still holds it.
  SetMenu(form, nullptr);
  DestroyWindow(form);
}

}  // namespace
}  // namespace vr
