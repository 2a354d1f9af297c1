/*
 * Fills a text page with the change log, which is read through a Win32 file port from the program
 * directory when the page is initialised.
 */
#include "options/options_form.hpp"
#include "options/win/text_pages_ids.h"
#include "options/win/text_pages_win.hpp"
#include "shell/win/shell_win.hpp"

namespace vr::options::win {

WhatsNewPage::WhatsNewPage(OptionsContext& context, std::optional<uint32_t> colour)
    : TextPage(IDD_WHATS_NEW_PAGE, colour), context_(context) {}

bool WhatsNewPage::OnInit() {
  TextPage::OnInit();
  shell::win::WinFilePort files;
  SetBody(LoadChangeLog(files, context_.progDir));
  return false;
}

}  // namespace vr::options::win
