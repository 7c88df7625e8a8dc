/*
 * TForm makes a top-level window from a FormWidget, reports outer bounds that include the window
 * system's frame, and turns window closes, Return and Escape into Close and the default or cancel
 * button. Bounds set before the frame is known are kept in boundsBeforeFrame_ and applied again
 * once a move, resize or show lets FrameMayBeKnown read the frame. A FormInputFilter on the
 * application sees input first: with KeyPreview it hands keys to the form's OnKeyDown, and while
 * the input gate reports busy it drops input aimed at targets the gate does not allow. ShowModal
 * runs a nested event loop until ModalResult is set and the close handlers agree.
 */
#include "toolkit/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPixmap>
#include <QResizeEvent>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>

#include "platform/exception.h"
#include "toolkit/application.h"
#include "toolkit/guard.h"
#include "toolkit/keys.h"
#include "toolkit/menus.h"
#include "toolkit/screen.h"
#include "toolkit/std_controls.h"

namespace tk {

// The window of a form: closing it from the window system runs the form's Close, and the
// keys no control took reach the default and cancel buttons.
class FormWidget : public QWidget {
 public:
  explicit FormWidget(TForm* form) : form_(form) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // Ignored unconditionally, so Qt never closes the window itself; Close decides whether the
    // form hides, minimises or ends the program.
    event->ignore();
    if (form_ && !form_->Destroying()) Guarded([&] { form_->Close(); });
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Return, Enter and Escape that no control took press the default or cancel button; other keys
    // keep Qt's default handling.
    if (form_ && !form_->Destroying() && form_->DialogKey(event->key())) {
      event->accept();
      return;
    }
    QWidget::keyPressEvent(event);
  }
  void moveEvent(QMoveEvent* event) override {
    QWidget::moveEvent(event);
    // The window system reports its frame margins only after it has framed the window, which one
    // of these events may follow.
    FrameMayBeKnown();
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    FrameMayBeKnown();
  }
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    FrameMayBeKnown();
  }

 private:
  void FrameMayBeKnown() {
    if (form_ && !form_->Destroying()) Guarded([this] { form_->FrameMayBeKnown(); });
  }

  TForm* form_;
};

namespace {

// The events by which a person acts on a window.
bool IsInput(QEvent::Type type) {
  // Close counts as input so that a busy gate can keep the window from being closed.
  switch (type) {
    case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
    case QEvent::Wheel: case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::ShortcutOverride:
    case QEvent::ContextMenu: case QEvent::DragEnter: case QEvent::DragMove: case QEvent::Drop:
    case QEvent::TouchBegin: case QEvent::TouchUpdate: case QEvent::TouchEnd:
    case QEvent::TabletPress: case QEvent::TabletRelease: case QEvent::InputMethod:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

bool IsModifierKey(int key) {
  switch (key) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_AltGr: case Qt::Key_Meta:
    case Qt::Key_Super_L: case Qt::Key_Super_R: case Qt::Key_CapsLock: case Qt::Key_NumLock:
      return true;
    default:
      return false;
  }
}

// The input that asks for something: a press, a key, a drop, closing the window (not the
// release, move or repeat that follows one).
bool IsRequest(const QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: case QEvent::MouseButtonDblClick: case QEvent::Drop:
    case QEvent::TouchBegin: case QEvent::TabletPress: case QEvent::Close:
      return true;
    case QEvent::KeyPress:
      // A modifier pressed alone is no request, so pressing Shift while busy gives no refusal.
      return !IsModifierKey(static_cast<const QKeyEvent*>(event)->key());
    default:
      return false;
  }
}

}  // namespace

// Sees the application's input first: the form previews its keys, then its gate decides
// what reaches the window while the form is busy.
class FormInputFilter : public QObject {
 public:
  explicit FormInputFilter(TForm* form) : form_(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only input events are examined, and none once the form is being destroyed.
    if (!IsInput(event->type()) || form_->Destroying()) return false;
    const bool preview = event->type() == QEvent::KeyPress && form_->KeyPreview();
    const bool busy = form_->gate_.busy && form_->gate_.busy();
    if (!preview && !busy) return false;
    QWidget* widget = LiveWidget(watched);
    if (!widget) return false;
    // A previewed key the form consumed stops here; one it passed on may still be dropped by a
    // busy gate.
    if (preview && form_->PreviewKey(widget, static_cast<QKeyEvent*>(event))) return true;
    return busy && form_->GateDrops(widget, event);
  }

