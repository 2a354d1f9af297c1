// The monthly selection window: a check list over a mask.
#include "tasks/win/select_monthly_settings.hpp"

#include "tasks/select_monthly_settings.hpp"
#include "tasks/win/select_monthly_settings_ids.h"
#include "tasks/win/task_dialog_win.hpp"

namespace vr::tasks::win {

namespace {

// Lets the user edit a bit mask as a list of check boxes with a select-all box. The presenter p_
// holds the checks: OnOpen copies them into the controls, OnControl and OnNotify pass the user's
// clicks back to it, and SelectMask reads the mask from it after OK. ready_ and syncing_ keep the
// changes the code itself makes to the list from coming back as clicks.
class TfrmSelectMonthlySettings : public TaskDialog {
 public:
  TfrmSelectMonthlySettings(int kind, uint32_t mask) : TaskDialog(IDD_SELECT_MONTHLY), p_(kind, mask) {}
  uint32_t Mask() const { return p_.Mask(); }

 protected:
  bool OnOpen() override {
    HWND list = Item(IDC_SM_LIST);
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES);
    const auto& items = MaskItems(p_.kind);
    for (size_t i = 0; i < items.size(); ++i) {
      std::wstring text(items[i].begin(), items[i].end());
      LVITEMW it{};
      it.mask = LVIF_TEXT;
      it.iItem = static_cast<int>(i);
      it.pszText = text.data();
      ListView_InsertItem(list, &it);
      ListView_SetCheckState(list, static_cast<int>(i), p_.checks[i]);
    }
    SetChecked(IDC_SM_SELECT_ALL, p_.selectAll);
    // Set last: inserting and checking the rows above sends LVN_ITEMCHANGED too, and OnNotify must
    // not take that as input.
    ready_ = true;
    return true;
  }
  bool OnControl(int id, int code, HWND) override {
    if (id == IDC_SM_SELECT_ALL && code == BN_CLICKED) {
      p_.SelectAllClicked(Checked(IDC_SM_SELECT_ALL));
      Refresh();
      return true;
    }
    return false;
  }
  bool OnNotify(const NMHDR& h, LRESULT&) override {
    if (!ready_ || h.idFrom != IDC_SM_LIST || h.code != LVN_ITEMCHANGED || syncing_) return false;
    const auto& n = reinterpret_cast<const NMLISTVIEW&>(h);
    // Only a state change of a single row counts; an iItem of -1 stands for a change to all rows.
    if (!(n.uChanged & LVIF_STATE) || n.iItem < 0) return false;
    p_.ItemChecked(static_cast<size_t>(n.iItem), ListView_GetCheckState(Item(IDC_SM_LIST), n.iItem) != 0);
    SetChecked(IDC_SM_SELECT_ALL, p_.selectAll);  // without running the box's own handler
    return true;
  }

 private:
  void Refresh() {
    syncing_ = true;
    for (size_t i = 0; i < p_.checks.size(); ++i)
      ListView_SetCheckState(Item(IDC_SM_LIST), static_cast<int>(i), p_.checks[i]);
    syncing_ = false;
  }
  SelectMonthlySettingsPresenter p_;
  bool ready_ = false, syncing_ = false;
};

}  // namespace

bool SelectMask(int kind, uint32_t& mask) {
  TfrmSelectMonthlySettings w(kind, mask);
  if (w.Run() != IDOK) return false;
  mask = w.Mask();
  return true;
}

}  // namespace vr::tasks::win
