// AddLog: the progress log of the certificate tools, written into the "Verify
// Log" memo of the "Self Signed" tab and into the "Certificates Log" window.
#pragma once

#include <string>
#include <vector>

namespace vr::certs {

// One log memo.
class ILogMemo {
 public:
  virtual ~ILogMemo() = default;
  // Adds text as one more line and scrolls to the end.
  virtual void AddLine(const std::u16string& line) = 0;
  // Appends text as it stands (it brings its own line breaks) and scrolls to the end.
  virtual void AppendText(const std::u16string& text) = 0;
  virtual void Clear() = 0;
};

class TCertLog {
 public:
  // The memos written to; either may be absent (nullptr) while its window does not exist.
  void SetMemos(ILogMemo* verifyLog, ILogMemo* logWindow) {
    verifyLog_ = verifyLog;
    logWindow_ = logWindow;
  }
  // A text without line feeds is one line; a text with line feeds is appended after a CR LF.
  // Each memo receives it once; a failing memo is passed over.
  void AddLog(const std::u16string& s);
  // "Clear Verify Log": both memos.
  void Clear();

 private:
  ILogMemo* verifyLog_ = nullptr;
  ILogMemo* logWindow_ = nullptr;
};

}  // namespace vr::certs
