/*
 * Fills the licence page with a fixed text built into the program. The base page does its own
 * set-up first and the body is set after it, so a change of wording needs only a change of the
 * constant.
 */
#include "options/win/text_pages_ids.h"
#include "options/win/text_pages_win.hpp"

namespace vr::options::win {

namespace {

// The licence and acknowledgements text.
constexpr char16_t kLicenceText[] =
    u"Vantorel\r\n\r\n"
    u"Vantorel is free to use for running a local server stack. It comes without any warranty: "
    u"use it at your own risk.\r\n\r\n"
    u"It uses OpenSSL (https://www.openssl.org/), licensed under the Apache License 2.0, and "
    u"pugixml (https://pugixml.org/), licensed under the MIT License.\r\n\r\n"
    u"Questions and reports: https://www.harbex.example/\r\n";

}  // namespace

LicencePage::LicencePage(std::optional<uint32_t> colour) : TextPage(IDD_LICENCE_PAGE, colour) {}

bool LicencePage::OnInit() {
  TextPage::OnInit();
  SetBody(kLicenceText);
  return false;
}

}  // namespace vr::options::win
