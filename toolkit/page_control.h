// TPageControl over QTabWidget, with TTabSheet pages. A sheet joins a page control as its
// parent (SetParent or SetPageControl). OnChange runs when a person picks another page, not
// when code sets ActivePage; a sheet's OnShow runs whenever it comes into view.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "toolkit/control.h"

class QTabWidget;

namespace tk {

// Forward declaration, needed because TTabSheet names TPageControl in its property and accessors
// before the class is defined.
class TPageControl;

// A page that lives as one tab of a TPageControl. Its state (caption, tab visibility) is stored
// here and pushed to the tab widget whenever it changes.
class TTabSheet : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ CaptionQ WRITE SetCaptionQ)
  Q_PROPERTY(int PageIndex READ PageIndex WRITE SetPageIndex)
  Q_PROPERTY(bool TabVisible READ TabVisible WRITE SetTabVisible)
  Q_PROPERTY(tk::TPageControl* PageControl READ PageControl WRITE SetPageControl)

 public:
  explicit TTabSheet(TComponent* owner = nullptr);
  ~TTabSheet() override;

  std::string Caption() const { return caption_.toStdString(); }
  void SetCaption(const std::string& caption) { SetCaptionQ(QString::fromStdString(caption)); }
  TPageControl* PageControl() const;
  void SetPageControl(TPageControl* pageControl);
  int PageIndex() const;
  void SetPageIndex(int index);
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool visible);
  // True while the sheet is the page shown.
  bool Visible() const override;

  // Raised from the Show event of the sheet's widget, so it also runs when code sets the active
  // page.
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Left empty so the sheet never shows or hides its own widget; which page is shown is decided
  // only by the tab widget.
  void ApplyVisible() override {}

 private:
  // Lets the page control read caption_ and tabVisible_ when it adds the sheet's tab.
  friend class TPageControl;
  QString CaptionQ() const { return caption_; }
  void SetCaptionQ(const QString& caption);

  QString caption_;
  // Applied to the tab when the sheet joins a page control, and again on every SetTabVisible.
  bool tabVisible_ = true;
};

// A QTabWidget-backed control that owns the order of its sheets. Pages and ActivePage are read
// back from pages_ and from the tab widget's current page.
class TPageControl : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(tk::TTabSheet* ActivePage READ ActivePage WRITE SetActivePage)
  Q_PROPERTY(int ActivePageIndex READ ActivePageIndex WRITE SetActivePageIndex)
  Q_PROPERTY(int PageCount READ PageCount)
  Q_PROPERTY(bool MultiLine READ MultiLine WRITE SetMultiLine)
  Q_PROPERTY(tk::TTabStyle Style READ Style WRITE SetStyle)

 public:
  explicit TPageControl(TComponent* owner = nullptr);
  ~TPageControl() override;

  int PageCount() const { return static_cast<int>(pages_.size()); }
  // at() throws std::out_of_range for a bad index.
  TTabSheet* Pages(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool multiLine);
  TTabStyle Style() const { return style_; }
  void SetStyle(TTabStyle style);

  // Not raised when code changes the page, for example through SetActivePage, MovePage, or adding
  // and removing sheets.
  TNotifyEvent OnChange;

 protected:
  void AdoptWidget(TControl* control) override;
  void ReleaseChildWidget(TControl* control) override;
  void AlignControls(QRect area) override;

 private:
  // Lets sheets reach tabs(), pages_ and MovePage.
  friend class TTabSheet;
  QTabWidget* tabs() const;
  void MovePage(TTabSheet* page, int index);

  // The sheets in tab order, kept in parallel with the tab bar by AdoptWidget, ReleaseChildWidget
  // and MovePage.
  std::vector<TTabSheet*> pages_;
  bool multiLine_ = false;
  TTabStyle style_ = tsTabs;
  // True only while this code changes the tab widget itself. The currentChanged handler checks it
  // to skip OnChange.
  bool settingPage_ = false;
};

}  // namespace tk
