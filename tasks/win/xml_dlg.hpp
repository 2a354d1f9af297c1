// The task XML window: view and export a task's XML, or import XML as a new task.
#pragma once

#include <windows.h>

#include <string>

#include "tasks/task_scheduler.hpp"

namespace vr::tasks::win {

// The system calls of a clipboard copy that can fail (a test puts failing ones in their place).
struct ClipboardCalls {
  HGLOBAL(WINAPI* alloc)(UINT, SIZE_T) = &GlobalAlloc;
  LPVOID(WINAPI* lock)(HGLOBAL) = &GlobalLock;
  BOOL(WINAPI* open)(HWND) = &OpenClipboard;
  HANDLE(WINAPI* set)(UINT, HANDLE) = &SetClipboardData;
};

// Puts the text on the clipboard as Unicode text, `owner` its owner. The text is
// made ready before the clipboard is opened and emptied, so a failure up to
// then leaves the clipboard as it was. A failed step raises ETaskDialogError
// saying which.
void PutClipboardText(HWND owner, const std::u16string& text, const ClipboardCalls& calls = ClipboardCalls());

// With a task: shows its XML (copy, save to a file); the result is False.
// Without: lets the user paste, load or type XML and register it under a new
// name in the scheduler's current folder; True when a task was imported.
bool ShowTaskXml(TTaskScheduler& scheduler, TTaskItem* task);

}  // namespace vr::tasks::win
