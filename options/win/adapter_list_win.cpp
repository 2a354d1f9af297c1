#include <windows.h>
#include <commctrl.h>

#include "options/win/options_win.hpp"
#include "platform/win/wstr.hpp"

namespace vr::options::win {

using vr::win::W;

namespace {

constexpr COLORREF kNavy = RGB(0, 0, 0x80);

HFONT Tahoma8(bool bold) {
  HDC dc = GetDC(nullptr);
  int h = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(nullptr, dc);
  return CreateFontW(h, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma");
}

// The user's decimal separator.
char16_t DecimalSeparator() {
  wchar_t buf[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, 8) > 0 && buf[0]) return static_cast<char16_t>(buf[0]);
  return u'.';
}

// Image 0: a small green mark for the interface of the best route.
HIMAGELIST BestRouteImages() {
  HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 0);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, 16, 16};
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
  FillRect(dc, &all, magenta);
  HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  HGDIOBJ oldBrush = SelectObject(dc, green);
  Ellipse(dc, 3, 3, 13, 13);
  SelectObject(dc, oldBrush);
  SelectObject(dc, old);
  ImageList_AddMasked(il, bmp, RGB(255, 0, 255));
  DeleteObject(green);
  DeleteObject(magenta);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return il;
}

}  // namespace

WinAdapterList::WinAdapterList(void* parent, int x, int y, int width, int height,
                               const INetworkConfiguration& snapshot, WinIntfDialog& dialog)
    : nc_(snapshot), dialog_(dialog) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, x,
                              y, width, height, static_cast<HWND>(parent), nullptr, GetModuleHandleW(nullptr), nullptr);
  list_ = list;
  if (!list) return;
  font_ = Tahoma8(false);
  boldFont_ = Tahoma8(true);
  SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
  SendMessageW(list, LVM_SETTEXTCOLOR, 0, kNavy);
  images_ = BestRouteImages();
  SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images_));
  int i = 0;
  for (const auto& col : AdapterListColumns()) {
    std::wstring caption = W(col.caption);
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    c.fmt = col.right ? LVCFMT_RIGHT : LVCFMT_LEFT;
    c.pszText = caption.data();
    c.cx = col.width;
    SendMessageW(list, LVM_INSERTCOLUMNW, i++, reinterpret_cast<LPARAM>(&c));
  }
}

WinAdapterList::~WinAdapterList() {
  if (list_) DestroyWindow(static_cast<HWND>(list_));
  if (images_) ImageList_Destroy(static_cast<HIMAGELIST>(images_));
  if (font_) DeleteObject(static_cast<HFONT>(font_));
  if (boldFont_) DeleteObject(static_cast<HFONT>(boldFont_));
}

void WinAdapterList::SetCell(int row, int column, const std::u16string& text) {
  std::wstring t = W(text);
  LVITEMW it{};
  it.iSubItem = column;
  it.pszText = t.data();
  SendMessageW(static_cast<HWND>(list_), LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&it));
}

void WinAdapterList::DisplayData() {
  HWND list = static_cast<HWND>(list_);
  if (!list) return;
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  try {
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    rows_ = BuildAdapterRows(nc_);
    int i = 0;
    for (const auto& row : rows_) {
      std::wstring caption = W(row.caption);
      LVITEMW it{};
      it.mask = LVIF_TEXT | LVIF_IMAGE;
      it.iItem = i;
      it.pszText = caption.data();
      it.iImage = row.bestRoute ? 0 : I_IMAGENONE;
      SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
      for (size_t s = 0; s < row.subItems.size(); ++s) SetCell(i, static_cast<int>(s) + 1, row.subItems[s]);
      ++i;
    }
  } catch (...) {
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    throw;
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void WinAdapterList::Tick() {
  if (!list_) return;
  std::vector<AdapterRow> before = rows_;
  UpdateTrafficCells(nc_, rows_, DecimalSeparator());
  for (size_t i = 0; i < rows_.size(); ++i)
    for (int c = 0; c < 2; ++c)
      if (rows_[i].subItems[c] != before[i].subItems[c]) SetCell(static_cast<int>(i), c + 1, rows_[i].subItems[c]);
}

bool WinAdapterList::HandleNotify(const void* p, intptr_t& result) {
  auto* hdr = static_cast<const NMHDR*>(p);
  if (!list_ || hdr->hwndFrom != static_cast<HWND>(list_)) return false;
  if (hdr->code == NM_DBLCLK) {
    int sel = static_cast<int>(SendMessageW(static_cast<HWND>(list_), LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                            LVNI_SELECTED));
    if (sel >= 0) dialog_.Show(sel);
    result = 0;
    return true;
  }
  if (hdr->code == NM_CUSTOMDRAW) {
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(const_cast<void*>(p));
    switch (cd->nmcd.dwDrawStage) {
      case CDDS_PREPAINT:
        result = CDRF_NOTIFYITEMDRAW;
        return true;
      case CDDS_ITEMPREPAINT: {
        size_t i = cd->nmcd.dwItemSpec;
        bool bold = i < rows_.size() && rows_[i].bestRoute;
        cd->clrText = kNavy;
        SelectObject(cd->nmcd.hdc, bold ? boldFont_ : font_);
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
