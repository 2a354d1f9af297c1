/*
 * Shows the Task Scheduler 1.0 pages of a task in a system property sheet, through Execute or the
 * simpler DisplayTaskPages. Both get the page handles from PagesOf, which asks the page source if
 * one is set and the work item otherwise, and both have the triggers read again once the sheet has
 * closed. Execute also follows the sheet while it is open: SheetCallback finds the dialog object
 * through g_pending and replaces the sheet's window procedure, and SheetWindowProc turns a press
 * of Apply into OnApply.
 */
#include "tasks/win/task_properties_dialog.hpp"

#include <commctrl.h>
#include <mstask.h>
#include <prsht.h>

#include <vector>

#include "platform/strings.hpp"
#include "platform/win/ui/message_box.hpp"
#include "platform/win/wstr.hpp"
#include "tasks/win/com_util.hpp"

namespace vr::tasks::win {

namespace {
constexpr char kNoPages[] = "At least one page must be specified.";
constexpr char kCouldNotActivate[] = "Could not activate the task \"%s\".";
constexpr char kNoScheduler[] = "Task Scheduler not found.";
constexpr UINT kApplyButton = 0x3021;

TTaskPropertiesDialog* g_pending = nullptr;  // the dialog whose sheet is being created
const wchar_t kOwnerProp[] = L"VantorelTaskPropertiesDialog";

// The work item's page provider, or none where the platform has no pages.
ComPtr<IProvideTaskPage> PageProvider(TTaskItem& task) {
  ComPtr<IProvideTaskPage> pages;
  try {
    task.GetInterface(InterfaceIdOf(IID_IProvideTaskPage), reinterpret_cast<void**>(pages.Out()));
  } catch (const EOleSysError&) {
    pages.Reset();
  }
  return pages;
}

TaskPageSource g_pageSource;  // empty: the work item's own pages

std::vector<HPROPSHEETPAGE> GetPages(IProvideTaskPage* provider, TPageTypes wanted) {
  std::vector<HPROPSHEETPAGE> pages;
  for (int i = 0; i < 3; ++i) {
    // The casts need TPageType and TASKPAGE to number the pages alike: a set of schedule and
    // settings asks for pages 1 and 2. A page that cannot be made is left out, so the result may
    // be short or empty.
    if (!wanted.Has(static_cast<TPageType>(i))) continue;
    HPROPSHEETPAGE page = nullptr;
    if (SUCCEEDED(provider->GetPage(static_cast<TASKPAGE>(i), TRUE, &page)) && page) pages.push_back(page);
  }
  return pages;
}
// The pages of the task, from the page source when one is set.
std::vector<HPROPSHEETPAGE> PagesOf(TTaskItem& task, TPageTypes wanted) {
  if (g_pageSource) return g_pageSource(task, wanted);
  ComPtr<IProvideTaskPage> provider = PageProvider(task);
  if (!provider) return {};
  return GetPages(provider.Get(), wanted);
}

// The program's other windows are disabled while the sheet is open (it is
// modal to all of them) and enabled again afterwards, with the window that was
// active and the control that had the focus.
class DisabledWindows {
 public:
  // Built before the sheet exists, so the sheet is not disabled with the rest. The active window
  // and the focus are read first, since disabling can move them. Windows that are already disabled
  // are not recorded and so stay disabled afterwards.
  DisabledWindows() : active_(GetActiveWindow()), focus_(GetFocus()) {
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM lp) -> BOOL {
          if (IsWindowVisible(h) && IsWindowEnabled(h)) {
            reinterpret_cast<DisabledWindows*>(lp)->disabled_.push_back(h);
            EnableWindow(h, FALSE);
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
  }
  ~DisabledWindows() {
    // Enables the windows before activating one, because a disabled window cannot take the focus.
    // Some may have been destroyed while the sheet was open, hence IsWindow.
    for (HWND h : disabled_)
      if (IsWindow(h)) EnableWindow(h, TRUE);
    if (active_ && IsWindow(active_)) SetActiveWindow(active_);
    if (focus_ && IsWindow(focus_)) SetFocus(focus_);
  }
  DisabledWindows(const DisabledWindows&) = delete;
  DisabledWindows& operator=(const DisabledWindows&) = delete;

 private:
  HWND active_, focus_;
  std::vector<HWND> disabled_;
};

// A failure inside the sheet is shown there; it never unwinds through the
// system's dialog loop.
void ShowSheetError(HWND sheet) {
  std::u16string text;
  try {
    // Rethrows the current exception to sort it by type, so this must be called from within a
    // catch block; elsewhere it would end the program.
    throw;
  } catch (const vr::Exception& e) {
    text = u"[" + vr::AnsiToUtf16(e.ClassName()) + u"] " + e.Message();
  } catch (const std::exception& e) {
    text = vr::Utf8ToUtf16(e.what());
  } catch (...) {
    text = u"Unknown failure";
  }
  vr::ui::ShowMessage(sheet, text, vr::ui::MessageKind::Error);
}
}  // namespace

void SetTaskPageSource(TaskPageSource source) { g_pageSource = std::move(source); }

void TTaskPropertiesDialog::SetPages(TPageTypes pages) {
  if (pages.Bits() == 0) throw ETaskDialogError(kNoPages);
  FPages = pages;
}

int CALLBACK TTaskPropertiesDialog::SheetCallback(HWND wnd, UINT message, LPARAM) {
  if (message == PSCB_INITIALIZED && g_pending) {
    TTaskPropertiesDialog* d = g_pending;
    d->FDialogHandle = wnd;
    // The property is set before the window procedure is replaced, because SheetWindowProc finds
    // its dialog object through it.
    SetPropW(wnd, kOwnerProp, d);
    d->FDefDlgProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TTaskPropertiesDialog::SheetWindowProc)));
    g_pending = nullptr;
  }
  return 1;
}