 private:
  TForm* form_;
};

TForm* GetParentForm(const TControl* control) {
  // Climbs to the topmost control; the result is null when that control is not a TForm.
  const TControl* top = control;
  while (top && top->Parent()) top = top->Parent();
  return qobject_cast<TForm*>(const_cast<TControl*>(top));
}

TForm::TForm(TComponent* owner) : TWinControl(owner, new FormWidget(this)) {
  // Starts hidden with a 320×240 client area, and the window flags follow the default border
  // style.
  SetVisible(false);
  Widget()->resize(320, 240);
  ApplyWindowFlags();
}

TForm::~TForm() {
  // Later events test Destroying and do nothing; the filter is removed first, and quitting the
  // nested loop makes ShowModal return Cancel.
  MarkDestroying();
  inputFilter_.reset();
  if (modalLoop_) modalLoop_->quit();
  if (Application().MainForm() == this) Application().SetMainForm(nullptr);
}

QString TForm::CaptionQ() const { return Widget() ? Widget()->windowTitle() : QString(); }

void TForm::SetCaptionQ(const QString& caption) {
  if (Widget()) Widget()->setWindowTitle(caption);
}

QMargins TForm::FrameMargins() const {
  // A window that is hidden again may report no frame; it keeps the one it had.
  const QWidget* widget = Widget();
  if (widget && widget->windowHandle()) {
    const QMargins reported = widget->windowHandle()->frameMargins();
    // A null report never overwrites a frame already seen; until the first non-null report the
    // margins count as zero.
    if (!reported.isNull()) frame_ = reported;
  }
  return frame_.value_or(QMargins());
}

// Left and Top are the frame's outer corner: a client at x 108 with an 8-pixel left frame gives
// 100.
int TForm::Left() const { return Widget() ? Widget()->geometry().x() - FrameMargins().left() : 0; }
int TForm::Top() const { return Widget() ? Widget()->geometry().y() - FrameMargins().top() : 0; }

int TForm::Width() const {
  const QMargins frame = FrameMargins();
  return ClientWidth() + frame.left() + frame.right();
}

int TForm::Height() const {
  const QMargins frame = FrameMargins();
  return ClientHeight() + frame.top() + frame.bottom();
}

int TForm::ClientWidth() const { return Widget() ? Widget()->width() : 0; }
int TForm::ClientHeight() const { return Widget() ? Widget()->height() : 0; }

void TForm::SetClientWidth(int width) {
  const QMargins frame = FrameMargins();
  SetBounds(Left(), Top(), width + frame.left() + frame.right(), Height());
  // Marks the width as a client request, so that if the frame is not yet known FrameMayBeKnown
  // later adds the frame and the client keeps the width asked for.
  if (boundsBeforeFrame_) boundsBeforeFrame_->clientWidth = true;
}

void TForm::SetClientHeight(int height) {
  const QMargins frame = FrameMargins();
  SetBounds(Left(), Top(), Width(), height + frame.top() + frame.bottom());
  if (boundsBeforeFrame_) boundsBeforeFrame_->clientHeight = true;
}

bool TForm::Sizeable() const { return borderStyle_ == bsSizeable || borderStyle_ == bsSizeToolWin; }

void TForm::ApplyBounds(int left, int top, int width, int height) {
  QWidget* widget = Widget();
  if (!widget) return;
  const QMargins frame = FrameMargins();
  // The client size is the outer size less the frame, never below 0.
  const QSize client(std::max(width - frame.left() - frame.right(), 0),
                     std::max(height - frame.top() - frame.bottom(), 0));
  // A form that is not sizeable is pinned to this size so it cannot be resized by hand.
  if (!Sizeable()) widget->setFixedSize(client);
  if (frame_) {
    // The frame is known: the client goes exactly where the outer bounds put it.
    boundsBeforeFrame_.reset();
    widget->setGeometry(QRect(QPoint(left + frame.left(), top + frame.top()), client));
    return;
  }
  // No frame yet: the window system places the frame at the point, and the size is set again
  // once the frame is known.
  AskedBounds asked{QRect(left, top, width, height)};
  if (boundsBeforeFrame_) {
    // A client request survives only while the outer width still equals the one it produced; any
    // other width set meanwhile is an outer width.
    asked.clientWidth = boundsBeforeFrame_->clientWidth && boundsBeforeFrame_->outer.width() == width;
    asked.clientHeight = boundsBeforeFrame_->clientHeight && boundsBeforeFrame_->outer.height() == height;
  }
  boundsBeforeFrame_ = asked;
  // For now the point places the frame and the client takes the whole size asked for.
  widget->move(left, top);
  widget->resize(client);
}

