/*
 * Turns a failed clipboard step into the text the user reads: the step picks a sentence, the
 * system's own text may follow it, and a window's lead line goes on top.
 */
#include "platform/clipboard.hpp"

namespace vr {

std::u16string ClipboardStepText(ClipboardStep step) {
  switch (step) {
    case ClipboardStep::Alloc: return u"There is not enough memory for the text.";
    case ClipboardStep::Lock: return u"The memory for the text cannot be locked.";
    case ClipboardStep::Open: return u"The clipboard cannot be opened; another program may be using it.";
    case ClipboardStep::Empty: return u"The clipboard cannot be emptied.";
    case ClipboardStep::Set: return u"The clipboard did not take the text.";
  }
  // Reached only by a step value outside the enum.
  return u"The text could not be put on the clipboard.";
}

ClipboardFailure MakeClipboardFailure(ClipboardStep step, uint32_t error, const std::u16string& systemText) {
  ClipboardFailure f;
  f.step = step;
  f.error = error;
  f.message = ClipboardStepText(step);
  // Without system text, no trailing space is left.
  if (!systemText.empty()) f.message += u" " + systemText;
  return f;
}

std::u16string CopyFailedText(std::u16string_view lead, const ClipboardFailure& failure) {
  return std::u16string(lead) + u"\n" + failure.message;
}

}  // namespace vr
