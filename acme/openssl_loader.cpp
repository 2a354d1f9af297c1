// The native side: OpenSSL is linked, so it is always there; only its providers are loaded.
#include "acme/openssl_loader.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/provider.h>

#include <mutex>

#include "platform/strings.hpp"

namespace vr::ossl {

bool LoadOpenSSL() {
  static std::once_flag once;
  std::call_once(once, [] {
    OSSL_PROVIDER_load(nullptr, "default");
    OSSL_PROVIDER_load(nullptr, "legacy");
    ERR_clear_error();
  });
  return true;
}

bool OpenSSLLoaded() { return true; }

std::u16string OpenSSLVersionText() { return Utf8ToUtf16(OpenSSL_version(OPENSSL_VERSION)); }

std::u16string OpenSSLLoadedFolder() { return Utf8ToUtf16(OpenSSL_version(OPENSSL_DIR)); }

std::u16string OpenSSLStatusText() { return OpenSSLVersionText() + u", " + OpenSSLLoadedFolder(); }

}  // namespace vr::ossl
