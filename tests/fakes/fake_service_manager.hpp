// The service-manager port for native tests: services in a table, each control
// passing through its pending state for a set number of polls.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/strings.hpp"
#include "script/service.hpp"

namespace vr::fakes {

class FakeServiceManager : public vr::script::IServiceManager {
 public:
  struct Service {
    uint32_t State = vr::script::ssStopped;
    uint32_t Accepted = 0;           // accepted while running or paused
    std::string DisplayName;
    int PendingPolls = 2;            // polls a pending state lasts
    uint32_t Target = 0;             // the state after the pending one
    int PollsLeft = 0;
    std::function<void()> OnPoll;    // runs at every status query
  };
  std::map<std::string, Service> Services;

  // Failures to give: the next call of that kind fails with the code.
  uint32_t FailOpenManager = 0, FailClose = 0;
  uint32_t FailQuery = 0;  // every status query fails with this code while set
  int OpenManagers = 0, OpenServices = 0, Polls = 0;
  // The listing of the installed services: given while CanList, counted in Listings; every
  // open asked for, found or not, counted in OpenCalls.
  bool CanList = true;
  int Listings = 0, OpenCalls = 0;
  std::vector<std::u16string> ExtraListed;  // listed besides the table's names

  static constexpr uint32_t kServiceDoesNotExist = 1060, kNotActive = 1062, kAlreadyRunning = 1056,
                            kInvalidHandle = 6, kCannotAccept = 1061;

  bool OpenManager(vr::script::TScHandle& manager) override {
    if (FailOpenManager) return Fail(FailOpenManager);
    ++OpenManagers;
    manager = 1;
    return true;
  }
  bool ListServiceNames(std::vector<std::u16string>& names) override {
    if (!CanList) return false;
    ++Listings;
    names = ExtraListed;
    for (const auto& [name, s] : Services) names.push_back(vr::AnsiToUtf16(name));
    return true;
  }
  bool OpenServiceByName(vr::script::TScHandle, const std::string& name, vr::script::TScHandle& service) override {
    ++OpenCalls;
    auto it = Services.find(name);
    if (it == Services.end()) return Fail(kServiceDoesNotExist);
    ++OpenServices;
    service = reinterpret_cast<vr::script::TScHandle>(&it->second);
    return true;
  }
  bool CloseHandle(vr::script::TScHandle h) override {
    if (FailClose) return Fail(FailClose);
    if (h == 1) --OpenManagers;
    else if (h) --OpenServices;
    return h != 0 ? true : Fail(kInvalidHandle);
  }
  bool StartServiceNow(vr::script::TScHandle h) override {
    Service* s = Get(h);
    if (!s) return Fail(kInvalidHandle);
    if (s->State != vr::script::ssStopped) return Fail(kAlreadyRunning);
    Begin(*s, vr::script::ssStartPending, vr::script::ssRunning);
    return true;
  }
  bool ControlService(vr::script::TScHandle h, uint32_t control) override {
    using namespace vr::script;
    Service* s = Get(h);
    if (!s) return Fail(kInvalidHandle);
    if (s->State == ssStopped) return Fail(kNotActive);
    if (control == scStop) Begin(*s, ssStopPending, ssStopped);
    else if (control == scPause) Begin(*s, ssPausePending, ssPaused);
    else if (control == scContinue) Begin(*s, ssContinuePending, ssRunning);
    return true;
  }
  bool QueryStatus(vr::script::TScHandle h, vr::script::TServiceStatus& status) override {
    using namespace vr::script;
    Service* s = Get(h);
    if (!s) return Fail(kInvalidHandle);
    if (FailQuery) return Fail(FailQuery);
    ++Polls;
    if (s->OnPoll) s->OnPoll();
    if (s->Target && s->PollsLeft-- <= 0) {
      s->State = s->Target;
      s->Target = 0;
    }
    status.CurrentState = s->State;
    status.ControlsAccepted = (s->State == ssStopped || s->State == ssStartPending) ? 0 : s->Accepted;
    return true;
  }
  bool QueryDisplayName(vr::script::TScHandle h, std::string& name) override {
    Service* s = Get(h);
    if (!s) return Fail(kInvalidHandle);
    name = s->DisplayName;
    return true;
  }
  uint32_t LastError() override { return last_; }
  std::u16string ErrorMessage(uint32_t code) override { return u"system text " + vr::AnsiToUtf16(std::to_string(code)); }

 private:
  bool Fail(uint32_t code) {
    last_ = code;
    return false;
  }
  static Service* Get(vr::script::TScHandle h) { return h > 1 ? reinterpret_cast<Service*>(h) : nullptr; }
  static void Begin(Service& s, uint32_t pending, uint32_t target) {
    s.State = pending;
    s.Target = target;
    s.PollsLeft = s.PendingPolls;
  }
  uint32_t last_ = 0;
};

}  // namespace vr::fakes
