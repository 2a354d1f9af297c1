// The click of a text-key message item (a TextMenu entry): what the message window
// or the PDF window shows and how large the message window becomes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "shell/ini_sections.hpp"

namespace vr::shell {

inline constexpr std::u16string_view kTextKeySyntaxError =
    u"Syntax error in the TextKey section.\rCheck if FLASH, RTF or PDF Option is correct.";

enum class MessageKind { Invalid, Flash, Rtf, Pdf };

// Text measuring in "Tahoma" at a size in points.
struct TextMeasure {
  std::function<int(std::u16string_view text, int fontSize)> width;
  std::function<int(std::u16string_view text, int fontSize)> lineHeight;
};

struct MessageItemPlan {
  MessageKind kind = MessageKind::Invalid;
  std::u16string mode;  // the entry's mode in capitals
  // Sizes (outer window, rich edit, title panel); set for FLASH and RTF.
  int windowWidth = 0, windowHeight = 0;
  int richWidth = 0, richHeight = 0;
  int panelWidth = 0;
  int picture = -1;       // Image1..Image5 as 0..4; -1 leaves the pictures as they are
  std::u16string header;  // caption of the window and of the title panel
  std::u16string text;    // FLASH: the prepared text
  std::u16string fileName;  // RTF and PDF
  int fontSize = 0;         // FLASH: also the size of the program's later message boxes
  int32_t fontColor = 0, backColor = 0;
};

// The picture a picture number shows (-1: none changes).
int MessagePicture(int32_t number);

// The file of an RTF or PDF item: the content trimmed, every pair of apostrophes removed.
std::u16string MessageFileName(std::u16string_view content);

// The FLASH text as shown: "#13" as a carriage return, "&#44;" as a comma.
std::u16string PrepareFlashText(std::u16string_view content);

// Plans one click. The entry's mode is stored back in capitals.
MessageItemPlan PlanMessageItem(TextMenuEntry& entry, const TextMeasure& measure);

}  // namespace vr::shell
