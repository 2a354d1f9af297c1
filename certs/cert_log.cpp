#include "certs/cert_log.hpp"

namespace vr::certs {

void TCertLog::AddLog(const std::u16string& s) {
  const bool multiLine = s.find(u'\n') != std::u16string::npos;
  for (ILogMemo* m : {verifyLog_, logWindow_}) {
    if (!m) continue;
    try {
      if (multiLine)
        m->AppendText(u"\r\n" + s);
      else
        m->AddLine(s);
    } catch (...) {
      // The log never stops the work it reports on.
    }
  }
}

void TCertLog::Clear() {
  for (ILogMemo* m : {verifyLog_, logWindow_}) {
    if (!m) continue;
    try {
      m->Clear();
    } catch (...) {
    }
  }
}

}  // namespace vr::certs
