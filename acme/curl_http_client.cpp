// The HTTP port over libcurl (native builds). TLS is always verified: peer
// chain and host name, against the system's roots or the given trust anchors.
#include <curl/curl.h>

#include <mutex>

#include "acme/acme_ports.hpp"
#include "platform/strings.hpp"

namespace vr::acme {

namespace {

// One easy handle serves all requests of a client, so connections can be reused, but two threads
// must not use the same client at once. The three public methods differ only in what Perform sets
// for their method name.
class TCurlHttpClient : public IHttpClient {
 public:
  explicit TCurlHttpClient(const THttpSettings& settings) : settings_(settings) {
    // curl_global_init belongs before other libcurl use and once per process; the flag keeps this
    // so when clients are made in several threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    curl_ = curl_easy_init();
    if (!curl_) throw EHttpError("Can not initialize the HTTP client");
  }
  ~TCurlHttpClient() override { curl_easy_cleanup(curl_); }

  THttpResponse Get(const std::string& url) override { return Perform("GET", url, {}); }
  THttpResponse Head(const std::string& url) override { return Perform("HEAD", url, {}); }
  THttpResponse Post(const std::string& url, std::string_view body) override { return Perform("POST", url, body); }

 private:
  static size_t OnBody(char* data, size_t size, size_t n, void* user) {
    // The body arrives in pieces, so each is appended. Returning a count other than the bytes
    // given would make libcurl abort the transfer.
    static_cast<THttpResponse*>(user)->body.append(data, size * n);
    return size * n;
  }

  static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    // A nonzero result stops the transfer, which Perform then reports as an EHttpError.
    return cancel && cancel->load() ? 1 : 0;
  }

  static size_t OnHeader(char* data, size_t size, size_t n, void* user) {
    auto* r = static_cast<THttpResponse*>(user);
    std::string_view line(data, size * n);
    if (line.substr(0, 5) == "HTTP/") {
      r->headers.clear();  // a new answer (after 100 Continue)
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      // Splitting at the first colon leaves later ones in the value: "X: a:b" gives "X" and "a:b".
      // The trim is needed because libcurl passes the line with its CR LF.
      r->headers.emplace_back(std::string(TrimCtl(line.substr(0, colon))), std::string(TrimCtl(line.substr(colon + 1))));
    }
    return size * n;
  }

  THttpResponse Perform(const char* method, const std::string& url, std::string_view body) {
    THttpResponse r;
    char error[CURL_ERROR_SIZE] = {};
    // Drops the options of the previous request, such as NOBODY after a HEAD, but keeps live
    // connections; everything must therefore be set again below.
    curl_easy_reset(curl_);
    curl_slist* headers = nullptr;
    // OnBody stores the bytes as they come and no decoding is set, so an uncompressed answer is
    // asked for.
    headers = curl_slist_append(headers, "Accept-Encoding: identity");
    headers = curl_slist_append(headers, "Content-Type: application/jose+json");
    // A header name without a value removes that header, so libcurl does not wait for 100 Continue
    // before sending a body.
    headers = curl_slist_append(headers, "Expect:");
    const std::string caFile = Utf16ToUtf8(settings_.caRootFile);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_USERAGENT, settings_.userAgent.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty()) curl_easy_setopt(curl_, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings_.timeoutSeconds));
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, static_cast<long>(settings_.timeoutSeconds));
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &r);
    if (settings_.cancel) {
      curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &OnProgress);
      curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, settings_.cancel.get());
    }
    if (std::string_view(method) == "HEAD") {
      curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
    } else if (std::string_view(method) == "POST") {
      curl_easy_setopt(curl_, CURLOPT_POST, 1L);
      // libcurl does not copy the body, so it must stay alive until curl_easy_perform returns. The
      // size is passed because a string_view need not end in a zero byte.
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    CURLcode rc = curl_easy_perform(curl_);
    curl_slist_free_all(headers);
    // Only failed transfers throw. An HTTP error such as 404 returns normally with its status, for
    // the caller to judge.
    if (rc != CURLE_OK) {
      std::string msg = error[0] ? error : curl_easy_strerror(rc);
      throw EHttpError(std::string(method) + " " + url + " failed: " + msg);
    }
    long status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    r.status = static_cast<int>(status);
    return r;
  }

  THttpSettings settings_;
  CURL* curl_ = nullptr;
};

}  // namespace

std::unique_ptr<IHttpClient> CreateDefaultHttpClient(const THttpSettings& settings) {
  return std::make_unique<TCurlHttpClient>(settings);
}

}  // namespace vr::acme
