// Drives TExecuteACME the way the options window does: register, answer the
// challenges, finalize until the certificate comes. Shared by the acmeorder
// tool and the tests.
#pragma once

#include <string>
#include <vector>

#include "acme/execute_acme.hpp"

namespace acmetest {

struct OrderOptions {
  std::string directory;
  std::string caRoot;  // PEM file of trust anchors (empty: the system's)
  std::string domain;
  std::vector<std::string> sans;
  std::string challenge = "http-01";
  int httpPort = 0;
  std::string dnsSetTxtURL;
  std::string accountKeyFile, domainKeyFile;  // made when missing
  std::string outDir;                         // empty: nothing written
  std::string contact;
  bool wrongKeyAuthorization = false;  // serve a wrong answer (tests)
  int finalizeAttempts = 30;
  int timeoutSeconds = 60;
};

struct OrderResult {
  bool ok = false;
  int errors = 0;            // OnError calls
  std::string error;         // the last OnError text (UTF-8)
  int done = 0;              // OnDone calls
  vr::acme::TStringList certificate;
  std::string certificatePath;
  bool timedOut = false;
};

OrderResult RunOrder(const OrderOptions& options);

// Revokes a PEM certificate with the domain key; true on OnDone.
OrderResult RunRevoke(const OrderOptions& options, const vr::acme::TStringList& certificate, int reason);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

}  // namespace acmetest
