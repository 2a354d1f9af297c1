// What the DNS challenge dialog shows: the TXT record's name inside the
// registered domain, its value, and the zone-file line.
#pragma once

#include <string>

namespace vr::certs {

struct TDnsChallengeText {
  std::u16string Entry;  // "_acme-challenge" or "_acme-challenge." + subdomain
  std::u16string Value;  // the digest
  std::u16string Zone;   // Entry + " IN TXT \"" + Value + "\""
};

// The registered domain is the last two labels of the name; what comes before
// them is the subdomain, whose leading "*" label (a wildcard) is dropped.
TDnsChallengeText MakeDnsChallengeText(const std::u16string& domain, const std::u16string& digest);

}  // namespace vr::certs
