#include "toolkit/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPixmap>
#include <algorithm>

#include "platform/exception.h"
#include "toolkit/application.h"
#include "toolkit/guard.h"
#include "toolkit/keys.h"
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
    event->ignore();
    if (form_ && !form_->Destroying()) Guarded([&] { form_->Close(); });
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (form_ && !form_->Destroying() && form_->DialogKey(event->key())) {
      event->accept();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  TForm* form_;
};

// Sees every key press of the application first; the form takes those meant for its window.
class KeyPreviewFilter : public QObject {
 public:
  explicit KeyPreviewFilter(TForm* form) : form_(form) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    QWidget* widget = LiveWidget(watched);
    return widget && form_->PreviewKey(widget, static_cast<QKeyEvent*>(event));
  }

 private:
  TForm* form_;
};

TForm* GetParentForm(const TControl* control) {
  const TControl* top = control;
  while (top && top->Parent()) top = top->Parent();
  return qobject_cast<TForm*>(const_cast<TControl*>(top));
}

TForm::TForm(TComponent* owner) : TWinControl(owner, new FormWidget(this)) {
  SetVisible(false);
  Widget()->resize(320, 240);
  ApplyWindowFlags();
}

TForm::~TForm() {
  MarkDestroying();
  previewFilter_.reset();
  if (modalLoop_) modalLoop_->quit();
  if (Application().MainForm() == this) Application().SetMainForm(nullptr);
}

QString TForm::CaptionQ() const { return Widget() ? Widget()->windowTitle() : QString(); }

void TForm::SetCaptionQ(const QString& caption) {
  if (Widget()) Widget()->setWindowTitle(caption);
}

QSize TForm::FrameExtra() const {
  if (!Widget()) return {};
  return Widget()->frameGeometry().size() - Widget()->geometry().size();
}

int TForm::Width() const { return ClientWidth() + FrameExtra().width(); }
int TForm::Height() const { return ClientHeight() + FrameExtra().height(); }
int TForm::ClientWidth() const { return Widget() ? Widget()->width() : 0; }
int TForm::ClientHeight() const { return Widget() ? Widget()->height() : 0; }

void TForm::SetClientWidth(int width) {
  const QSize extra = FrameExtra();
  SetBounds(Left(), Top(), width + extra.width(), Height());
}

void TForm::SetClientHeight(int height) {
  const QSize extra = FrameExtra();
  SetBounds(Left(), Top(), Width(), height + extra.height());
}

bool TForm::Sizeable() const { return borderStyle_ == bsSizeable || borderStyle_ == bsSizeToolWin; }

