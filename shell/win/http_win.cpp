#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/win/wstr.hpp"
#include "shell/win/shell_win.hpp"

namespace vr::shell::win {

using vr::win::W;

namespace {

// Shared between the calling thread and the worker that makes the request. When the caller
// gives up, it closes the session handle (which makes blocking WinInet calls return) and
// leaves; the worker frees what is left when it ends.
struct Request {
  std::mutex lock;
  HINTERNET session = nullptr;
  bool abandoned = false;
  HANDLE done = nullptr;
  HANDLE progress = nullptr;  // set by the worker whenever bytes arrived
  uint64_t announced = 0;
  uint64_t received = 0;
  HttpResponse response;
  ~Request() {
    if (done) CloseHandle(done);
    if (progress) CloseHandle(progress);
  }
};

struct Call {
  std::wstring agent, host, path, user, password, headers;
  uint16_t port = 0;
  bool tls = false;
  DWORD timeoutMs = 0;
  uint64_t maxBytes = 0;
};

void Run(std::shared_ptr<Request> req, Call c) {
  HttpResponse r;
  HINTERNET session = InternetOpenW(c.agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  {
    std::lock_guard<std::mutex> g(req->lock);
    if (req->abandoned) {
      if (session) InternetCloseHandle(session);
      return;
    }
    req->session = session;
  }
  if (session) {
    // WinInet's own timeouts bound each connect, send and receive: a host that stays silent.
    for (DWORD opt : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
      InternetSetOptionW(session, opt, &c.timeoutMs, sizeof c.timeoutMs);
    DWORD retries = 1;
    InternetSetOptionW(session, INTERNET_OPTION_CONNECT_RETRIES, &retries, sizeof retries);
    HINTERNET connect = InternetConnectW(session, c.host.c_str(), c.port, c.user.empty() ? nullptr : c.user.c_str(),
                                         c.password.empty() ? nullptr : c.password.c_str(), INTERNET_SERVICE_HTTP, 0, 0);
    if (connect) {
      DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI;
      if (c.tls) flags |= INTERNET_FLAG_SECURE;
      HINTERNET request = HttpOpenRequestW(connect, L"GET", c.path.c_str(), L"HTTP/1.1", nullptr, nullptr, flags, 0);
      if (request) {
        if (HttpSendRequestW(request, c.headers.empty() ? nullptr : c.headers.c_str(),
                             static_cast<DWORD>(c.headers.size()), nullptr, 0)) {
          r.ok = true;
          DWORD status = 0, statusSize = sizeof status;
          if (HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &statusSize, nullptr))
            r.status = static_cast<int>(status);
          wchar_t buf[512] = {};
          DWORD size = sizeof buf - sizeof(wchar_t);
          if (HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, buf, &size, nullptr)) {
            r.hasContentLength = true;
            r.contentLength = _wcstoui64(buf, nullptr, 10);
          }
          {
            std::lock_guard<std::mutex> g(req->lock);
            req->announced = r.hasContentLength ? r.contentLength : 0;
          }
          SetEvent(req->progress);
          std::string chunk(16384, '\0');
          DWORD got = 0;
          while (true) {
            // What has arrived is read at once (a read of a whole buffer would wait for it to
            // fill), so that the progress follows the data as it comes.
            DWORD available = 0;
            if (!InternetQueryDataAvailable(request, &available, 0, 0) ||
                !InternetReadFile(request, chunk.data(),
                                  available ? std::min<DWORD>(available, static_cast<DWORD>(chunk.size()))
                                            : static_cast<DWORD>(chunk.size()),
                                  &got)) {
              r.ok = false;  // the host went silent or the connection broke
              break;
            }
            if (got == 0) break;
            r.body.append(chunk.data(), got);
            if (r.body.size() > c.maxBytes) {
              r.ok = false;
              break;
            }
            std::lock_guard<std::mutex> g(req->lock);
            if (req->abandoned) break;
            req->received = r.body.size();
            SetEvent(req->progress);
          }
        }
        InternetCloseHandle(request);
      }
      InternetCloseHandle(connect);
    }
  }
  std::lock_guard<std::mutex> g(req->lock);
  if (!req->abandoned) {
    if (session) InternetCloseHandle(session);
    req->session = nullptr;
    req->response = std::move(r);
  }
  SetEvent(req->done);
}

}  // namespace

HttpResponse WinInetHttpClient::Get(std::u16string_view host, uint16_t port, std::u16string_view path,
                                    std::u16string_view userName, std::u16string_view password, bool tls) {
  return GetWithProgress(host, port, path, userName, password, tls, {});
}

HttpResponse WinInetHttpClient::GetWithProgress(std::u16string_view host, uint16_t port, std::u16string_view path,
                                                std::u16string_view userName, std::u16string_view password, bool tls,
                                                const HttpProgress& progress) {
  auto req = std::make_shared<Request>();
  req->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  req->progress = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!req->done || !req->progress) return {};
  Call c;
  c.agent = W(agent_);
  c.host = W(host);
  c.path = W(path);
  c.user = W(userName);
  c.password = W(password);
  c.headers = W(headers_);
  c.port = port;
  c.tls = tls;
  c.maxBytes = maxBytes_;
  // The connection's own timeouts are shorter than the bound, so a silent host fails by itself
  // where WinInet honours them.
  c.timeoutMs = timeoutMs_ > 1000 ? timeoutMs_ - 500 : timeoutMs_;
  try {
    std::thread(Run, req, std::move(c)).detach();
  } catch (const std::exception&) {
    return {};
  }
  // Gives the request up: the worker's blocking calls return once its session is closed.
  auto abandon = [&req]() -> bool {
    std::lock_guard<std::mutex> g(req->lock);
    if (WaitForSingleObject(req->done, 0) == WAIT_OBJECT_0) return false;  // it ended meanwhile
    req->abandoned = true;
    if (req->session) InternetCloseHandle(req->session);
    req->session = nullptr;
    return true;
  };
  // The bound is on silence: every arrival of bytes moves the deadline.
  ULONGLONG deadline = GetTickCount64() + timeoutMs_;
  bool quit = false;
  WPARAM quitCode = 0;
  HANDLE handles[2] = {req->done, req->progress};
  while (true) {
    ULONGLONG now = GetTickCount64();
    DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    DWORD w = MsgWaitForMultipleObjects(2, handles, FALSE, left, QS_ALLINPUT);
    if (w == WAIT_OBJECT_0) break;
    if (w == WAIT_OBJECT_0 + 1) {
      deadline = GetTickCount64() + timeoutMs_;
      uint64_t announced, received;
      {
        std::lock_guard<std::mutex> g(req->lock);
        announced = req->announced;
        received = req->received;
      }
      // The caller stops the transfer (an abort): it ends here, failed.
      if (progress && !progress(announced, received)) {
        abandon();
        return {};
      }
      continue;
    }
    if (w == WAIT_OBJECT_0 + 2) {
      MSG msg;
      while (!quit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {  // the program is ending: the wait ends, the quit is kept
          quit = true;
          quitCode = msg.wParam;
          break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      if (!quit) continue;
    }
    // The host was silent too long, or the program is ending.
    struct KeepQuit {
      bool quit;
      WPARAM code;
      ~KeepQuit() {
        if (quit) PostQuitMessage(static_cast<int>(code));
      }
    } keep{quit, quitCode};
    if (!abandon()) break;
    return {};
  }
  std::lock_guard<std::mutex> g(req->lock);
  HttpResponse r = std::move(req->response);
  if (progress && r.ok) progress(r.hasContentLength ? r.contentLength : 0, r.body.size());
  return r;
}

}  // namespace vr::shell::win
