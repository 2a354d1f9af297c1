// The result of putting text on the clipboard, shared by every copy of the program and by
// the ports that stand for the clipboard in tests. The Win32 writer is
// platform/win/clipboard_win.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vr {

// The steps of a copy, in the order they are taken: the text is made ready before the
// clipboard is opened and emptied, so a failure before Set leaves it as it was.
enum class ClipboardStep { Alloc, Lock, Open, Empty, Set };

// A copy that did not happen.
struct ClipboardFailure {
  ClipboardStep step = ClipboardStep::Open;
  uint32_t error = 0;      // the system's error code of the failed step (0: none given)
  std::u16string message;  // the step's text, then the system's text of the error
};

// Nothing when the text is on the clipboard.
using ClipboardResult = std::optional<ClipboardFailure>;

// What the user is told of a step that failed, e.g. "The clipboard cannot be opened;
// another program may be using it."
std::u16string ClipboardStepText(ClipboardStep step);

// The failure of `step`, its message the step's text followed by `systemText` when given.
ClipboardFailure MakeClipboardFailure(ClipboardStep step, uint32_t error, const std::u16string& systemText = {});

// What a window tells of a failed copy: its own line (e.g. "The IP could not be copied to
// the clipboard."), a line break and the failure's message.
std::u16string CopyFailedText(std::u16string_view lead, const ClipboardFailure& failure);

}  // namespace vr
