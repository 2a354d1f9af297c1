// Keys made once per test program (4096-bit generation takes a while).
#pragma once

#include <string>

#include "acme/acme_crypto.hpp"

namespace testkeys {

inline const std::string& Plain2048() {
  static const std::string pem = vr::acme::GeneraRSAKey(u"", 2048);
  return pem;
}

inline const std::string& Plain4096() {
  static const std::string pem = vr::acme::GeneraRSAKey(u"", 4096);
  return pem;
}

}  // namespace testkeys
