/*
 * Binds each TControl to a QWidget: the widget carries a property pointing back at its control,
 * and an event filter turns Qt mouse, key and focus events into the control's handlers.
 * TWinControl keeps child controls and a tab list, reparents their widgets into its client widget
 * and lays them out, first by Align in top, bottom, left, right and client passes, then by
 * anchors. SetBounds records a child's distances from the right and bottom edges, and Realign, run
 * on insertion, removal, alignment changes and client resizes, uses them.
 */
#include "toolkit/control.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "platform/exception.h"
#include "toolkit/color.h"
#include "toolkit/guard.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"

namespace tk {
namespace {

constexpr char kControlProperty[] = "tkControl";

TMouseButton MouseButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
  }
}

}  // namespace

// Walks up to the nearest tagged widget, so an event in an inner child widget of a control finds
// that control.
TControl* ControlOfWidget(QWidget* widget) {
  for (; widget; widget = widget->parentWidget()) {
    const QVariant value = widget->property(kControlProperty);
    if (value.isValid()) return qobject_cast<TControl*>(value.value<QObject*>());
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* owner, QWidget* widget)
    : TComponent(owner), widget_(widget), color_(clBtnFace) {
  widget_->setProperty(kControlProperty, QVariant::fromValue<QObject*>(this));
  widget_->installEventFilter(this);
  font_ = new TFont(widget_, this);
  WatchKeyRoutes();
}

// Marking first stops eventFilter from delivering events while the parent lists and the widget are
// torn down.
TControl::~TControl() {
  MarkDestroying();
  if (parent_) parent_->RemoveControl(this);
  if (widget_) {
    ReleaseWidget();
    widget_->removeEventFilter(this);
    delete widget_.data();
  }
}

void TControl::ReleaseWidget() {
  MarkDestroying();
  if (!widget_) return;
  // Blocking the widget and every child object keeps signals raised during deletion from reaching
  // lambdas of a control being destroyed.
  widget_->blockSignals(true);
  for (QObject* child : widget_->findChildren<QObject*>()) child->blockSignals(true);
}

void TControl::WatchWidget(QWidget* inner) {
  inner->installEventFilter(this);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent_) parent_->RemoveControl(this);
  parent_ = nullptr;
  if (parent) parent->InsertControl(this);
}

int TControl::Left() const { return widget_ ? widget_->x() : 0; }
int TControl::Top() const { return widget_ ? widget_->y() : 0; }
int TControl::Width() const { return widget_ ? widget_->width() : 0; }
int TControl::Height() const { return widget_ ? widget_->height() : 0; }

void TControl::SetBounds(int left, int top, int width, int height) {
  // Negative sizes are clamped to zero. Unlike PlaceBounds, this is a placement from code, so
  // anchor distances are taken again and the parent lays out aligned children anew.
  ApplyBounds(left, top, std::max(width, 0), std::max(height, 0));
  BoundsChanged();
  RecordAnchorDistances();
  if (parent_ && align_ != alNone) parent_->Realign();
}

// Used by layout: it leaves the recorded anchor distances alone, so anchored controls keep their
// gaps.
void TControl::PlaceBounds(int left, int top, int width, int height) {
  ApplyBounds(left, top, std::max(width, 0), std::max(height, 0));
  BoundsChanged();
}

void TControl::ApplyBounds(int left, int top, int width, int height) {
  if (widget_) widget_->setGeometry(left, top, width, height);
}

void TControl::RecordAnchorDistances() {
  if (!parent_ || !parent_->ClientWidget()) return;
  const QWidget* area = parent_->ClientWidget();
  // In a client 400 wide, a control at 300 with width 80 gets anchorRight_ 20.
  anchorRight_ = area->width() - (Left() + Width());
  anchorBottom_ = area->height() - (Top() + Height());
}

void TControl::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  ApplyVisible();
  if (parent_ && align_ != alNone) parent_->Realign();
}

void TControl::ApplyVisible() {
  // A widget without a parent would show as its own window, so visibility is applied only once it
  // has been adopted.
  if (widget_ && widget_->parentWidget()) widget_->setVisible(visible_);
}

void TControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (widget_) widget_->setEnabled(enabled);
}

void TControl::SetAlign(TAlign align) {
  if (align_ == align) return;
  align_ = align;
  if (parent_) parent_->Realign();
}

void TControl::SetAnchors(TAnchors anchors) {
  anchors_ = anchors;
  RecordAnchorDistances();
}

void TControl::SetColor(TColor color) {
  color_ = color;
  colorSet_ = true;
  ApplyColor();
}

void TControl::ApplyColor() {
  if (!widget_) return;
  QPalette palette = widget_->palette();
  const QColor color = ColorToQColor(color_);
  palette.setColor(QPalette::Window, color);
  palette.setColor(QPalette::Base, color);
  palette.setColor(QPalette::Button, color);
  widget_->setPalette(palette);
  // Window, Base and Button are all set so the colour shows on panels, edit fields and buttons
  // alike; autoFillBackground makes the widget paint it.
  widget_->setAutoFillBackground(true);
}

