/*
 * Shows the network adapters in a report list view, with the best route's row marked by an icon
 * and bold text. A full display rebuilds the rows and the items together, while a tick refreshes
 * only the traffic cells. Both rely on an item's index being its index in the row vector, as do
 * custom drawing and the double click that opens the dialog. The parent window has to pass its
 * notifications on to the handler.
 */
#include "options/win/adapter_list_win.hpp"

#include "platform/win/ui/colors.hpp"
#include "platform/win/ui/dpi.hpp"
#include "platform/win/ui/fonts.hpp"

namespace vr::options::win {

namespace {

ui::FontSpec ListFont(bool bold) { return ui::PointFont(L"Tahoma", 8, bold); }

// The user's decimal separator.
char16_t DecimalSeparator() {
  wchar_t buf[8] = {};
  // The call returns zero on failure; then, or with an empty setting, a point is used. Only the
  // first character of a longer separator is kept.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, 8) > 0 && buf[0]) return static_cast<char16_t>(buf[0]);
  return u'.';
}

// Image 0: a small green mark for the interface of the best route, sized for the DPI.
HIMAGELIST BestRouteImages(UINT dpi) {
  const int size = ui::Scale(16, dpi);
  HIMAGELIST il = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, 1, 0);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, size, size);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, size, size};
  // Magenta fills the background because it is the mask colour given to the image list below,
  // which makes everything outside the circle transparent.
  FillRect(dc, &all, ui::SolidBrush(RGB(255, 0, 255)));
  HGDIOBJ oldBrush = SelectObject(dc, ui::SolidBrush(RGB(0, 160, 0)));
  // Integer arithmetic: a size of 16 gives 48 / 16 = 3, so the circle's box runs from 3 to 13.
  const int inset = size * 3 / 16;
  Ellipse(dc, inset, inset, size - inset, size - inset);
  SelectObject(dc, oldBrush);
  // The bitmap must be out of the device context before the image list reads it. The list copies
  // the picture, so the bitmap can be deleted afterwards.
  SelectObject(dc, old);
  ImageList_AddMasked(il, bmp, RGB(255, 0, 255));
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return il;
}

}  // namespace

WinAdapterList::WinAdapterList(void* parent, int x, int y, int width, int height,
                               const INetworkConfiguration& snapshot, WinIntfDialog& dialog)
    : nc_(snapshot), dialog_(dialog) {
  ui::LoadCommonControls();
  dpi_ = ui::DpiOf(static_cast<HWND>(parent));
  list_.Attach(CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                               x, y, width, height, static_cast<HWND>(parent), nullptr, GetModuleHandleW(nullptr),
                               nullptr));
  // Without a window the object stays usable but idle: display, tick and notification handling
  // each test the handle first.
  if (!list_) return;
  list_.Send(WM_SETFONT, reinterpret_cast<WPARAM>(ui::Font(ListFont(false), dpi_)), TRUE);
  list_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  list_.Send(LVM_SETTEXTCOLOR, 0, ui::ResolveColor(ui::clNavy));
  images_ = BestRouteImages(dpi_);
  list_.SetImageList(images_);
  int i = 0;
  for (const auto& col : AdapterListColumns())
    list_.InsertColumn(i++, col.caption, ui::Scale(col.width, dpi_), col.right ? LVCFMT_RIGHT : LVCFMT_LEFT);
}

WinAdapterList::~WinAdapterList() {
  if (list_) DestroyWindow(list_.Handle());
  if (images_) ImageList_Destroy(images_);
}

void WinAdapterList::SetCell(int row, int column, const std::u16string& text) { list_.SetItemText(row, column, text); }

void WinAdapterList::DisplayData() {
  if (!list_) return;
  list_.SetRedraw(false);
  try {
    list_.Clear();
    // The rows are stored before the items go in, so custom drawing can already look up an item's
    // row.
    rows_ = BuildAdapterRows(nc_);
    int i = 0;
    for (const auto& row : rows_) {
      list_.InsertItem(i, row.caption, row.bestRoute ? 0 : I_IMAGENONE);
      // Column 0 holds the caption, so sub-item s belongs in column s + 1.
      for (size_t s = 0; s < row.subItems.size(); ++s) SetCell(i, static_cast<int>(s) + 1, row.subItems[s]);
      ++i;
    }
  } catch (...) {
    // Redrawing is switched on again before the exception goes on; otherwise the list would stay
    // frozen on screen.
    list_.SetRedraw(true);
    throw;
  }
  list_.SetRedraw(true);
  InvalidateRect(list_.Handle(), nullptr, TRUE);
}

void WinAdapterList::Tick() {
  if (!list_) return;
  // The update changes the rows in place, so a copy of the old texts is needed to find the cells
  // that differ. Unchanged cells are not sent to the control, which spares it needless repainting.
  std::vector<AdapterRow> before = rows_;
  UpdateTrafficCells(nc_, rows_, DecimalSeparator());
  for (size_t i = 0; i < rows_.size(); ++i)
    for (int c = 0; c < 2; ++c)
      if (rows_[i].subItems[c] != before[i].subItems[c]) SetCell(static_cast<int>(i), c + 1, rows_[i].subItems[c]);
}

// True means the notification was handled and result holds the value to return to the control; on
// false, result is untouched.
bool WinAdapterList::HandleNotify(const void* p, intptr_t& result) {
  const auto* hdr = static_cast<const NMHDR*>(p);
  if (!list_ || hdr->hwndFrom != list_.Handle()) return false;
  if (hdr->code == NM_DBLCLK) {
    const int sel = list_.Selected();
    // A double click beside the rows can leave nothing selected, and then no dialog opens.
    if (sel >= 0) dialog_.Show(sel);
    result = 0;
    return true;
  }
  if (hdr->code == NM_CUSTOMDRAW) {
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<void*>(p));
    switch (cd->nmcd.dwDrawStage) {
      case CDDS_PREPAINT:
        // Without this answer the control would not send the per-item stage where the font is
        // chosen.
        result = CDRF_NOTIFYITEMDRAW;
        return true;
      case CDDS_ITEMPREPAINT: {
        const size_t i = cd->nmcd.dwItemSpec;
        const bool bold = i < rows_.size() && rows_[i].bestRoute;
        cd->clrText = ui::ResolveColor(ui::clNavy);
        SelectObject(cd->nmcd.hdc, ui::Font(ListFont(bold), dpi_));
        // Tells the control that the font in its device context was changed, so that it draws the
        // row with it.
        result = CDRF_NEWFONT;
        return true;
      }
      default:
        result = CDRF_DODEFAULT;
        return true;
    }
  }
  return false;
}

}  // namespace vr::options::win
