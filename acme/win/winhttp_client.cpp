// The HTTP port over WinHTTP. TLS is verified by the platform (chain and host
// name) against the certificate stores; trust anchors are given there, not here.
#include <windows.h>
#include <winhttp.h>

#include <memory>

#include "acme/acme_ports.hpp"
#include "platform/strings.hpp"
#include "platform/win/wstr.hpp"

namespace vr::acme {

namespace {

// Owns one WinHTTP handle and closes it at the end of its scope, also when Fail throws. It may
// hold null, so callers test h after construction. It cannot be copied, since two owners would
// close the same handle twice.
struct Handle {
  HINTERNET h = nullptr;
  explicit Handle(HINTERNET x) : h(x) {}
  ~Handle() {
    if (h) WinHttpCloseHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

// The certificate and TLS channel errors share one text; Fail appends the number, which still
// tells them apart.
std::string ErrorText(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT: return "the request timed out";
    case ERROR_WINHTTP_CANNOT_CONNECT: return "the server cannot be reached";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return "the server name cannot be resolved";
    case ERROR_WINHTTP_CONNECTION_ERROR: return "the connection was reset";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: return "the server's certificate is not trusted";
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
    case ERROR_WINHTTP_INVALID_URL: return "the URL is not valid";
  }
  return "WinHTTP error";
}

class TWinHttpClient : public IHttpClient {
 public:
  explicit TWinHttpClient(const THttpSettings& settings) : settings_(settings) {
    if (!settings.caRootFile.empty())
      throw EHttpError("Trust anchors are taken from the certificate store here: add the root to the Root store");
    const std::u16string agent = Utf8ToUtf16(settings.userAgent);
    session_ = std::make_unique<Handle>(WinHttpOpen(win::WP(agent), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                                    WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session_->h) throw EHttpError("Can not initialize the HTTP client");
    // The limit is given in seconds and WinHTTP takes milliseconds: 30 becomes 30000. It applies
    // separately to resolving, connecting, sending and receiving, so a whole request can last
    // longer than the setting.
    const int ms = settings.timeoutSeconds * 1000;
    WinHttpSetTimeouts(session_->h, ms, ms, ms, ms);
  }

  THttpResponse Get(const std::string& url) override { return Perform(L"GET", url, {}); }
  THttpResponse Head(const std::string& url) override { return Perform(L"HEAD", url, {}); }
  THttpResponse Post(const std::string& url, std::string_view body) override { return Perform(L"POST", url, body); }

 private:
  [[noreturn]] void Fail(const wchar_t* method, const std::string& url) {
    // Read before the message is built, because the conversions and allocations below could
    // overwrite the thread's last error.
    const DWORD code = GetLastError();
    throw EHttpError(Utf16ToUtf8(win::U(method)) + " " + url + " failed: " + ErrorText(code) + " (" + std::to_string(code) + ")");
  }

  THttpResponse Perform(const wchar_t* method, const std::string& url, std::string_view body) {
    std::wstring wurl = win::W(Utf8ToUtf16(url));
    URL_COMPONENTS uc{};
    uc.dwStructSize = sizeof uc;
    // WinHttpCrackUrl copies the parts into these buffers, and the lengths state their capacity. A
    // part that does not fit makes the call fail, and the request ends in an EHttpError.
    wchar_t host[256] = {}, path[4096] = {}, extra[4096] = {};
    uc.lpszHostName = host, uc.dwHostNameLength = 256;
    uc.lpszUrlPath = path, uc.dwUrlPathLength = 4096;
    uc.lpszExtraInfo = extra, uc.dwExtraInfoLength = 4096;
    if (!WinHttpCrackUrl(wurl.c_str(), 0, 0, &uc)) Fail(method, url);
    const bool https = uc.nScheme == INTERNET_SCHEME_HTTPS;
    Handle connect(WinHttpConnect(session_->h, host, uc.nPort, 0));
    if (!connect.h) Fail(method, url);
    // The query is split off as extra information and must be joined again: for "/a?b=1", path is
    // "/a" and extra is "?b=1".
    std::wstring object = std::wstring(path) + extra;
    Handle request(WinHttpOpenRequest(connect.h, method, object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, https ? WINHTTP_FLAG_SECURE : 0));
    if (!request.h) Fail(method, url);
    const int ms = settings_.timeoutSeconds * 1000;
    WinHttpSetTimeouts(request.h, ms, ms, ms, ms);
    // With redirects disabled, a 3xx answer reaches the caller with its own status and headers
    // instead of being followed.
    DWORD noRedirect = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(request.h, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirect, sizeof noRedirect);
    // The identity encoding is asked for because the body is stored just as it arrives, with no
    // decompression step. These headers go out with GET and HEAD too.
    const wchar_t* headers = L"Accept-Encoding: identity\r\nContent-Type: application/jose+json\r\n";
    if (!WinHttpSendRequest(request.h, headers, static_cast<DWORD>(-1L), const_cast<char*>(body.data()),
                            static_cast<DWORD>(body.size()), static_cast<DWORD>(body.size()), 0) ||
        !WinHttpReceiveResponse(request.h, nullptr))
      Fail(method, url);
    THttpResponse r;
    DWORD status = 0, size = sizeof status;
    if (!WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                             &status, &size, WINHTTP_NO_HEADER_INDEX))
      Fail(method, url);
    r.status = static_cast<int>(status);
    // The first query passes no buffer and serves to learn the size, which is in bytes, not
    // characters. If it stays 0, the response is returned without headers.
    size = 0;
    WinHttpQueryHeaders(request.h, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (size > 0) {
      std::wstring raw(size / sizeof(wchar_t) + 1, L'\0');
      if (WinHttpQueryHeaders(request.h, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, raw.data(), &size,
                              WINHTTP_NO_HEADER_INDEX)) {
        // After success, size holds the bytes written without the terminating null, so this cuts
        // the spare characters off.
        raw.resize(size / sizeof(wchar_t));
        std::string text = Utf16ToUtf8(win::U(raw));
        size_t start = text.find("\r\n");  // after the status line
        // start stands on the line break before the next header line. In "HTTP/1.1 200 OK\r\nA:
        // b\r\n\r\n" it begins at 15, the line "A: b" runs from 17 to 21, and the empty last line
        // has no colon and is skipped. Splitting at the first colon keeps later colons in the
        // value.
        while (start != std::string::npos && start + 2 < text.size()) {
          size_t end = text.find("\r\n", start + 2);
          std::string_view line(text.data() + start + 2, (end == std::string::npos ? text.size() : end) - start - 2);
          if (auto colon = line.find(':'); colon != std::string_view::npos)
            r.headers.emplace_back(std::string(TrimCtl(line.substr(0, colon))), std::string(TrimCtl(line.substr(colon + 1))));
          start = end;
        }
      }
    }
    if (std::wstring_view(method) != L"HEAD") {
      for (;;) {
        DWORD avail = 0;
        if (!WinHttpQueryDataAvailable(request.h, &avail)) Fail(method, url);
        if (avail == 0) break;
        // Each block is read straight into the grown body, which is then cut to the bytes
        // received: with 4000 bytes held, 1000 available and 600 read, the size goes to 5000 and
        // then 4600.
        const size_t at = r.body.size();
        r.body.resize(at + avail);
        DWORD read = 0;
        if (!WinHttpReadData(request.h, r.body.data() + at, avail, &read)) Fail(method, url);
        r.body.resize(at + read);
        if (read == 0) break;
      }
    }
    return r;
  }

  THttpSettings settings_;
  std::unique_ptr<Handle> session_;
};

}  // namespace

std::unique_ptr<IHttpClient> CreateDefaultHttpClient(const THttpSettings& settings) {
  return std::make_unique<TWinHttpClient>(settings);
}

}  // namespace vr::acme
