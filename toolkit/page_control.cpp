/*
 * Sheets and page control work together so that the QTabWidget's tabs and the pages_ list always
 * hold the same sheets in the same order. A sheet joins by being parented to the page control:
 * AdoptWidget then adds its tab with the stored caption and tab visibility, and ReleaseChildWidget
 * takes the tab away again. Every tab-widget change made by code is wrapped in settingPage_, so
 * the currentChanged handler raises OnChange only for changes a person makes. A sheet counts as
 * visible only while it is the active page, and its OnShow and OnHide come from Show and Hide
 * events on its own widget.
 */
#include "toolkit/page_control.h"

#include <QEvent>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "toolkit/guard.h"

namespace tk {

// ---------------------------------------------------------------------------------------
// TTabSheet

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner, new QWidget) {}

// Leaves the page control while it is still a sheet, so that its tab goes too.
TTabSheet::~TTabSheet() { SetParent(nullptr); }

// qobject_cast yields null for no parent or a parent of another class, and every sheet method
// below treats that as "not on a page control".
TPageControl* TTabSheet::PageControl() const { return qobject_cast<TPageControl*>(Parent()); }

// Joining a page control is nothing more than being parented to it.
void TTabSheet::SetPageControl(TPageControl* pageControl) { SetParent(pageControl); }

void TTabSheet::SetCaptionQ(const QString& caption) {
  // Kept even when the sheet is on no page control, so AdoptWidget can give the tab this caption
  // when the sheet joins later.
  caption_ = caption;
  if (TPageControl* pages = PageControl()) {
    const int index = pages->tabs()->indexOf(Widget());
    // indexOf gives -1 while the sheet's widget is not yet a tab, and then only caption_ changes.
    if (index >= 0) pages->tabs()->setTabText(index, caption);
  }
}

int TTabSheet::PageIndex() const {
  TPageControl* pages = PageControl();
  if (!pages) return -1;
  const auto& list = pages->pages_;
  // This is the position in pages_, not in the tab bar. A sheet not found in pages_ yields
  // PageCount(), because std::find returns the end.
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TTabSheet::SetPageIndex(int index) {
  // Out-of-range indices are clamped by MovePage. Without a page control the call does nothing.
  if (TPageControl* pages = PageControl()) pages->MovePage(this, index);
}

void TTabSheet::SetTabVisible(bool visible) {
  // Stored so that AdoptWidget applies it when the sheet joins.
  tabVisible_ = visible;
  if (TPageControl* pages = PageControl()) {
    const int index = pages->tabs()->indexOf(Widget());
    if (index >= 0) pages->tabs()->setTabVisible(index, visible);
  }
}

bool TTabSheet::Visible() const {
  TPageControl* pages = PageControl();
  // Depends only on which page the tab widget has current, not on the widget's own visibility
  // flag.
  return pages && pages->ActivePage() == this;
}

bool TTabSheet::eventFilter(QObject* watched, QEvent* event) {
  // No handlers run once the sheet is being destroyed. Both events are still passed on to the base
  // filter.
  if (watched == Widget() && !Destroying()) {
    if (event->type() == QEvent::Show && OnShow) Guarded([this] { OnShow(this); });
    if (event->type() == QEvent::Hide && OnHide) Guarded([this] { OnHide(this); });
  }
  return TWinControl::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// TPageControl

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner, new QTabWidget) {
  Widget()->setGeometry(0, 0, 289, 193);
  SetTabStop(true);
  // currentChanged fires for every change of page, including addTab, removeTab, moveTab and
  // setCurrentWidget. The settingPage_ check filters those out, so only a person's pick raises
  // OnChange.
  QObject::connect(tabs(), &QTabWidget::currentChanged, this, [this](int) {
    if (Destroying() || settingPage_) return;
    if (OnChange) Guarded([this] { OnChange(this); });
  });
}

TPageControl::~TPageControl() { ReleaseWidget(); }

// The static_cast holds because the constructor always gives the base a QTabWidget.
QTabWidget* TPageControl::tabs() const { return static_cast<QTabWidget*>(Widget()); }

void TPageControl::AdoptWidget(TControl* control) {
  auto* page = qobject_cast<TTabSheet*>(control);
  if (!page) {
    // Non-sheet children are placed as in any other windowed control.
    TWinControl::AdoptWidget(control);
    return;
  }
  // Appended here and added as the last tab below, so pages_ order and tab order stay equal.
  pages_.push_back(page);
  // The first addTab on an empty tab widget makes that page current and emits currentChanged. The
  // flag keeps that from raising OnChange.
  settingPage_ = true;
  const int index = tabs()->addTab(page->Widget(), page->caption_);
  tabs()->setTabVisible(index, page->tabVisible_);
  settingPage_ = false;
}

void TPageControl::ReleaseChildWidget(TControl* control) {
  auto* page = qobject_cast<TTabSheet*>(control);
  // Non-sheet children need no release here.
  if (!page) return;
  pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
  // Removing the current tab moves the current page, and the flag keeps that change from raising
  // OnChange.
  settingPage_ = true;
  const int index = tabs()->indexOf(page->Widget());
  if (index >= 0) tabs()->removeTab(index);
  settingPage_ = false;
  // Detaches the sheet's widget from the tab widget's widget tree, so it no longer belongs to this
  // control.
  page->Widget()->setParent(nullptr);
}

void TPageControl::AlignControls(QRect area) {
  (void)area;  // the pages fill the tab widget's own page area
}

void TPageControl::MovePage(TTabSheet* page, int index) {
  const int from = page->PageIndex();
  // A sheet that is not in pages_ is left alone.
  if (from < 0) return;
  // Clamped into the valid range: with 3 pages, index 7 becomes 2 and index -1 becomes 0.
  index = std::clamp(index, 0, PageCount() - 1);
  pages_.erase(pages_.begin() + from);
  pages_.insert(pages_.begin() + index, page);
  settingPage_ = true;
  // The tab bar moves to the same index as pages_, which keeps the two in step. Any change of
  // current index this causes is kept from raising OnChange.
  tabs()->tabBar()->moveTab(tabs()->indexOf(page->Widget()), index);
  settingPage_ = false;
}

TTabSheet* TPageControl::ActivePage() const {
  // Maps the tab widget's current page back to its sheet. With no pages the result is null.
  QWidget* current = tabs() ? tabs()->currentWidget() : nullptr;
  for (TTabSheet* page : pages_)
    if (page->Widget() == current) return page;
  return nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
  // Null pointers and sheets of another page control are ignored.
  if (!page || page->PageControl() != this) return;
  // Changing the page from code raises no OnChange. The sheet's OnShow still runs through its Show
  // event.
  settingPage_ = true;
  tabs()->setCurrentWidget(page->Widget());
  settingPage_ = false;
}

int TPageControl::ActivePageIndex() const {
  TTabSheet* page = ActivePage();
  return page ? page->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int index) {
  // Indices out of range are ignored silently, unlike Pages(), which throws.
  if (index >= 0 && index < PageCount()) SetActivePage(Pages(index));
}

void TPageControl::SetMultiLine(bool multiLine) {
  multiLine_ = multiLine;
  // MultiLine is mapped onto the tab bar's scroll buttons: they are turned off when it is true.
  tabs()->setUsesScrollButtons(!multiLine);
  tabs()->tabBar()->setExpanding(false);
}

void TPageControl::SetStyle(TTabStyle style) {
  style_ = style;
  // Any style other than tsTabs switches to document mode and drops the tab bar's base line.
  tabs()->setDocumentMode(style != tsTabs);
  tabs()->tabBar()->setDrawBase(style == tsTabs);
}

}  // namespace tk
