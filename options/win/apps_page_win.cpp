/*
 * Shows in a text page the lines that switching the about box returns, working on the ini file
 * that belongs to the program's executable.
 */
#include "options/options_form.hpp"
#include "options/win/text_pages_ids.h"
#include "options/win/text_pages_win.hpp"
#include "platform/exceptions.hpp"
#include "shell/program_start.hpp"
#include "shell/win/shell_win.hpp"

namespace vr::options::win {

AppsPage::AppsPage(OptionsContext& context, std::optional<uint32_t> colour)
    : TextPage(IDD_APPS_PAGE, colour), context_(context) {}

void AppsPage::SwitchAboutBox(bool custom) {
  // Stays empty when opening or switching the ini file throws an Exception, so the page body is
  // then set to an empty text.
  std::vector<std::u16string> lines;
  try {
    shell::win::WinFilePort files;
    MemIniFile ini(vr::IniFileNameForExe(context_.host.exePath), files);
    lines = options::SwitchAboutBox(ini, custom);
  } catch (const Exception&) {
  }
  std::u16string text;
  for (const auto& l : lines) text += l + u"\r\n";
  SetBody(text);
}

}  // namespace vr::options::win
