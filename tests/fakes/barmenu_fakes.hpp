// Fakes for the bar menu model's ports in native tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "barmenu/bar_menus.hpp"
#include "barmenu/graphics.hpp"
#include "barmenu/menus.hpp"

namespace vr::fakes {

// A canvas whose text is 7 pixels per character and 13 pixels high.
class FakeCanvas : public TCanvas {
 public:
  TSize TextExtent(std::u16string_view text) override { return TSize{int(text.size()) * 7, 13}; }
};

// Records what the menus ask of the window system.
class FakeMenuPlatform : public IMenuPlatform {
 public:
  int rebuilds = 0;
  int drawMenuBars = 0;
  std::vector<TPoint> popups;
  TPoint cursor{0, 0};
  void RebuildMenu(TMenu&) override { ++rebuilds; }
  void Popup(TMenu&, int x, int y) override { popups.push_back({x, y}); }
  TPoint CursorPos() override { return cursor; }
  void DrawMenuBar(TMenu&) override { ++drawMenuBars; }
};

// Pictures by path; an unknown path fails as a missing file does.
class FakeImageLoader : public IImageLoader {
 public:
  std::map<std::u16string, TBitmap> pictures;
  std::vector<std::u16string> asked;
  TBitmap LoadPicture(const std::u16string& path, int) override {
    asked.push_back(path);
    auto it = pictures.find(path);
    if (it == pictures.end()) throw EImageLoadError(u"Cannot load the picture \"" + path + u"\"");
    return it->second;
  }
};

class FakeSystemColors : public ISystemColors {
 public:
  TColor SysColor(int index) const override { return 0x010101 * index; }
};

}  // namespace vr::fakes
