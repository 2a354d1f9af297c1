// The HTML window's page reader on arbitrary pages, and the addresses of their links as
// the window judges them (where they lead, whose pages they are).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/strings.hpp"
#include "script/html_window.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view page(reinterpret_cast<const char*>(data), size);
  vr::script::THtmlText t = vr::script::HtmlToText(page);
  vr::script::THtmlPageOrigins origins;
  origins.Start(u"C:\\site\\index.html");
  vr::script::THtmlFrameId frame = vr::script::HtmlTopFrame;
  for (const auto& l : t.Links) {
    if (l.Start + l.Length > t.Text.size()) __builtin_trap();
    const std::u16string href = vr::AnsiToUtf16(l.Href);
    (void)vr::script::HtmlPageLocation(href);
    (void)vr::script::HtmlPageSite(href);
    (void)vr::script::IsPageOnThisComputer(href);
    origins.Navigating(href, frame);
    origins.Navigated(href, frame);
    (void)origins.IsOwn(frame);
    frame = (frame + 1) % 3;
  }
  return 0;
}
