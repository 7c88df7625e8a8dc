// TForm: a top-level window that owns its components. ShowModal runs a modal loop until the
// modal result is set or the form closes; Enter presses the button whose Default is set and
// Esc the one whose Cancel is set; with KeyPreview the form sees keys before the focused
// control. An input gate keeps the person's input from the window while the form is busy.
#pragma once

#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/dialogs.h"
#include "toolkit/control.h"

namespace tk {

class TButton;


using TCloseEvent = std::function<void(TComponent* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TComponent* Sender, bool& CanClose)>;

// What the person's input may reach while a form is busy. While `busy` answers true, input to
// the window (mouse buttons, keys, wheel, context menus, drag and drop, touch, closing the
// window) and to the form's popup menus reaches only the components `usable` accepts: the
// nearest control of the widget it is meant for, the popup menu, or the form itself for
// closing the window. The rest is dropped, and `refused` hears of each press, key or close
// that was dropped. A disabled control takes no input anyway and is let be.
struct TInputGate {
  std::function<bool()> busy;
  std::function<bool(TComponent* target)> usable;
  std::function<void(TComponent* target)> refused;
};

class TForm : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ CaptionQ WRITE SetCaptionQ)
  Q_PROPERTY(int ClientWidth READ ClientWidth WRITE SetClientWidth)
  Q_PROPERTY(int ClientHeight READ ClientHeight WRITE SetClientHeight)
  Q_PROPERTY(tk::TPosition Position READ Position WRITE SetPosition)
  Q_PROPERTY(tk::TFormBorderStyle BorderStyle READ BorderStyle WRITE SetBorderStyle)
  Q_PROPERTY(tk::TBorderIcons BorderIcons READ BorderIcons WRITE SetBorderIcons)
  Q_PROPERTY(bool KeyPreview READ KeyPreview WRITE SetKeyPreview)
  Q_PROPERTY(tk::TFormStyle FormStyle READ FormStyle WRITE SetFormStyle)
  Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
  Q_PROPERTY(tk::TWinControl* ActiveControl READ ActiveControl WRITE SetActiveControl)

 public:
  explicit TForm(TComponent* owner = nullptr);
  ~TForm() override;

  std::string Caption() const { return CaptionQ().toStdString(); }
  void SetCaption(const std::string& caption) { SetCaptionQ(QString::fromStdString(caption)); }

  // Outer bounds: the client area plus the window frame. The frame is the last one the window
  // system reported (a hidden window may report none); bounds set before any frame was known
  // are set again, with the frame, once it is.
  int Left() const override;
  int Top() const override;
  int Width() const override;
  int Height() const override;
  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int width) override;
  void SetClientHeight(int height) override;

  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons);
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool preview);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle style);

  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result);
  void SetModalResult(platform::ModalResult result) { SetModalResult(static_cast<int>(result)); }
  TWinControl* ActiveControl() const;
  void SetActiveControl(TWinControl* control);

  bool Visible() const override;
  void SetVisible(bool visible) override;
  // Runs the modal loop; raises platform::Exception "Cannot make a visible window modal"
  // when the form is already visible or modal.
  platform::ModalResult ShowModal();
  bool Modal() const { return modal_; }
  // Ends a modal loop with Cancel unless a result is set; otherwise runs OnCloseQuery and
  // OnClose and hides the form (a main form ends the application's message loop).
  void Close();
  // What the form shows now.
  QImage Grab() const;

  // One gate for all of the person's input while the form is busy (TInputGate). Keys the
  // form previews still reach OnKeyDown; a control that a key of the form presses goes
  // through PressControl.
  void SetInputGate(TInputGate gate);
  // Whether the person's input reaches `target` now.
  bool InputReaches(TComponent* target) const;
  // Clicks `control` for a key of the form (Enter, Esc, a command key), or, while the gate
  // keeps input from it, refuses it as the gate refuses a click.
  void PressControl(TControl* control);

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

 protected:
  bool TakesOwnKeys() const override { return !keyPreview_; }
  void ApplyBounds(int left, int top, int width, int height) override;

 private:
  friend class FormWidget;
  friend class FormInputFilter;
  bool PreviewKey(QWidget* receiver, QKeyEvent* event);
  // True when the gate drops `event` on its way to `receiver`.
  bool GateDrops(QWidget* receiver, QEvent* event);
  // The component of this form that input for `receiver` is meant for, or null.
  TComponent* InputTarget(QWidget* receiver);
  void InstallInputFilter();
  QString CaptionQ() const;
  void SetCaptionQ(const QString& caption);
  void ApplyWindowFlags();
  void ApplyPosition();
  QMargins FrameMargins() const;
  // The window is shown or moved: a frame reported for the first time takes the bounds
  // asked for before it was known.
  void FrameMayBeKnown();
  bool Sizeable() const;
  // Enter and Esc: true when a button took the key.
  bool DialogKey(int qtKey);
  // The close sequence of a modal form whose result is set: false when it was refused.
  bool CloseModal();
  bool QueryAndClose(TCloseAction& action);
  TButton* FindButton(bool wantDefault, bool wantCancel) const;

  TPosition position_ = poDesigned;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = TBorderIcons(biSystemMenu) | biMinimize | biMaximize;
  TFormStyle formStyle_ = fsNormal;
  bool keyPreview_ = false;
  int modalResult_ = 0;
  bool modal_ = false;
  QEventLoop* modalLoop_ = nullptr;
  QPointer<QWidget> activeControlWidget_;
  std::unique_ptr<QObject> inputFilter_;
  TInputGate gate_;
  mutable std::optional<QMargins> frame_;
  // Bounds asked for before the frame was known; a width or height set as the client's
  // stays the client's once the frame is added.
  struct AskedBounds {
    QRect outer;
    bool clientWidth = false;
    bool clientHeight = false;
  };
  std::optional<AskedBounds> boundsBeforeFrame_;
};

// The form a control sits on (walking up the parents), or null.
TForm* GetParentForm(const TControl* control);

}  // namespace tk