void TForm::FrameMayBeKnown() {
  if (!boundsBeforeFrame_) return;
  const QMargins frame = FrameMargins();
  // FrameMargins has just tried to read the frame; if it is still unknown the next event tries
  // again.
  if (!frame_) return;
  const AskedBounds asked = *boundsBeforeFrame_;
  // Outer sizes stay as asked; sizes from SetClientWidth grow by the frame: client 300 asked with
  // no frame gave outer 300, and with an 8+8 frame it becomes 316, so the client stays 300. With
  // the frame now known, ApplyBounds clears boundsBeforeFrame_ when the new bounds reach it.
  const int width = asked.outer.width() + (asked.clientWidth ? frame.left() + frame.right() : 0);
  const int height = asked.outer.height() + (asked.clientHeight ? frame.top() + frame.bottom() : 0);
  SetBounds(asked.outer.x(), asked.outer.y(), width, height);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  borderStyle_ = style;
  ApplyWindowFlags();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  borderIcons_ = icons;
  ApplyWindowFlags();
}

void TForm::SetFormStyle(TFormStyle style) {
  formStyle_ = style;
  ApplyWindowFlags();
}

void TForm::ApplyWindowFlags() {
  QWidget* widget = Widget();
  if (!widget) return;
  // bsDialog and the tool styles replace Qt::Window rather than add to it; minimise and maximise
  // buttons are left off dialogs.
  Qt::WindowFlags flags = Qt::Window;
  switch (borderStyle_) {
    case bsNone: flags |= Qt::FramelessWindowHint; break;
    case bsDialog: flags = Qt::Dialog; break;
    case bsToolWindow: case bsSizeToolWin: flags = Qt::Tool; break;
    default: break;
  }
  // With CustomizeWindowHint only the buttons asked for below appear.
  if (borderStyle_ != bsNone) flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (borderIcons_ & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if ((borderIcons_ & biMinimize) && borderStyle_ != bsDialog) flags |= Qt::WindowMinimizeButtonHint;
  if ((borderIcons_ & biMaximize) && borderStyle_ != bsDialog) flags |= Qt::WindowMaximizeButtonHint;
  if (borderIcons_ & biHelp) flags |= Qt::WindowContextHelpButtonHint;
  if (formStyle_ == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  // setWindowFlags hides a visible widget, so the visibility and size are saved and restored.
  const bool visible = widget->isVisible();
  const QSize size = widget->size();
  widget->setWindowFlags(flags);
  // A sizeable form lifts any fixed size left by an earlier border style.
  if (Sizeable()) {
    widget->setMinimumSize(0, 0);
    widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    widget->resize(size);
  } else {
    widget->setFixedSize(size);
  }
  if (visible) widget->show();
}

void TForm::SetKeyPreview(bool preview) {
  keyPreview_ = preview;
  // Turning preview off leaves the filter installed; the filter reads KeyPreview on every key.
  if (preview) InstallInputFilter();
}

void TForm::InstallInputFilter() {
  // One filter per form, and none without a QApplication.
  if (inputFilter_ || !qApp) return;
  inputFilter_ = std::make_unique<FormInputFilter>(this);
  qApp->installEventFilter(inputFilter_.get());
}

bool TForm::PreviewKey(QWidget* receiver, QKeyEvent* event) {
  // The input filter, the only caller, has already found the form alive and previewing keys.
  if (!OnKeyDown || !Widget() || receiver->window() != Widget()) return false;
  if (IsPropagatedKey(receiver, event)) return false;
  std::uint16_t key = VirtualKeyFromQt(event->key());
  // Keys with no virtual-key code pass through untouched.
  if (key == 0) return false;
  Guarded([&] { OnKeyDown(this, key, ShiftStateFromQt(event->modifiers())); });
  // The handler consumes the key by setting it to 0; then the event is dropped, otherwise it goes
  // on to its receiver.
  return key == 0;
}

void TForm::SetInputGate(TInputGate gate) {
  gate_ = std::move(gate);
  InstallInputFilter();
}

bool TForm::InputReaches(TComponent* target) const {
  // Not busy, or no busy test: everything reaches. Busy with no usable test: nothing does.
  if (!gate_.busy || !gate_.busy()) return true;
  return gate_.usable && gate_.usable(target);
}

void TForm::PressControl(TControl* control) {
  if (!control) return;
  if (!InputReaches(control)) {
    if (gate_.refused) gate_.refused(control);
    return;
  }
  control->Click();
}

TComponent* TForm::InputTarget(QWidget* receiver) {
  // The window, and the popups (drop-down lists, menus) that its controls open.
  for (const QWidget* widget = receiver; widget; widget = widget->parentWidget()) {
    if (widget == Widget()) {
      TControl* control = ControlOfWidget(receiver);
      // Input to the window itself, outside any control, targets the form.
      return control ? static_cast<TComponent*>(control) : this;
    }
    if (widget->isWindow() && widget->windowType() != Qt::Popup) break;
  }
  // The form's popup menus have no parent widget.
  const QWidget* window = receiver->window();
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* popup = qobject_cast<TPopupMenu*>(Components(i)); popup && popup->ShowsIn(window)) return popup;
  return nullptr;
}

bool TForm::GateDrops(QWidget* receiver, QEvent* event) {
  TComponent* target = InputTarget(receiver);
  if (!target) return false;
  if (event->type() == QEvent::Close) {
    // Only a close of the form's own window is gated; closing a popup passes.
    if (receiver != Widget()) return false;
  } else if (target == this || !receiver->isEnabled()) {
    // The window's own keys press controls through PressControl; a disabled control takes
    // nothing.
    return false;
  }
  if (gate_.usable && gate_.usable(target)) return false;
  // Only requests are reported, so one click gives one refusal, not one for the press and one for
  // the release.
  if (IsRequest(event) && gate_.refused) Guarded([&] { gate_.refused(target); });
  // Accepted, so that Qt offers it to no parent widget (and no shortcut takes the key); a
  // close that is ignored leaves the window open.
  if (event->type() == QEvent::Close)
    event->ignore();
  else
    event->accept();
  return true;
}

void TForm::SetModalResult(int result) {
  modalResult_ = result;
  // A nonzero result ends the nested loop, and ShowModal then asks the close handlers; 0 keeps the
  // loop running.
  if (modal_ && result != 0 && modalLoop_) modalLoop_->quit();
}

TWinControl* TForm::ActiveControl() const {
  if (!Widget()) return nullptr;
  QWidget* focus = Widget()->focusWidget();
  // Before any widget has the focus, the control chosen through SetActiveControl is reported.
  if (!focus && activeControlWidget_) focus = activeControlWidget_;
  TControl* control = focus ? ControlOfWidget(focus) : nullptr;
  return control == this ? nullptr : qobject_cast<TWinControl*>(control);
}

void TForm::SetActiveControl(TWinControl* control) {
  activeControlWidget_ = control ? control->FocusWidget() : nullptr;
  // The choice is remembered either way; a hidden form gives it the focus when SetVisible shows
  // the window.
  if (control && Visible() && control->CanFocus()) control->SetFocus();
}

bool TForm::Visible() const { return Widget() && Widget()->isVisible(); }

void TForm::SetVisible(bool visible) {
  QWidget* widget = Widget();
  if (!widget) return;
  if (visible) {
    // An already visible form is only raised, and OnShow does not run again.
    if (widget->isVisible()) {
      RaiseWindow(widget);
      return;
    }
    // Position and OnShow come before the window shows, so OnShow can still change the bounds.
    ApplyPosition();
    if (OnShow) OnShow(this);
    widget->show();
    RaiseWindow(widget);
    widget->activateWindow();
    if (activeControlWidget_ && activeControlWidget_->isEnabled())
      activeControlWidget_->setFocus(Qt::OtherFocusReason);
  } else {
    if (!widget->isVisible()) return;
    // Hiding a modal form with no result yet ends ShowModal with Cancel.
    if (modal_ && modalResult_ == 0) SetModalResult(platform::ModalResult::Cancel);
    widget->hide();
    if (OnHide) OnHide(this);
  }
}

void TForm::ApplyPosition() {
  QRect area = Screen().WorkAreaRect().ToQRect();
  // The centred positions use the screen's work area, or the main or owner form's frame when that
  // form is visible; every other position leaves the bounds alone.
  switch (position_) {
    case poScreenCenter: case poDesktopCenter:
      break;
    case poMainFormCenter: case poOwnerFormCenter: {
      TForm* other = position_ == poMainFormCenter ? Application().MainForm() : qobject_cast<TForm*>(Owner());
      if (other && other != this && other->Visible()) area = other->Widget()->frameGeometry();
      break;
    }
    default:
      return;
  }
  Widget()->winId();  // the window system's frame counts in the outer size
  // A work area of 1920×1040 at 0,0 and a 400×300 form give left 760 and top 370; a form larger
  // than the area is held at 0.
  const int left = std::max(area.left() + (area.width() - Width()) / 2, 0);
  const int top = std::max(area.top() + (area.height() - Height()) / 2, 0);
  SetBounds(left, top, Width(), Height());
}

platform::ModalResult TForm::ShowModal() {
  if (modal_ || Visible()) throw platform::Exception("Cannot make a visible window modal");
  modal_ = true;
  modalResult_ = 0;
  QEventLoop loop;
  modalLoop_ = &loop;
  // Reset clears the modal state on every way out, exceptions included.
  struct Reset {
    TForm* form;
    ~Reset() {
      form->modalLoop_ = nullptr;
      form->modal_ = false;
      if (form->Widget()) form->Widget()->setWindowModality(Qt::NonModal);
    }
  } reset{this};
  Widget()->setWindowModality(Qt::ApplicationModal);
  SetVisible(true);
  while (true) {
    // The loop runs only while no result is set, so a result set during OnShow skips it.
    if (modalResult_ == 0) loop.exec(QEventLoop::DialogExec);
    if (Destroying()) return platform::ModalResult::Cancel;
    if (modalResult_ == 0) continue;
    // A close handler that refuses resets modalResult_ to 0, and the loop runs again.
    if (CloseModal()) break;
  }
  const int result = modalResult_;
  // modal_ is cleared first so that hiding does not set Cancel over the result.
  modal_ = false;
  SetVisible(false);
  return static_cast<platform::ModalResult>(result);
}

bool TForm::QueryAndClose(TCloseAction& action) {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  // canClose chooses the default action, and OnClose may still change it; caNone keeps the form
  // open.
  action = canClose ? caHide : caNone;
  if (OnClose) OnClose(this, action);
  return action != caNone;
}

bool TForm::CloseModal() {
  TCloseAction action = caHide;
  if (QueryAndClose(action)) return true;
  modalResult_ = 0;
  return false;
}

void TForm::Close() {
  if (modal_) {
    // A modal form only gets Cancel here; ShowModal runs the close handlers.
    if (modalResult_ == 0) SetModalResult(platform::ModalResult::Cancel);
    return;
  }
  TCloseAction action = caHide;
  if (!QueryAndClose(action)) return;
  // Closing the main form ends the program; caMinimize minimises, and any other action hides.
  if (Application().MainForm() == this) {
    SetVisible(false);
    Application().Terminate();
  } else if (action == caMinimize) {
    Widget()->showMinimized();
  } else {
    SetVisible(false);
  }
}

QImage TForm::Grab() const {
  if (!Widget()) return {};
  return Widget()->grab().toImage();
}

TButton* TForm::FindButton(bool wantDefault, bool wantCancel) const {
  // Depth-first over visible containers; hidden or disabled buttons are skipped, and the first
  // match found in this order wins.
  std::vector<const TWinControl*> pending{this};
  while (!pending.empty()) {
    const TWinControl* container = pending.back();
    pending.pop_back();
    for (int i = 0; i < container->ControlCount(); ++i) {
      TControl* control = container->Controls(i);
      if (auto* button = qobject_cast<TButton*>(control)) {
        if (!button->Visible() || !button->Enabled()) continue;
        if ((wantDefault && button->Default()) || (wantCancel && button->Cancel())) return button;
      } else if (auto* inner = qobject_cast<TWinControl*>(control)) {
        if (inner->Visible()) pending.push_back(inner);
      }
    }
  }
  return nullptr;
}

bool TForm::DialogKey(int qtKey) {
  TButton* button = nullptr;
  if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) {
    // For Return a focused button of this form is pressed itself; otherwise the default button is.
    button = qobject_cast<TButton*>(ControlOfWidget(Widget()->focusWidget()));
    if (!button || GetParentForm(button) != this) button = FindButton(true, false);
  } else if (qtKey == Qt::Key_Escape) {
    button = FindButton(false, true);
  }
  if (!button) return false;
  // Pressing goes through PressControl so that a busy gate can refuse it.
  Guarded([&] { PressControl(button); });
  return true;
}

}  // namespace tk
