// The PDF window TFormPdf: a panel of page buttons and display modes beside the viewer,
// which shows the document under a header (the message's header and the page number),
// with thumbnails of the pages on its left. What the viewer shows where is decided by
// PdfView (shell/pdf_view.hpp); the document comes from the PDF engine.
#pragma once

#include <memory>
#include <string>

#include "platform/win/ui/controls.hpp"
#include "platform/win/ui/window.hpp"
#include "shell/pdf_document.hpp"
#include "shell/pdf_view.hpp"

namespace vr::shell::win {

// The viewer (AdvPDFViewer1): a child window that loads and draws a document.
class TPdfViewer : public ui::Window {
 public:
  TPdfViewer();
  ~TPdfViewer() override;
  bool Create(HWND parent, int id);

  // Loads fileName (empty: no document). A failure is shown in the page area as a
  // sentence naming the file; false then.
  bool Load(const std::u16string& fileName);
  bool Loaded() const { return document_ != nullptr; }
  const std::u16string& Message() const { return message_; }

  void SetHeader(const std::u16string& text);
  const std::u16string& Header() const { return header_; }
  void SetDisplayMode(PdfDisplayMode mode);
  void SetThumbnails(bool on);
  // A page button: one of PdfView's FirstPage, PreviousPage, NextPage, LastPage.
  void Turn(void (PdfView::*step)());

  const PdfView& Pages() const { return pages_; }
  const PdfPageCache& Cache() const { return cache_; }
  // The page area and the thumbnail strip, in the viewer's client coordinates.
  RECT PageArea() const;
  RECT ThumbnailArea() const;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  void OnSize(int width, int height) override;
  void OnDpiChanged(UINT dpi) override;
  void OnPaint(HDC dc, const RECT& dirty) override;

 private:
  void Relayout();
  void Changed();  // after a page or scroll change: scroll bar, thumbnails, repaint
  void Wheel(int delta, POINT client);
  void Click(POINT client);
  void Scroll(int code);
  void DrawPages(HDC dc, const PdfView& view, const RECT& area, bool thumbnails);

  std::unique_ptr<IPdfEngine> engine_;
  std::unique_ptr<IPdfDocument> document_;
  std::u16string header_ = u"PDF Reader", message_;
  PdfView pages_, thumbs_;
  PdfPageCache cache_;
  bool thumbnails_ = false;
  HWND scrollBar_ = nullptr;
};

class TFormPdf : public ui::Window {
 public:
  TFormPdf(HINSTANCE instance, const std::u16string& lastFileName);
  // The click of a PDF message item: the header, the first page, the document.
  void Open(const std::u16string& header, const std::u16string& fileName);
  const std::u16string& FileName() const { return fileName_; }
  int DisplayMode() const { return displayMode_; }
  TPdfViewer& Viewer() { return viewer_; }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  void OnInit() override;
  void OnSize(int width, int height) override;
  HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control) override;
  bool OnButtonClicked(int id) override;
  bool OnClose() override;

 private:
  std::u16string fileName_, messageHeader_;
  int displayMode_ = 2;
  ui::RadioGroup modes_;
  TPdfViewer viewer_;
};

}  // namespace vr::shell::win