void TForm::ApplyBounds(int left, int top, int width, int height) {
  QWidget* widget = Widget();
  if (!widget) return;
  const QSize extra = FrameExtra();
  const QSize client(std::max(width - extra.width(), 0), std::max(height - extra.height(), 0));
  widget->move(left, top);
  if (Sizeable()) {
    widget->resize(client);
  } else {
    widget->setFixedSize(client);
  }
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
  Qt::WindowFlags flags = Qt::Window;
  switch (borderStyle_) {
    case bsNone: flags |= Qt::FramelessWindowHint; break;
    case bsDialog: flags = Qt::Dialog; break;
    case bsToolWindow: case bsSizeToolWin: flags = Qt::Tool; break;
    default: break;
  }
  if (borderStyle_ != bsNone) flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (borderIcons_ & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if ((borderIcons_ & biMinimize) && borderStyle_ != bsDialog) flags |= Qt::WindowMinimizeButtonHint;
  if ((borderIcons_ & biMaximize) && borderStyle_ != bsDialog) flags |= Qt::WindowMaximizeButtonHint;
  if (borderIcons_ & biHelp) flags |= Qt::WindowContextHelpButtonHint;
  if (formStyle_ == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  const bool visible = widget->isVisible();
  const QSize size = widget->size();
  widget->setWindowFlags(flags);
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
  if (!preview) {
    previewFilter_.reset();
  } else if (!previewFilter_ && qApp) {
    previewFilter_ = std::make_unique<KeyPreviewFilter>(this);
    qApp->installEventFilter(previewFilter_.get());
  }
}

bool TForm::PreviewKey(QWidget* receiver, QKeyEvent* event) {
  if (Destroying() || !OnKeyDown || !Widget() || receiver->window() != Widget()) return false;
  if (IsPropagatedKey(receiver, event)) return false;
  std::uint16_t key = VirtualKeyFromQt(event->key());
  if (key == 0) return false;
  Guarded([&] { OnKeyDown(this, key, ShiftStateFromQt(event->modifiers())); });
  return key == 0;
}

void TForm::SetModalResult(int result) {
  modalResult_ = result;
  if (modal_ && result != 0 && modalLoop_) modalLoop_->quit();
}

TWinControl* TForm::ActiveControl() const {
  if (!Widget()) return nullptr;
  QWidget* focus = Widget()->focusWidget();
  if (!focus && activeControlWidget_) focus = activeControlWidget_;
  TControl* control = focus ? ControlOfWidget(focus) : nullptr;
  return control == this ? nullptr : qobject_cast<TWinControl*>(control);
}

void TForm::SetActiveControl(TWinControl* control) {
  activeControlWidget_ = control ? control->FocusWidget() : nullptr;
  if (control && Visible() && control->CanFocus()) control->SetFocus();
}

bool TForm::Visible() const { return Widget() && Widget()->isVisible(); }

void TForm::SetVisible(bool visible) {
  QWidget* widget = Widget();
  if (!widget) return;
  if (visible) {
    if (widget->isVisible()) {
      RaiseWindow(widget);
      return;
    }
    ApplyPosition();
    if (OnShow) OnShow(this);
    widget->show();
    RaiseWindow(widget);
    widget->activateWindow();
    if (activeControlWidget_ && activeControlWidget_->isEnabled())
      activeControlWidget_->setFocus(Qt::OtherFocusReason);
  } else {
    if (!widget->isVisible()) return;
    if (modal_ && modalResult_ == 0) SetModalResult(platform::ModalResult::Cancel);
    widget->hide();
    if (OnHide) OnHide(this);
  }
}

void TForm::ApplyPosition() {
  QRect area = Screen().WorkAreaRect().ToQRect();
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
  const int left = area.left() + (area.width() - Width()) / 2;
  const int top = area.top() + (area.height() - Height()) / 2;
  Widget()->move(std::max(left, 0), std::max(top, 0));
}

platform::ModalResult TForm::ShowModal() {
  if (modal_ || Visible()) throw platform::Exception("Cannot make a visible window modal");
  modal_ = true;
  modalResult_ = 0;
  QEventLoop loop;
  modalLoop_ = &loop;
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
    if (modalResult_ == 0) loop.exec(QEventLoop::DialogExec);
    if (Destroying()) return platform::ModalResult::Cancel;
    if (modalResult_ == 0) continue;
    if (CloseModal()) break;
  }
  const int result = modalResult_;
  modal_ = false;
  SetVisible(false);
  return static_cast<platform::ModalResult>(result);
}

bool TForm::QueryAndClose(TCloseAction& action) {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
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
    if (modalResult_ == 0) SetModalResult(platform::ModalResult::Cancel);
    return;
  }
  TCloseAction action = caHide;
  if (!QueryAndClose(action)) return;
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
    button = qobject_cast<TButton*>(ControlOfWidget(Widget()->focusWidget()));
    if (!button || GetParentForm(button) != this) button = FindButton(true, false);
  } else if (qtKey == Qt::Key_Escape) {
    button = FindButton(false, true);
  }
  if (!button) return false;
  Guarded([&] { button->Click(); });
  return true;
}

}  // namespace tk
