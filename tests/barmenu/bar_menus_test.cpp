/*
 * Checks how bar menus hook their items' measure and draw handlers, how they size and place items
 * beside the side bar, and when they discard cached state or ask for a rebuild. The tests build
 * menus in memory and call the installed handlers directly with a fake canvas, so no real window
 * is needed. A fake platform counts redraws and rebuilds, and a recording draw module counts its
 * own calls. Most expected numbers are running totals or sums, so the order of statements within a
 * test matters.
 */
#include <gtest/gtest.h>

#include "barmenu/bar_menus.hpp"
#include "fakes/barmenu_fakes.hpp"

namespace vr {
namespace {

// Both handlers must carry the menu's owner mark. An item that keeps one handler of its own does
// not count as hooked here, so the test for such items checks the marks one by one.
bool HookedBy(const TMenuItem& it, const TMenu* menu) {
  return it.OnMeasureItem.InstalledBy == menu->HandlerOwner() && it.OnAdvancedDrawItem.InstalledBy == menu->HandlerOwner();
}

TEST(BarPopupMenu, ItemsAreHookedAsTheyCome) {
  TBcBarPopupMenu m;
  TMenuItem& a = m.Items().Add(u"A");
  TMenuItem& sub = a.Add(u"Sub");
  EXPECT_TRUE(HookedBy(a, &m));
  EXPECT_TRUE(HookedBy(sub, &m));
  // An item added with its subtree is hooked with all of it.
  auto branch = std::make_unique<TMenuItem>();
  // The leaf is added while the branch belongs to no menu, so the hooking has to walk down the
  // subtree when the branch comes in.
  TMenuItem& leaf = branch->Add(u"Leaf");
  m.Items().Add(std::move(branch));
  EXPECT_TRUE(HookedBy(leaf, &m));
}

TEST(BarPopupMenu, AnItemMovedToAnotherMenuDrawsThroughTheNewOne) {
  auto a = std::make_unique<TBcBarPopupMenu>();
  TBcBarPopupMenu b;
  TMenuItem& item = a->Items().Add(u"Moving");
  TMenuItem& child = item.Add(u"Child");
  // Remove hands over ownership of the same object, so the references item and child stay valid
  // through the move.
  std::unique_ptr<TMenuItem> moved = a->Items().Remove(item);
  EXPECT_FALSE(moved->OnMeasureItem);
  EXPECT_FALSE(child.OnAdvancedDrawItem);
  // Destroyed before the item joins the new menu: a handler still tied to the old one would now
  // refer to a dead object when it is called below.
  a.reset();  // the old menu is gone
  b.Items().Add(std::move(moved));
  EXPECT_TRUE(HookedBy(item, &b));
  EXPECT_TRUE(HookedBy(child, &b));
  fakes::FakeCanvas c;
  int w = 10, h = 10;
  item.OnMeasureItem.Fn_(item, c, w, h);
  // The starting width of 10 plus 33 for the side bar (32 + 1).
  EXPECT_EQ(w, 43);
}

TEST(BarPopupMenu, UpdateBatchingHooksAtTheLastEndUpdate) {
  TBcBarPopupMenu m;
  m.BeginUpdate();
  m.BeginUpdate();
  EXPECT_TRUE(m.MenuUpdating());
  TMenuItem& a = m.Items().Add(u"A");
  TMenuItem& sub = a.Add(u"Sub");
  EXPECT_FALSE(a.OnMeasureItem);
  EXPECT_FALSE(sub.OnAdvancedDrawItem);
  // The counter goes from 2 to 1, so the items stay unhooked; only the call that brings it to 0
  // hooks them.
  m.EndUpdate();
  EXPECT_TRUE(m.MenuUpdating());
  EXPECT_FALSE(a.OnMeasureItem);
  m.EndUpdate();
  EXPECT_FALSE(m.MenuUpdating());
  EXPECT_TRUE(HookedBy(a, &m));
  EXPECT_TRUE(HookedBy(sub, &m));
  // An unmatched EndUpdate keeps the counter at 0 and hooks again.
  m.EndUpdate();
  EXPECT_EQ(m.UpdateRef(), 0);
  EXPECT_FALSE(m.MenuUpdating());
}

TEST(BarPopupMenu, ItemsKeepTheHandlersTheyBring) {
  TBcBarPopupMenu m;
  int ownDraw = 0, ownMeasure = 0;
  auto drawer = std::make_unique<TMenuItem>();
  // Setting Fn_ directly leaves InstalledBy null, which is how a handler the item brought is told
  // from one the menu installed.
  drawer->OnDrawItem.Fn_ = [&](TMenuItem&, TCanvas&, TRect, bool) { ++ownDraw; };
  auto measurer = std::make_unique<TMenuItem>();
  measurer->OnMeasureItem.Fn_ = [&](TMenuItem&, TCanvas&, int&, int&) { ++ownMeasure; };
  TMenuItem& d = m.Items().Add(std::move(drawer));
  TMenuItem& me = m.Items().Add(std::move(measurer));
  // Own draw handler: no advanced-draw handler is added; the measure handler is.
  EXPECT_FALSE(d.OnAdvancedDrawItem);
  EXPECT_EQ(d.OnMeasureItem.InstalledBy, m.HandlerOwner());
  // Own measure handler stays; the advanced-draw handler is added.
  EXPECT_EQ(me.OnMeasureItem.InstalledBy, nullptr);
  EXPECT_EQ(me.OnAdvancedDrawItem.InstalledBy, m.HandlerOwner());
  fakes::FakeCanvas c;
  int w = 0, h = 0;
  // The count shows that the item's own function is still the one called, not just that the mark
  // is null.
  me.OnMeasureItem.Fn_(me, c, w, h);
  EXPECT_EQ(ownMeasure, 1);
}

TEST(BarPopupMenu, LoadingDefersHooking) {
  TBcBarPopupMenu m;
  m.BeginLoading();
  TMenuItem& a = m.Items().Add(u"A");
  EXPECT_FALSE(a.OnMeasureItem);
  m.EndLoading();
  EXPECT_TRUE(HookedBy(a, &m));
}

// Counts its calls and reports a fixed size of 100 by 20, so that tests can tell its measuring
// from the default rules. keepDefault is passed back through the last parameter of both events and
// decides whether the default work follows. The handlers capture this, so a module has to stay
// where it was built.
class RecordingModule : public TBcCustomDrawModule {
 public:
  int draws = 0, measures = 0;
  bool keepDefault = true;
  RecordingModule() {
    OnDrawMenuItem = [this](TBcBarMenusDrawModule& sender, TMenuItem&, TCanvas&, const TRect&, TOwnerDrawState,
                            bool, bool& defaultDraw) {
      EXPECT_EQ(&sender, this);
      ++draws;
      defaultDraw = keepDefault;
    };
    OnMeasureMenuItem = [this](TBcBarMenusDrawModule&, TMenuItem&, TCanvas&, int& w, int& h, bool,
                               bool& defaultMeasure) {
      ++measures;
      w = 100;
      h = 20;
      defaultMeasure = keepDefault;
    };
  }
};

TEST(BarPopupMenu, DrawModuleTakesOverThroughTheItemHandlers) {
  TBcBarPopupMenu m;
  TMenuItem& item = m.Items().Add(u"Start");
  RecordingModule module;
  // Marked as drawn first, so that assigning the module has a state to flush.
  m.GetBarProtected().SetDrawn(true);
  m.SetDrawModule(&module);
  EXPECT_EQ(module.DrawingMenu(), &m);
  EXPECT_FALSE(m.GetBarProtected().Drawn() && m.GetBarProtected().HasBarDoubleBuffer());
  EXPECT_TRUE(m.GetBarProtected().UpdatePopupHeight());  // flushed

  fakes::FakeCanvas c;
  int w = 10, h = 10;
  item.OnMeasureItem.Fn_(item, c, w, h);
  EXPECT_EQ(module.measures, 1);
  // The module's size plus the side bar beside a top-level item.
  EXPECT_EQ(w, 100 + 32 + 1);
  EXPECT_EQ(h, 20);
  item.OnAdvancedDrawItem.Fn_(item, c, Rect(0, 0, 200, 20), odSelected);
  EXPECT_EQ(module.draws, 1);

  // The menu's own measure event comes first and can stop the module.
  m.OnMeasureMenuItem = [](TMenu&, TMenuItem&, TCanvas&, int&, int&, bool, bool& defaultMeasure) {
    // Clearing the flag here keeps the module from being asked: its count stays at 1 although the
    // item is measured a second time.
    defaultMeasure = false;
  };
  item.OnMeasureItem.Fn_(item, c, w, h);
  EXPECT_EQ(module.measures, 1);
}

TEST(BarPopupMenu, FreeingTheModuleLeavesNone) {
  TBcBarPopupMenu m, other;
  {
    RecordingModule module;
    m.SetDrawModule(&module);
    // A module reports one drawing menu at a time, the last it was assigned to. Its destructor
    // still has to clear the pointer in both menus, which the checks after the block show.
    other.SetDrawModule(&module);  // the module now draws for the other menu
    EXPECT_EQ(module.DrawingMenu(), &other);
  }
  EXPECT_EQ(m.DrawModule(), nullptr);
  EXPECT_EQ(other.DrawModule(), nullptr);
  // Without a module items measure with the default rules only.
  TMenuItem& item = m.Items().Add(u"x");
  fakes::FakeCanvas c;
  int w = 10, h = 10;
  item.OnMeasureItem.Fn_(item, c, w, h);
  EXPECT_EQ(w, 10 + 33);
}

TEST(BarPopupMenu, ModuleOutlivedByNoMenu) {
  RecordingModule module;
  {
    TBcBarPopupMenu m;
    // The opposite order of lifetimes: the menu goes first and has to take itself out of the
    // module, or RedrawMenus below would reach a destroyed menu.
    m.SetDrawModule(&module);
  }
  EXPECT_EQ(module.DrawingMenu(), nullptr);
  module.RedrawMenus();  // nothing to redraw
}

TEST(BarPopupMenu, RedrawMenusAssignsTheModuleAgain) {
  TBcBarPopupMenu m;
  RecordingModule module;
  m.SetDrawModule(&module);
  // A sized buffer and a cleared height flag give RedrawMenus something to undo; without them the
  // two checks after it could pass with no effect.
  m.GetBarProtected().GetBarDoubleBuffer().SetSize(32, 10);
  m.GetBarProtected().SetUpdatePopupHeight(false);
  module.RedrawMenus();
  EXPECT_FALSE(m.GetBarProtected().HasBarDoubleBuffer());
  EXPECT_TRUE(m.GetBarProtected().UpdatePopupHeight());
  EXPECT_EQ(m.DrawModule(), &module);
  m.SetDrawModule(nullptr);
  EXPECT_EQ(module.DrawingMenu(), nullptr);
}

TEST(BarPopupMenu, MeasuringAddsBarShortLineAndPopupHeight) {
  TBcBarPopupMenu m;
  TMenuItem& a = m.Items().Add(u"A");
  TMenuItem& b = m.Items().Add(u"B");
  TMenuItem& hidden = m.Items().Add(u"H");
  hidden.SetVisible(false);
  TMenuItem& col2 = m.Items().Add(u"C");
  col2.SetBreak(TMenuBreak::mbBarBreak);
  TMenuItem& after = m.Items().Add(u"D");
  TMenuItem& sub = a.Add(u"Sub");
  // This style adds 10 to the width of every item measured below, whether or not the bar is beside
  // it.
  m.Separators().SetSeparatorStyle(TSeparatorStyle::ssShortLine);
  m.Popup(0, 0);
  fakes::FakeCanvas c;
  struct Case {
    // Each item starts at 50 by 18. In the first column the width grows by 10 and by the bar's 33,
    // to 93; later columns and submenus have no bar and stop at 60. The hidden item gets the bar's
    // width too, since its place is in the first column.
    TMenuItem* item;
    int width;
  } cases[] = {
      {&a, 50 + 10 + 33}, {&b, 50 + 10 + 33}, {&col2, 60}, {&after, 60}, {&sub, 60}, {&hidden, 93},
  };
  for (const auto& cs : cases) {
    int w = 50, h = 18;
    cs.item->OnMeasureItem.Fn_(*cs.item, c, w, h);
    EXPECT_EQ(w, cs.width) << Utf16ToUtf8(cs.item->Caption());
  }
  // Only visible items of the first column add to the bar's height.
  EXPECT_EQ(m.GetBarProtected().PopupHeight(), 36);

  m.Bar().SetVisible(false);
  int w = 50, h = 18;
  a.OnMeasureItem.Fn_(a, c, w, h);
  // Without the bar, only the 10 of the short line is added to 50.
  EXPECT_EQ(w, 60);
}

TEST(BarPopupMenu, DrawPlanLeavesRoomForTheBar) {
  TBcBarPopupMenu m;
  TMenuItem& top = m.Items().Add(u"Top");
  TMenuItem& sub = top.Add(u"Sub");
  fakes::FakeCanvas c;
  // Width and space together take 32 from the item: on the left its rectangle starts at 32, on the
  // right it ends at 200 - 32 = 168.
  m.Bar().SetWidth(30);
  m.Bar().SetSpace(2);
  TItemDrawPlan left = PlanItemDraw(m, top, c, Rect(0, 10, 200, 30), 0, m.ItemBarVisible(top));
  EXPECT_TRUE(left.BarShown);
  EXPECT_EQ(left.ItemRect, Rect(32, 10, 200, 30));
  m.Bar().SetSide(TSide::sRight);
  TItemDrawPlan right = PlanItemDraw(m, top, c, Rect(0, 10, 200, 30), 0, m.ItemBarVisible(top));
  EXPECT_EQ(right.ItemRect, Rect(0, 10, 168, 30));
  TItemDrawPlan inSub = PlanItemDraw(m, sub, c, Rect(0, 0, 120, 20), 0, m.ItemBarVisible(sub));
  EXPECT_FALSE(inSub.BarShown);
  EXPECT_EQ(inSub.ItemRect, Rect(0, 0, 120, 20));
  m.Separators().SetSeparatorStyle(TSeparatorStyle::ssShortLine);
  // The short line takes 10 from the right edge, 120 to 110, even where no bar is shown.
  EXPECT_EQ(PlanItemDraw(m, sub, c, Rect(0, 0, 120, 20), 0, false).ItemRect, Rect(0, 0, 110, 20));
  RecordingModule module;
  module.keepDefault = false;
  m.SetDrawModule(&module);
  // When the module turns default drawing off, it gets the full rectangle: the 10 of the short
  // line is not taken off.
  TItemDrawPlan byModule = PlanItemDraw(m, sub, c, Rect(0, 0, 120, 20), 0, false);
  EXPECT_FALSE(byModule.DefaultDraw);
  EXPECT_EQ(byModule.ItemRect, Rect(0, 0, 120, 20));
}

TEST(BarPopupMenu, PopupAndTopLevelChangesInvalidateTheBar) {
  fakes::FakeMenuPlatform platform;
  TBcBarPopupMenu m;
  m.SetPlatform(&platform);
  TMenuItem& top = m.Items().Add(u"Top");
  TMenuItem& sub = top.Add(u"Sub");
  TBcBarProtected& bp = m.GetBarProtected();
  // Puts the bar into a known drawn state with a height of 120, so that each action below shows by
  // itself what it clears. It is called again before each action that would otherwise start from
  // cleared values.
  auto drawnState = [&] {
    bp.SetUpdatePopupHeight(false);
    bp.SetPopupHeight(120);
    bp.SetDrawn(true);
  };
  drawnState();
  sub.SetCaption(u"Other");  // not top level: the bar stays
  EXPECT_TRUE(bp.Drawn());
  EXPECT_EQ(bp.PopupHeight(), 120);
  top.SetCaption(u"Changed");
  EXPECT_FALSE(bp.Drawn());
  EXPECT_TRUE(bp.UpdatePopupHeight());
  EXPECT_EQ(bp.PopupHeight(), 0);

  drawnState();
  platform.cursor = {40, 50};
  // Opening the menu restarts the height but keeps the drawn mark, unlike the change of a
  // top-level caption above.
  m.PopupAtCursor();
  EXPECT_TRUE(bp.UpdatePopupHeight());
  EXPECT_EQ(bp.PopupHeight(), 0);
  EXPECT_TRUE(bp.Drawn());  // the image is checked against the new height when drawn
  ASSERT_EQ(platform.popups.size(), 1u);
  EXPECT_EQ(platform.popups[0], (TPoint{40, 50}));

  drawnState();
  m.RefreshMenu(true, false);
  EXPECT_FALSE(bp.Drawn());
  EXPECT_EQ(platform.rebuilds, 1);
  // With false as the first argument no rebuild is asked for, so the total stays at 1.
  m.RefreshMenu(false, false);
  EXPECT_EQ(platform.rebuilds, 1);
  // The returned buffer is not used; the call is there so that the flush has one to drop.
  m.GetBarProtected().GetBarDoubleBuffer();
  m.FlushDoubleBuffer();
  EXPECT_FALSE(bp.HasBarDoubleBuffer());
  EXPECT_EQ(platform.rebuilds, 1);  // the popup rebuilds nothing on a flush

  m.SetMenuWindowHandle(0x1234);
  EXPECT_EQ(m.MenuWindowHandle(), 0x1234u);
}

TEST(BarMainMenu, BarBesideTheFirstDropDownAndRefreshes) {
  fakes::FakeMenuPlatform platform;
  TBcCustomBarMainMenu m;
  m.SetPlatform(&platform);
  // A hidden item in first place shows that the bar goes with the first visible drop-down: Open
  // under File has it, Copy under Edit does not, and File itself sits in the menu bar.
  TMenuItem& hiddenFirst = m.Items().Add(u"Hidden");
  hiddenFirst.SetVisible(false);
  TMenuItem& file = m.Items().Add(u"File");
  TMenuItem& edit = m.Items().Add(u"Edit");
  TMenuItem& open = file.Add(u"Open");
  TMenuItem& copy = edit.Add(u"Copy");
  EXPECT_FALSE(m.ItemBarVisible(file));
  EXPECT_TRUE(m.ItemBarVisible(open));
  EXPECT_FALSE(m.ItemBarVisible(copy));
  EXPECT_TRUE(IsMenuBarItem(file));
  EXPECT_FALSE(IsMenuBarItem(open));
  EXPECT_FALSE(IsPopupTopItem(file));

  // A main menu with a window redraws its bar on a light refresh; style changes rebuild.
  m.RefreshMenu(false, false);
  // Without a window handle there is no menu bar to redraw, so the same call counts only after the
  // handle is set.
  EXPECT_EQ(platform.drawMenuBars, 0);
  m.SetWindowHandle(77);
  m.RefreshMenu(false, false);
  EXPECT_EQ(platform.drawMenuBars, 1);
  m.SetMenuStyle(TBcMenuStyle::msAuto);  // unchanged: nothing
  EXPECT_EQ(platform.rebuilds, 0);
  m.SetMenuStyle(TBcMenuStyle::msWindowsXP);
  EXPECT_EQ(platform.drawMenuBars, 2);
  // Both counters run through the whole test, so each expected value is the one before plus what
  // the last calls added. The style change adds one to each.
  EXPECT_EQ(platform.rebuilds, 1);
  m.MenuFont().SetSize(12);  // font change notices refresh the bar
  EXPECT_EQ(platform.drawMenuBars, 3);
  m.FlushDoubleBuffer();
  EXPECT_EQ(platform.rebuilds, 2);
  m.SetUseSystemFont(false);
  EXPECT_EQ(platform.drawMenuBars, 4);
  m.SetUseSystemFont(true);
  // The two font switches together add one rebuild, from 2 to 3.
  EXPECT_EQ(platform.rebuilds, 3);
  // Hiding the bar of a main menu with a window refreshes its items.
  m.Bar().SetVisible(false);
  EXPECT_EQ(platform.rebuilds, 4);
  m.SetMenuWindowHandle(5);  // ignored by a main menu
  RecordingModule module;
  m.SetDrawModule(&module);
  EXPECT_EQ(platform.rebuilds, 5);
  // Changing the module leaves the hidden item hooked, and its visibility is as it was before.
  EXPECT_TRUE(hiddenFirst.OnAdvancedDrawItem);
  EXPECT_FALSE(hiddenFirst.Visible());
}

TEST(BarMenus, OperatingSystemFlagsAndStyle) {
  struct Case {
    bool nt;
    int major, minor;
    bool win98plus, winxp, win2k;
  } cases[] = {
      {false, 4, 0, false, false, false}, {false, 4, 10, true, false, false}, {true, 4, 0, false, false, false},
      {true, 5, 0, true, false, true},    {true, 5, 1, true, true, true},     {true, 6, 0, true, false, true},
      {true, 6, 1, true, true, true},     {true, 6, 3, true, true, true},     {true, 10, 0, true, false, true},
  };
  for (const auto& c : cases) {
    TBarMenusOsFlags f = ComputeBarMenusOsFlags(c.nt, c.major, c.minor);
    EXPECT_EQ(f.IsWin98Plus, c.win98plus) << c.major << "." << c.minor;
    EXPECT_EQ(f.IsWinXP, c.winxp) << c.major << "." << c.minor;
    EXPECT_EQ(f.IsWin2K, c.win2k) << c.major << "." << c.minor;
  }
  TBcBarPopupMenu m;
  // The menu already exists when the version changes, so its actual style has to be worked out on
  // each request, not kept from construction.
  SetBarMenusOsVersion(true, 10, 0);
  EXPECT_EQ(m.GetActualMenuStyle(), TBcMenuStyle::msStandard);
  SetBarMenusOsVersion(true, 6, 1);
  EXPECT_EQ(m.GetActualMenuStyle(), TBcMenuStyle::msWindowsXP);
  // A style set explicitly wins over the version, which is still 6.1 here and gave the XP style
  // just before.
  m.SetMenuStyle(TBcMenuStyle::msStandard);
  EXPECT_EQ(m.GetActualMenuStyle(), TBcMenuStyle::msStandard);
  // The version is shared by the whole program and outlives this test, so it is left at 10.0 and
  // not at 6.1.
  SetBarMenusOsVersion(true, 10, 0);
}

TEST(BarMenus, TranslucencyAndFlatFrameDecisions) {
  struct T {
    bool window, available, popup, layered;
    int opacity;
    bool apply;
  } t[] = {
      {true, true, true, false, 200, true},  {true, true, true, false, 255, false},
      {true, true, true, true, 200, false},  {false, true, true, false, 200, false},
      {true, false, true, false, 200, false}, {true, true, false, false, 200, false},
      {true, true, true, false, 0, true},
  };
  for (const auto& c : t)
    EXPECT_EQ(ShouldApplyTranslucency(c.window, c.available, c.popup, c.layered, TOpacity(c.opacity)), c.apply)
        << c.window << c.available << c.popup << c.layered << " " << c.opacity;

  struct F {
    bool window, designing, flat, own, bit0, popup;
    bool draw, first, region;
  } f[] = {
      {true, false, true, false, false, true, true, true, true},
      {true, false, true, false, true, true, true, false, false},
      {true, false, true, false, false, false, true, true, false},
      {true, false, false, false, false, true, false, false, false},
      {true, true, true, false, false, true, false, false, false},
      {true, false, true, true, false, true, false, false, false},
      {false, false, true, false, false, true, false, false, false},
  };
  for (const auto& c : f) {
    TFlatFrameDecision d = DecideFlatFrame(c.window, c.designing, c.flat, c.own, c.bit0, c.popup);
    EXPECT_EQ(d.Draw, c.draw);
    EXPECT_EQ(d.FirstTime, c.first);
    EXPECT_EQ(d.SetRegion, c.region);
  }
}

TEST(BarMenus, ItemPlaceHelpers) {
  TBcBarPopupMenu m;
  TMenuItem& a = m.Items().Add(u"A");
  TMenuItem& hiddenBreak = m.Items().Add(u"B");
  hiddenBreak.SetVisible(false);
  hiddenBreak.SetBreak(TMenuBreak::mbBreak);
  TMenuItem& c = m.Items().Add(u"C");
  TMenuItem& d = m.Items().Add(u"D");
  d.SetBreak(TMenuBreak::mbBarBreak);
  // E has no break of its own; it is in a later column because the visible D above it starts one.
  TMenuItem& e = m.Items().Add(u"E");
  TMenuItem& sub = a.Add(u"Sub");
  EXPECT_FALSE(InLaterColumn(a));
  EXPECT_TRUE(InLaterColumn(hiddenBreak));  // its own break counts
  EXPECT_FALSE(InLaterColumn(c));           // a hidden break above does not
  EXPECT_TRUE(InLaterColumn(d));
  EXPECT_TRUE(InLaterColumn(e));
  // An item in no menu must be accepted by the helpers: it is in no later column and has no menu
  // interface until an owner is set.
  TMenuItem loose;
  EXPECT_FALSE(InLaterColumn(loose));
  EXPECT_TRUE(IsPopupTopItem(a));
  EXPECT_FALSE(IsPopupTopItem(sub));
  EXPECT_FALSE(IsMenuBarItem(a));
  EXPECT_EQ(GetItemMenuIntf(sub), static_cast<IBarMenusIntf*>(&m));
  EXPECT_EQ(GetItemMenuIntf(loose), nullptr);
  loose.SetOwner(&m);
  EXPECT_EQ(GetItemMenuIntf(loose), static_cast<IBarMenusIntf*>(&m));
  // An ordinary popup menu does not offer the bar menu interface, so the lookup gives null, as it
  // does for a null menu.
  TPopupMenu plain;
  EXPECT_EQ(GetMenuIntf(&plain), nullptr);
  EXPECT_EQ(GetMenuIntf(nullptr), nullptr);

  // Width is right minus left, 10 - 3, and height is bottom minus top, 20 - 4; neither counts an
  // extra edge pixel.
  EXPECT_EQ(RectWidth(Rect(3, 4, 10, 20)), 7);
  EXPECT_EQ(RectHeight(Rect(3, 4, 10, 20)), 16);
  TBitmap bmp(12, 5);
  EXPECT_EQ(BitmapRect(&bmp), Rect(0, 0, 12, 5));
  EXPECT_EQ(BitmapRect(nullptr), Rect(0, 0, 0, 0));
}

}  // namespace
}  // namespace vr