void TControl::SetHintQ(const QString& hint) {
  hint_ = hint;
  // The hint is kept while ShowHint is off, so turning it back on restores the tooltip.
  if (widget_) widget_->setToolTip(showHint_ ? hint_ : QString());
}

void TControl::SetShowHint(bool show) {
  showHint_ = show;
  SetHintQ(hint_);
}

void TControl::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  if (!widget_) return;
  if (cursor == crDefault)
    widget_->unsetCursor();
  else
    widget_->setCursor(ToQCursor(cursor));
}

void TControl::Repaint() {
  if (widget_) widget_->repaint();
}

void TControl::Invalidate() {
  if (widget_) widget_->update();
}

bool TControl::CanFocus() const {
  // The window must be visible, and any disabled or hidden widget between this one and its window
  // rules focus out.
  if (!widget_ || !widget_->window()->isVisible()) return false;
  for (const QWidget* w = widget_; w; w = w->parentWidget()) {
    if (!w->isEnabled() || w->isHidden()) return false;
    if (w->isWindow()) break;
  }
  return true;
}

void TControl::SetFocus() {
  if (!CanFocus()) throw platform::Exception("Cannot focus a disabled or invisible window");
  widget_->window()->activateWindow();
  FocusWidget()->setFocus(Qt::OtherFocusReason);
}

bool TControl::Focused() const {
  if (!widget_) return false;
  const QWidget* focus = QApplication::focusWidget();
  // The nearest tagged control must be this one, so focus inside a nested child control does not
  // count as this control's.
  return focus && (focus == widget_ || focus == FocusWidget() || widget_->isAncestorOf(focus)) &&
         ControlOfWidget(const_cast<QWidget*>(focus)) == this;
}

void TControl::BringToFront() {
  if (!widget_) return;
  if (widget_->isWindow()) {
    RaiseWindow(widget_);
    widget_->activateWindow();
  } else {
    widget_->raise();
  }
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

bool TControl::HandleKeyPress(QEvent* event) {
  auto* keyEvent = static_cast<QKeyEvent*>(event);
  std::uint16_t key = VirtualKeyFromQt(keyEvent->key());
  // 0 means no virtual-key mapping, and the event goes on to Qt untouched.
  if (key == 0) return false;
  Guarded([&] { OnKeyDown(this, key, ShiftStateFromQt(keyEvent->modifiers())); });
  // The event is consumed only when key reads 0 after OnKeyDown ran.
  return key == 0;
}

bool TControl::eventFilter(QObject* watched, QEvent* event) {
  if (Destroying() || !widget_) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Events from widgets outside this control's widget tree pass on untouched.
  if (!widget || (widget != widget_ && !widget_->isAncestorOf(widget))) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (OnMouseDown) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The watched widget may be an inner child, so the position goes through window
        // coordinates into this control's widget: an inner widget at (5, 3) clicked at (10, 10)
        // reports (15, 13).
        const QPoint at = widget->mapTo(widget_->window(), mouse->position().toPoint()) -
                          widget_->mapTo(widget_->window(), QPoint(0, 0));
        Guarded([&] {
          OnMouseDown(this, MouseButtonOf(mouse->button()),
                      ShiftStateFromQt(mouse->modifiers(), mouse->buttons()), at.x(), at.y());
        });
      }
      break;
    case QEvent::MouseButtonRelease:
      if (ClickOnMouseUp()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left-button release inside the widget's rectangle clicks, so dragging off before
        // release cancels the click.
        if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint()))
          Guarded([&] { Click(); });
      }
      break;
    case QEvent::KeyPress:
      // Keys reach OnKeyDown only when the control takes its own keys; returning true keeps Qt
      // from handling the key.
      if (OnKeyDown && TakesOwnKeys() && !IsPropagatedKey(widget, event) && HandleKeyPress(event))
        return true;
      break;
    case QEvent::FocusIn:
      if (OnEnter) Guarded([&] { OnEnter(this); });
      break;
    case QEvent::FocusOut:
      if (OnExit) Guarded([&] { OnExit(this); });
      break;
    default:
      break;
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* owner, QWidget* widget)
    : TControl(owner, widget), focusPolicy_(widget->focusPolicy()) {
  // focusPolicy_ keeps the widget's own policy so SetTabStop can return to it; the tab stop starts
  // on when that policy includes Tab focus.
  tabStop_ = focusPolicy_ & Qt::TabFocus;
}

