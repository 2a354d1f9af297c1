// Draws tray menu items with look sections read from arbitrary .ini bytes, taken at a
// load or (as before a popup after an edit) through the look source: the first byte
// chooses the drawing mode, which item is highlighted, a malformed background colour
// and the path the look takes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "barmenu/pixels.hpp"
#include "platform/ini.hpp"
#include "fakes/recording_message_boxes.hpp"
#include "shell/tray_drawing.hpp"

using SilentBoxes = vr::fakes::RecordingMessageBoxes;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  using namespace vr;
  const uint8_t ctl = data[0];
  MemIniFile ini;
  ini.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  shell::CustomStyleMenuItems = ctl % 5;
  shell::CustomHColorStart = u"$00D7911C";
  shell::CustomHColorEnd = (ctl & 0x80) ? u"bad" : u"$00ECD0AE";
  shell::CustomColorBckgStart = (ctl & 0x10) ? u"$00GG" : u"$00EEEEEE";
  shell::CustomColorBckgEnd = u"$00EEEEEE";
  shell::CustomStyleHighLight = (ctl >> 3) % 6;
  SilentBoxes boxes;
  shell::TrayMenuDrawing drawing(boxes, [] {});
  TBcBarPopupMenu left, right;
  drawing.Install(left, right);
  if (ctl & 0x08) {
    // No mark: the look is taken again before every popup.
    drawing.SetLookSource({[] { return std::string(); }, [&] { return shell::TakeTrayLook(nullptr, ini); }});
    drawing.TakeLookIfChanged();
  } else {
    drawing.Refresh(nullptr, ini);
  }
  // Items named like the default keys and a big submenu.
  TMenuItem& nc = right.Items().Add(u"N&C");
  for (int i = 0; i < 7; ++i) nc.Add(u"x");
  right.Items().Add(u"-").SetHint(u"NC");
  right.Items().Add(u"A #13 B");
  TBitmap screen(120, 120);
  BitmapCanvas canvas(screen);
  for (int i = 0; i < right.Items().Count(); ++i) {
    bool dd = true;
    TOwnerDrawState st = (ctl & 0x40) ? odSelected : 0;
    if (ctl & 0x20) st |= odChecked;
    drawing.DrawItem(false, right, right.Items().Items(i), canvas, TRect{0, i * 20, 120, i * 20 + 20}, st, dd);
    int w = 10, h = 20;
    bool dm = true;
    drawing.MeasureItem(false, right.Items().Items(i), canvas, w, h, dm);
  }
  return 0;
}
