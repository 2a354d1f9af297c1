// The native side: OpenSSL is linked, so it is always there.
#include "acme/openssl_loader.hpp"

#include <openssl/crypto.h>

#include "platform/strings.hpp"

namespace vr::ossl {

bool LoadOpenSSL() { return true; }

bool OpenSSLLoaded() { return true; }

std::u16string OpenSSLVersionText() { return Utf8ToUtf16(OpenSSL_version(OPENSSL_VERSION)); }

std::u16string OpenSSLLoadedFolder() { return Utf8ToUtf16(OpenSSL_version(OPENSSL_DIR)); }

std::u16string OpenSSLStatusText() { return OpenSSLVersionText() + u", " + OpenSSLLoadedFolder(); }

}  // namespace vr::ossl
