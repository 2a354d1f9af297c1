#include <windows.h>
#include <wininet.h>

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
  HttpResponse response;
  ~Request() {
    if (done) CloseHandle(done);
  }
};

void Run(std::shared_ptr<Request> req, std::wstring agent, std::wstring host, uint16_t port, std::wstring path,
         std::wstring user, std::wstring password, bool tls, DWORD timeoutMs) {
  HttpResponse r;
  HINTERNET session = InternetOpenW(agent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  {
    std::lock_guard<std::mutex> g(req->lock);
    if (req->abandoned) {
      if (session) InternetCloseHandle(session);
      return;
    }
    req->session = session;
  }
  if (session) {
    for (DWORD opt : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
      InternetSetOptionW(session, opt, &timeoutMs, sizeof timeoutMs);
    DWORD retries = 1;
    InternetSetOptionW(session, INTERNET_OPTION_CONNECT_RETRIES, &retries, sizeof retries);
    HINTERNET connect = InternetConnectW(session, host.c_str(), port, user.empty() ? nullptr : user.c_str(),
                                         password.empty() ? nullptr : password.c_str(), INTERNET_SERVICE_HTTP, 0, 0);
    if (connect) {
      DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI;
      if (tls) flags |= INTERNET_FLAG_SECURE;
      HINTERNET request = HttpOpenRequestW(connect, L"GET", path.c_str(), L"HTTP/1.1", nullptr, nullptr, flags, 0);
      if (request) {
        if (HttpSendRequestW(request, nullptr, 0, nullptr, 0)) {
          r.ok = true;
          wchar_t buf[512] = {};
          DWORD size = sizeof buf - sizeof(wchar_t);
          if (HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, buf, &size, nullptr)) {
            r.hasContentLength = true;
            r.contentLength = _wcstoui64(buf, nullptr, 10);
          }
          char chunk[1025];
          DWORD got = 0;
          while (InternetReadFile(request, chunk, sizeof chunk, &got) && got > 0) {
            r.body.append(chunk, got);
            std::lock_guard<std::mutex> g(req->lock);
            if (req->abandoned) break;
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
  auto req = std::make_shared<Request>();
  req->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!req->done) return {};
  // The connection's own timeouts are shorter than the bound, so a silent host fails by itself
  // where WinInet honours them.
  DWORD inner = timeoutMs_ > 1000 ? timeoutMs_ - 500 : timeoutMs_;
  try {
    std::thread(Run, req, W(agent_), W(host), port, W(path), W(userName), W(password), tls, inner).detach();
  } catch (const std::exception&) {
    return {};
  }
  const ULONGLONG deadline = GetTickCount64() + timeoutMs_;
  bool quit = false;
  WPARAM quitCode = 0;
  while (true) {
    ULONGLONG now = GetTickCount64();
    DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    DWORD w = MsgWaitForMultipleObjects(1, &req->done, FALSE, left, QS_ALLINPUT);
    if (w == WAIT_OBJECT_0) break;
    if (w == WAIT_OBJECT_0 + 1) {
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
    // Timed out (the host does not answer in time) or the program is ending.
    struct KeepQuit {
      bool quit;
      WPARAM code;
      ~KeepQuit() {
        if (quit) PostQuitMessage(static_cast<int>(code));
      }
    } keep{quit, quitCode};
    std::lock_guard<std::mutex> g(req->lock);
    if (WaitForSingleObject(req->done, 0) == WAIT_OBJECT_0) break;
    req->abandoned = true;
    if (req->session) InternetCloseHandle(req->session);
    req->session = nullptr;
    return {};
  }
  std::lock_guard<std::mutex> g(req->lock);
  return std::move(req->response);
}

}  // namespace vr::shell::win
