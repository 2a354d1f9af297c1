// Which links the program opens: http, https and mailto, nothing else.
#include <gtest/gtest.h>

#include <string>

#include "platform/link_policy.hpp"

TEST(LinkPolicy, WebAndMailAddressesOpenEverythingElseDoesNot) {
  struct Case {
    const char16_t* link;
    bool opens;
  } cases[] = {
      {u"http://www.example.org/", true},
      {u"https://www.example.org/path?q=1#top", true},
      {u"HTTPS://EXAMPLE.ORG", true},
      {u"mailto:someone@example.org", true},
      {u"MailTo:someone@example.org?subject=Hi", true},
      {u"  https://example.org  ", true},  // the blanks a rich edit's link range may hold
      {u"file:///C:/Windows/System32/calc.exe", false},
      {u"file://host/share/page.html", false},
      {u"\\\\host\\share\\page.html", false},  // UNC: would send the user's credentials
      {u"//host/share/page.html", false},
      {u"javascript:alert(1)", false},
      {u"JavaScript:void(0)", false},
      {u"vbscript:msgbox(1)", false},
      {u"C:\\Windows\\System32\\calc.exe", false},  // a bare path
      {u"calc.exe", false},
      {u"shell:startup", false},
      {u"ms-settings:", false},
      {u"ftp://example.org/", false},
      {u"http://", false},
      {u"https:///etc/passwd", false},
      {u"http://\\\\host\\share", false},
      {u"mailto:", false},
      {u"https://exa\nmple.org", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    const std::u16string link(c.link);
    EXPECT_EQ(vr::IsOpenableLink(link), c.opens) << std::string(link.begin(), link.end());
  }
  EXPECT_EQ(vr::OpenableLink(u"  https://example.org \r\n"), u"https://example.org");
}
