// acmeorder: orders a certificate from any ACME CA through TExecuteACME, the way
// the options window does. A test tool; see tests/README.md.
#include <cstdio>
#include <cstring>
#include <string>

#include "support/acme_order.hpp"

namespace {

// Exit code 2 marks a wrong command line, apart from 1 for an order that failed.
int Usage() {
  std::fprintf(stderr,
               "usage: acmeorder --directory URL [--ca-root PEM] --domain NAME [--san NAME]...\n"
               "                 --challenge http-01|dns-01 [--http-port N] [--dns-set-txt URL]\n"
               "                 --account-key FILE --domain-key FILE --out DIR [--contact EMAIL]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Unbuffered, so that output reaches a pipe or log at once, even if the process is stopped half
  // way.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  acmetest::OrderOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Each option takes a value, so a last argument standing alone is an error.
    if (i + 1 >= argc) return Usage();
    const std::string v = argv[++i];
    // A repeated option replaces its earlier value, except --san, which adds a name.
    if (a == "--directory") o.directory = v;
    else if (a == "--ca-root") o.caRoot = v;
    else if (a == "--domain") o.domain = v;
    else if (a == "--san") o.sans.push_back(v);
    else if (a == "--challenge") o.challenge = v;
    else if (a == "--http-port") o.httpPort = std::atoi(v.c_str());
    else if (a == "--dns-set-txt") o.dnsSetTxtURL = v;
    else if (a == "--account-key") o.accountKeyFile = v;
    else if (a == "--domain-key") o.domainKeyFile = v;
    else if (a == "--out") o.outDir = v;
    else if (a == "--contact") o.contact = v;
    else return Usage();
  }
  // The challenge has to be named, and dns-01 also needs the URL that sets the TXT record. The CA
  // root, extra names, HTTP port and contact may be left out.
  if (o.directory.empty() || o.domain.empty() || o.accountKeyFile.empty() || o.domainKeyFile.empty() || o.outDir.empty() ||
      (o.challenge != "http-01" && o.challenge != "dns-01") || (o.challenge == "dns-01" && o.dnsSetTxtURL.empty()))
    return Usage();
  try {
    acmetest::OrderResult r = acmetest::RunOrder(o);
    if (!r.ok) {
      // Errors go to stdout with an "error: " prefix; a success prints just the certificate's
      // path.
      std::printf("error: %s\n", r.timedOut ? "timed out" : r.error.c_str());
      return 1;
    }
    std::printf("%s\n", r.certificatePath.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::printf("error: %s\n", e.what());
    return 1;
  }
}