LRESULT CALLBACK TTaskPropertiesDialog::SheetWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* d = static_cast<TTaskPropertiesDialog*>(GetPropW(wnd, kOwnerProp));
  if (!d) return DefWindowProcW(wnd, message, wParam, lParam);
  // The system's procedure runs first, so on Apply the pages have handled the button before
  // DoApply reads the triggers again.
  LRESULT r = CallWindowProcW(d->FDefDlgProc, wnd, message, wParam, lParam);
  if (message == WM_COMMAND && LOWORD(wParam) == kApplyButton) {
    try {
      d->DoApply();
    } catch (...) {
      ShowSheetError(wnd);
    }
  }
  if (message == WM_NCDESTROY) RemovePropW(wnd, kOwnerProp);
  return r;
}

void TTaskPropertiesDialog::DoApply() {
  if (!OnApply || !FTask) return;
  FTask->Triggers().InitTriggers();
  OnApply(*this, *FTask);
}

bool TTaskPropertiesDialog::Execute() {
  if (!TaskScheduler) throw ETaskDialogError(kNoScheduler);
  FTask = TaskScheduler->ActivateTask(TaskName);
  if (!FTask) throw ETaskDialogError(Fmt(kCouldNotActivate, {TaskName}));
  // FTask is already set here, so Task() gives the task even though no sheet was shown.
  if (TaskScheduler->RunningVistaOrLater()) return false;
  if (!FTask->WorkItem()) FTask->Activate();
  std::vector<HPROPSHEETPAGE> pages = PagesOf(*FTask, FPages);
  if (pages.empty()) return false;

  // The header holds pointers into caption and pages, so both must live until PropertySheetW
  // returns.
  std::wstring caption = vr::win::W(Caption.empty() ? FTask->Name() : Caption);
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_USECALLBACK | (Caption.empty() ? PSH_PROPTITLE : 0);
  if (Options.Has(TTaskPropDlgOption::otNoApplyNow)) h.dwFlags |= PSH_NOAPPLYNOW;
  if (Options.Has(TTaskPropDlgOption::otNoContextHelp)) h.dwFlags |= PSH_NOCONTEXTHELP;
  if (Options.Has(TTaskPropDlgOption::otDisplayIcon)) {
    h.dwFlags |= PSH_USEHICON;
    h.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  }
  h.hwndParent = Parent;
  h.pszCaption = caption.c_str();
  h.nPages = static_cast<UINT>(pages.size());
  h.phpage = pages.data();
  h.pfnCallback = &TTaskPropertiesDialog::SheetCallback;

  INT_PTR result = -1;
  {
    DisabledWindows disabled;
    g_pending = this;
    result = PropertySheetW(&h);
    // Still set if the sheet failed before its callback ran; a later sheet must not find it.
    g_pending = nullptr;
  }
  // Done whatever the result, since Apply may have saved changes before the sheet was cancelled.
  // PropertySheetW gives -1 on failure and 0 when nothing was saved, and both become False.
  FTask->Triggers().InitTriggers();
  return result > 0;
}

void DisplayTaskPages(TTaskItem& task, HWND parent, TPageTypes pages, const std::u16string& caption) {
  WorkItemPort* w = task.WorkItem();
  if (!w) {
    if (task.RegisteredTask()) RaiseOle(hr::kNoInterface);  // a registered 2.0 task is no work item
    throw ETaskError(Fmt(msg::kTaskNotActivated, {task.Name()}));
  }
  // A work item that offers no pages at all raises here, while a provider that yields none of the
  // wanted pages leads to a silent return below.
  if (!g_pageSource && !PageProvider(task)) RaiseOle(hr::kNoInterface);
  std::vector<HPROPSHEETPAGE> handles = PagesOf(task, pages);
  if (handles.empty()) return;
  std::wstring c = vr::win::W(caption);
  PROPSHEETHEADERW h{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_HASHELP;
  h.hwndParent = parent;
  h.pszCaption = c.c_str();
  h.nPages = static_cast<UINT>(handles.size());
  h.phpage = handles.data();
  PropertySheetW(&h);
  task.Triggers().InitTriggers();
}

}  // namespace vr::tasks::win
