#include "certs/dns_challenge.hpp"

namespace vr::certs {

TDnsChallengeText MakeDnsChallengeText(const std::u16string& domain, const std::u16string& digest) {
  // Scanning from the end, the second dot ends the subdomain.
  std::u16string subdomain;
  int dots = 0;
  for (size_t i = domain.size(); i-- > 0;) {
    if (domain[i] == u'.' && ++dots == 2) {
      subdomain = domain.substr(0, i);
      break;
    }
  }
  // A wildcard's own label names no record: "*.example.com" is answered at "_acme-challenge".
  if (subdomain == u"*")
    subdomain.clear();
  else if (subdomain.rfind(u"*.", 0) == 0)
    subdomain.erase(0, 2);
  TDnsChallengeText t;
  t.Entry = subdomain.empty() ? u"_acme-challenge" : u"_acme-challenge." + subdomain;
  t.Value = digest;
  t.Zone = t.Entry + u" IN TXT \"" + digest + u"\"";
  return t;
}

}  // namespace vr::certs
