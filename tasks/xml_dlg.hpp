// The task XML dialog's logic: view and export a task's XML, or import XML as a
// new task. Files are written as UTF-16LE with a byte-order mark; nothing
// reaches the Task Scheduler before the XML has been checked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tasks/task_dialog_support.hpp"

namespace vr::tasks {

class XmlDlgView : public virtual DialogMessages {
 public:
  // Puts the text on the clipboard; a step that fails raises, with what failed.
  virtual void SetClipboardText(const std::u16string& text) = 0;
  virtual bool ClipboardHasText() = 0;
  virtual std::u16string OpenFileName() = 0;  // empty: cancelled
  virtual std::u16string SaveFileName() = 0;  // empty: cancelled
  virtual bool EditAccount(std::u16string& user, std::u16string& password, bool isGroup) = 0;
  virtual std::u16string CurrentUserName() = 0;
  virtual void FocusTaskName() = 0;
  virtual void FocusXml() = 0;
};

struct XmlDlgForm {
  std::u16string caption = u"Task XML";
  std::u16string taskName, xml;
  bool importMode = false;  // shows "Load Xml" and "Import as New Task"; else "Save XML"
};

// The text of an XML file: a byte-order mark decides, else UTF-8 when the bytes are UTF-8, else the code page.
std::u16string DecodeXmlFile(const std::string& bytes);
std::string EncodeXmlFile(const std::u16string& text);  // UTF-16LE with a byte-order mark, CR LF line ends
// The XML parser's complaint about the text with its line and column; empty when the text is well-formed.
std::u16string XmlParseProblem(const std::u16string& xml);

class XmlDlgPresenter {
 public:
  XmlDlgPresenter(TTaskScheduler& scheduler, TTaskItem* task, XmlDlgView& view, uint32_t tickCount);
  XmlDlgForm form;
  bool ReadFailed() const { return readFailed_; }  // the window is then not shown

  void CopyToClipboard();
  // "Load Xml": the file's text goes to the clipboard and the editor.
  void LoadFile();
  // "Save XML": the editor's text to a file, only while the clipboard holds text.
  void SaveFile();
  bool Import();  // True: a task was imported, the window closes with OK

 private:
  void ImportFailed(const std::u16string& text);
  TTaskScheduler& scheduler_;
  XmlDlgView& view_;
  bool readFailed_ = false;
};

}  // namespace vr::tasks