TWinControl::~TWinControl() {
  MarkDestroying();
  ReleaseWidget();
  // Owned components are freed before the remaining children; Destroying is already set, so their
  // removal from this container skips widget release and relayout.
  DestroyComponents();
  // Children owned elsewhere go with their container, as the class library does.
  while (!controls_.empty()) {
    TControl* last = controls_.back();
    controls_.pop_back();
    // parent_ is cleared before deleting, so the child's destructor does not call RemoveControl on
    // this list.
    last->parent_ = nullptr;
    delete last;
  }
  // This control is still in its parent's controls list here; the TControl destructor removes it
  // from there.
  if (Parent()) {
    auto& list = Parent()->tabList_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

void TWinControl::InsertControl(TControl* control) {
  control->parent_ = this;
  controls_.push_back(control);
  AdoptWidget(control);
  if (auto* win = qobject_cast<TWinControl*>(control)) {
    tabList_.push_back(win);
    ApplyTabOrder();
  }
  // The anchor distances are taken against the new client area before layout runs.
  control->RecordAnchorDistances();
  Realign();
}

void TWinControl::AdoptWidget(TControl* control) {
  if (!control->Widget()) return;
  const QRect geometry = control->Widget()->geometry();
  // Geometry is saved and set again around setParent, and ApplyVisible runs because the widget now
  // has a parent.
  control->Widget()->setParent(ClientWidget());
  control->Widget()->setGeometry(geometry);
  control->ApplyVisible();
}

void TWinControl::RemoveControl(TControl* control) {
  if (!Destroying()) ReleaseChildWidget(control);
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), control), tabList_.end());
  control->parent_ = nullptr;
  if (!Destroying()) Realign();
}

void TWinControl::SetBorderWidth(int width) {
  borderWidth_ = std::max(width, 0);
  Realign();
}

void TWinControl::SetTabStop(bool tabStop) {
  tabStop_ = tabStop;
  if (!Widget()) return;
  if (tabStop)
    Widget()->setFocusPolicy(focusPolicy_ == Qt::NoFocus ? Qt::StrongFocus : focusPolicy_);
  else
    Widget()->setFocusPolicy(focusPolicy_ == Qt::NoFocus ? Qt::NoFocus : Qt::ClickFocus);
}

int TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  const auto& list = Parent()->tabList_;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int order) {
  if (!Parent()) return;
  auto& list = Parent()->tabList_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // The order is clamped into the list: with three other entries, 10 puts this control last, at 3.
  order = std::clamp(order, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + order, this);
  Parent()->ApplyTabOrder();
}

void TWinControl::ApplyTabOrder() {
  // Consecutive entries are chained into Qt's tab order, but only when both widgets sit in the
  // same window.
  for (std::size_t i = 1; i < tabList_.size(); ++i)
    if (tabList_[i - 1]->Widget() && tabList_[i]->Widget() &&
        tabList_[i - 1]->Widget()->window() == tabList_[i]->Widget()->window())
      QWidget::setTabOrder(tabList_[i - 1]->FocusWidget(), tabList_[i]->FocusWidget());
}

QRect TWinControl::AlignRect() const {
  const QWidget* area = ClientWidget();
  if (!area) return {};
  // The border comes off every side: a border of 10 on a 400 by 300 client leaves 380 by 280.
  return area->rect().adjusted(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
}

void TWinControl::Realign() {
  // aligning_ stops a nested Realign while this one is placing controls.
  if (aligning_ || Destroying() || !ClientWidget()) return;
  aligning_ = true;
  AlignControls(AlignRect());
  aligning_ = false;
}

void TWinControl::AlignControls(QRect area) {
  int left = area.left(), top = area.top();
  int right = left + area.width(), bottom = top + area.height();
  // Each pass walks the children in insertion order and takes space off the remaining area: in 400
  // by 300, a top control 30 high gets 0,0,400,30, a left one 100 wide gets 0,30,100,270, and a
  // client one fills 100,30,300,270.
  for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* control : controls_) {
      if (control->Align() != pass || !control->Visible()) continue;
      const int w = control->Width(), h = control->Height();
      switch (pass) {
        case alTop:
          control->PlaceBounds(left, top, right - left, h);
          top += h;
          break;
        case alBottom:
          control->PlaceBounds(left, bottom - h, right - left, h);
          bottom -= h;
          break;
        case alLeft:
          control->PlaceBounds(left, top, w, bottom - top);
          left += w;
          break;
        case alRight:
          control->PlaceBounds(right - w, top, w, bottom - top);
          right -= w;
          break;
        default:
          control->PlaceBounds(left, top, right - left, bottom - top);
          break;
      }
    }
  }
  const QWidget* client = ClientWidget();
  for (TControl* control : controls_) {
    if (control->Align() != alNone) continue;
    const TAnchors anchors = control->Anchors();
    int x = control->Left(), y = control->Top(), w = control->Width(), h = control->Height();
    // Left with right stretches the width to keep anchorRight_; right alone moves the control, so
    // width 80 with anchorRight_ 20 in a client 500 wide lands at x 400.
    if (anchors & akRight) {
      if (anchors & akLeft)
        w = std::max(client->width() - control->anchorRight_ - x, 0);
      else
        x = client->width() - control->anchorRight_ - w;
    }
    if (anchors & akBottom) {
      if (anchors & akTop)
        h = std::max(client->height() - control->anchorBottom_ - y, 0);
      else
        y = client->height() - control->anchorBottom_ - h;
    }
    if (anchors & (akRight | akBottom)) control->PlaceBounds(x, y, w, h);
  }
}

bool TWinControl::eventFilter(QObject* watched, QEvent* event) {
  if (!Destroying() && event->type() == QEvent::Resize && watched == ClientWidget()) Realign();
  return TControl::eventFilter(watched, event);
}

}  // namespace tk
