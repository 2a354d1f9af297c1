/*
 * Shows one network adapter's properties in a two-column list that can be copied to the clipboard.
 * The model supplies the rows and decides whether a request to show succeeds; the window follows
 * it. The window is created at the first successful request and hidden on closing, so later
 * requests reuse it and its columns.
 */
#include "options/win/interface_dialog_win.hpp"

#include "platform/win/ui/placement.hpp"

namespace vr::options::win {

namespace {
constexpr int kClientWidth = 520;  // design pixels
constexpr int kClientHeight = 461;
}  // namespace

WinIntfDialog::WinIntfDialog(std::function<std::unique_ptr<INetworkConfiguration>()> makeConfiguration,
                             std::unique_ptr<IIntfClipboard> clipboard)
    : ui::Dialog(IDD_INTERFACE), model_(std::move(makeConfiguration)), clipboard_(std::move(clipboard)) {}

bool WinIntfDialog::OnInit() {
  SetBackground(ui::clMoneyGreen);
  ui::PlaceCentred(Handle(), Scale(kClientWidth), Scale(kClientHeight));
  list_.Attach(Item(IDC_INTF_LIST));
  SetControlFont(list_.Handle(), ui::PointFont(L"Tahoma", 8, true));
  list_.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  list_.SetColors(ui::ResolveColor(ui::clNavy), ui::ResolveColor(ui::clMenuBar));
  list_.InsertColumn(0, u"Property", Scale(160));
  list_.InsertColumn(1, u"Value", Scale(300));
  return true;
}

void WinIntfDialog::OnSize(int width, int height) {
  // The list fills the dialog above the buttons; the buttons keep the template's size,
  // "Copy" at the left and "Ok" at the right of the bottom edge.
  const int margin = Scale(8);
  RECT copy{}, ok{};
  // Screen coordinates serve here, since only differences, the button sizes, are used.
  GetWindowRect(Item(IDC_INTF_COPY), &copy);
  GetWindowRect(Item(IDC_INTF_OK), &ok);
  // With height 461, margin 8 and buttons 25 high, top is 428 and the list gets 412.
  const int bh = copy.bottom - copy.top, top = height - margin - bh;
  MoveWindow(Item(IDC_INTF_COPY), margin, top, copy.right - copy.left, bh, TRUE);
  MoveWindow(Item(IDC_INTF_OK), width - margin - (ok.right - ok.left), top, ok.right - ok.left, bh, TRUE);
  // OnInit places the window before it attaches list_, so a resize at that point needs the control
  // looked up by id.
  MoveWindow(list_.Handle() ? list_.Handle() : Item(IDC_INTF_LIST), margin, margin, width - 2 * margin,
             top - 2 * margin, TRUE);
}

void WinIntfDialog::Fill() {
  list_.Clear();
  int i = 0;
  for (const auto& row : model_.Rows()) {
    list_.InsertItem(i, row.property);
    list_.SetItemText(i, 1, row.value);
    ++i;
  }
}

void WinIntfDialog::Show(std::optional<int> selectedIndex) {
  // Read before model_.Show, which can change it. The list is filled only on the way from hidden
  // to shown; an open dialog just comes to the front.
  const bool wasVisible = model_.Visible();
  if (!model_.Show(selectedIndex)) return;
  if (!Handle()) {
    ui::LoadCommonControls();
    if (!CreateModeless(nullptr)) return;
  }
  if (!wasVisible) Fill();
  ShowWindow(Handle(), SW_SHOW);
  SetForegroundWindow(Handle());
}

void WinIntfDialog::Close() {
  model_.Close();
  if (Handle()) ShowWindow(Handle(), SW_HIDE);
}

void WinIntfDialog::CopyToClipboard() {
  // The rows come from the model, not from the list control.
  if (clipboard_) CopyInterfaceRows(*clipboard_, model_.Rows());
}

bool WinIntfDialog::OnButtonClicked(int id) {
  switch (id) {
    case IDC_INTF_OK:
      Close();
      return true;
    case IDC_INTF_COPY:
      CopyToClipboard();
      return true;
  }
  return ui::Dialog::OnButtonClicked(id);
}

}  // namespace vr::options::win
