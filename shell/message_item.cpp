/*
 * Works out how a message item's window will look, without showing or opening anything.
 * PlanMessageItem picks the kind from the entry's mode, copies the shared look and then either
 * sizes the window from measured text (FLASH) or takes a file name (RTF and PDF). The caller
 * supplies the text measuring, so no drawing surface is needed here.
 */
#include "shell/message_item.hpp"

#include <algorithm>
#include <vector>

#include "platform/strings.hpp"
#include "shell/splash.hpp"

namespace vr::shell {

namespace {

// Copies in one pass and never rescans inserted text. The searched text must not be empty, or the
// position would stop advancing.
std::u16string Replace(std::u16string_view s, std::u16string_view from, std::u16string_view to) {
  std::u16string out;
  size_t pos = 0;
  for (;;) {
    size_t hit = s.find(from, pos);
    if (hit == std::u16string_view::npos) break;
    out.append(s.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

int CountOf(std::u16string_view s, std::u16string_view part) {
  int n = 0;
  for (size_t pos = s.find(part); pos != std::u16string_view::npos; pos = s.find(part, pos + part.size())) ++n;
  return n;
}

}  // namespace

// Negative numbers become -1, 0 to 4 stay, and larger ones fall back to 0: -3 gives -1 and 7 gives
// 0.
int MessagePicture(int32_t number) {
  if (number < 0) return -1;
  if (number > 4) return 0;
  return number;
}

// Removes doubled single quotes wherever they stand; a lone one remains part of the name.
std::u16string MessageFileName(std::u16string_view content) {
  return Replace(TrimCtl(content), u"''", u"");
}

std::u16string PrepareFlashText(std::u16string_view content) {
  return Replace(Replace(content, u"#13", u"\r"), u"&#44;", u",");
}

MessageItemPlan PlanMessageItem(TextMenuEntry& entry, const TextMeasure& measure) {
  MessageItemPlan plan;
  // Writes the upper-case mode back into the caller's entry, even when the mode is unknown and the
  // plan returns with nothing else filled in.
  entry.mode = AsciiUpperCase(entry.mode);
  plan.mode = entry.mode;
  if (entry.mode == u"FLASH") plan.kind = MessageKind::Flash;
  else if (entry.mode == u"RTF") plan.kind = MessageKind::Rtf;
  else if (entry.mode == u"PDF") plan.kind = MessageKind::Pdf;
  else return plan;

  plan.header = entry.header;
  plan.picture = MessagePicture(entry.picture);
  plan.fontSize = entry.fontSize;
  plan.fontColor = entry.fontColor;
  plan.backColor = entry.backColor;

  if (plan.kind == MessageKind::Flash) {
    // Each line measured on its own; a text without a line break is one line.
    const int lines = CountOf(entry.content, u"#13") + 1;
    // "&#44;" is turned into a comma first, because its "#" would otherwise cut the line in the
    // loop below.
    std::u16string work = Replace(Replace(entry.content, u"&#44;", u","), u" ", u"-");
    int widest = 0;
    size_t from = 0;
    for (;;) {
      size_t hash = work.find(u'#', from);
      std::u16string piece = Replace(work.substr(from, hash == std::u16string::npos ? std::u16string::npos : hash - from),
                                     u"-", u" ");
      widest = std::max(widest, measure.width(piece, entry.fontSize));
      if (hash == std::u16string::npos) break;
      from = hash + 1;
    }
    // With a widest line of 200 and a width change of 10, w is 260 and the window 271. Two lines
    // of height 20 give h = 100, so the text area is 150 high and the window 238.
    const int w = widest + entry.widthChange + 50;
    // In 64 bits: a tall line times many lines would wrap in int to a negative height;
    // beyond 650 every height ends as the same capped window.
    const int64_t h = int64_t(measure.lineHeight(entry.content, entry.fontSize)) * lines + 60;
    plan.richWidth = w;
    plan.windowWidth = w + 11;
    if (h >= 650) {
      plan.richHeight = 650;
      plan.windowHeight = 740;
    } else {
      plan.richHeight = int(h) + 50;
      plan.windowHeight = int(h) + 138;
    }
    plan.panelWidth = w;
    plan.text = PrepareFlashText(entry.content);
  } else {
    plan.fileName = MessageFileName(entry.content);
    // RTF gets a fixed height and only its widths follow the entry; for PDF the sizes keep the
    // plan's initial values.
    if (plan.kind == MessageKind::Rtf) {
      plan.windowHeight = 740;
      plan.richHeight = 650;
      plan.richWidth = 750 + entry.widthChange;
      plan.windowWidth = 759 + entry.widthChange;
      plan.panelWidth = 745 + entry.widthChange;
    }
  }
  return plan;
}

}  // namespace vr::shell
