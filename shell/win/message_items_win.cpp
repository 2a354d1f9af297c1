/*
 * Turns the click of a text-key item into something on screen. The entry goes through
 * PlanMessageItem, measured with TahomaMeasure, and the kind of the resulting plan picks the way:
 * a warning, the flash window or the PDF window. The windows are members built with the object, so
 * a later message reuses them.
 */
#include "shell/win/message_items_win.hpp"

#include "platform/win/ui/dpi.hpp"
#include "platform/win/ui/fonts.hpp"
#include "platform/win/ui/message_box.hpp"
#include "platform/win/wstr.hpp"

namespace vr::shell::win {

TMessageItems::TMessageItems(HINSTANCE instance) : wait_(instance), flash_(instance), pdf_(instance, lastFileName_) {}

void TMessageItems::MessageItem(TextMenuEntry& entry, const std::function<void(const std::u16string&)>& warn) {
  const MessageItemPlan plan = PlanMessageItem(entry, TahomaMeasure());
  switch (plan.kind) {
    case MessageKind::Invalid:
      if (warn) warn(std::u16string(kTextKeySyntaxError));
      return;
    case MessageKind::Flash:
      messageFontSize_ = plan.fontSize;
      // The size of the program's message boxes from now on.
      ui::SetMessageFontSize(plan.fontSize);
      [[fallthrough]];
    case MessageKind::Rtf:
      // A Flash plan falls through to here as well; the test keeps it from replacing the last file
      // name.
      if (plan.kind == MessageKind::Rtf) lastFileName_ = plan.fileName;
      flash_.Apply(plan);
      flash_.Show();
      return;
    case MessageKind::Pdf:
      lastFileName_ = plan.fileName;
      pdf_.Open(plan.header, plan.fileName);
      return;
  }
}

TextMeasure TahomaMeasure() {
  auto measure = [](std::u16string_view text, int size) {
    return ui::MeasureText(ui::Font(ui::PointFont(L"Tahoma", size), ui::kDesignDpi), vr::win::W(text));
  };
  return {[measure](std::u16string_view t, int size) { return static_cast<int>(measure(t, size).cx); },
          [measure](std::u16string_view t, int size) { return static_cast<int>(measure(t, size).cy); }};
}

}  // namespace vr::shell::win
