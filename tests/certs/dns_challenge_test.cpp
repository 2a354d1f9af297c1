// The DNS dialog's texts and the certificate log.
#include <gtest/gtest.h>

#include "certs/cert_log.hpp"
#include "certs/dns_challenge.hpp"

using namespace vr::certs;

TEST(DnsChallengeText, EntryIsTheRecordNameInsideTheRegisteredDomain) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"www.example.com", u"_acme-challenge.www"},
      {u"example.com", u"_acme-challenge"},
      {u"a.b.example.com", u"_acme-challenge.a.b"},
      {u"*.example.com", u"_acme-challenge"},  // the wildcard of the registered domain itself
      {u"*.www.example.com", u"_acme-challenge.www"},
      {u"localhost", u"_acme-challenge"},
  };
  for (const auto& [domain, entry] : cases) {
    const TDnsChallengeText t = MakeDnsChallengeText(domain, u"DiGeSt-_1");
    EXPECT_EQ(t.Entry, entry);
    EXPECT_EQ(t.Value, u"DiGeSt-_1");
    EXPECT_EQ(t.Zone, std::u16string(entry) + u" IN TXT \"DiGeSt-_1\"");
  }
}

namespace {

class RecordingMemo : public ILogMemo {
 public:
  void AddLine(const std::u16string& line) override {
    if (fail) throw std::runtime_error("gone");
    text += (text.empty() ? u"" : u"\r\n") + line;
  }
  void AppendText(const std::u16string& t) override {
    if (fail) throw std::runtime_error("gone");
    text += t;
  }
  void Clear() override { text.clear(); }
  std::u16string text;
  bool fail = false;
};

}  // namespace

TEST(CertLog, EachMemoGetsEveryMessageOnceAndAFailingMemoIsPassedOver) {
  RecordingMemo verify, window;
  TCertLog log;
  log.SetMemos(&verify, &window);
  log.AddLog(u"SSL/TLS DLL: OpenSSL 3");
  log.AddLog(u"first\r\nsecond");
  log.AddLog(u"last");
  for (const auto* m : {&verify, &window}) EXPECT_EQ(m->text, u"SSL/TLS DLL: OpenSSL 3\r\nfirst\r\nsecond\r\nlast");
  verify.fail = true;
  log.AddLog(u"only the window");
  EXPECT_EQ(window.text, u"SSL/TLS DLL: OpenSSL 3\r\nfirst\r\nsecond\r\nlast\r\nonly the window");
  log.Clear();
  EXPECT_TRUE(verify.text.empty() && window.text.empty());
  log.SetMemos(nullptr, &window);
  log.AddLog(u"window only");
  EXPECT_EQ(window.text, u"window only");
}
