// TControl: one control over one QWidget, with the published properties scripts set by name
// (position and size, visibility, alignment, anchors, colour, font, hint, cursor) and the
// events as std::function members. TWinControl is a container: it lays its children out by
// Align in creation order and keeps anchored children at their distance from its edges.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/component.h"
#include "toolkit/font.h"
#include "toolkit/types.h"

namespace tk {

class TWinControl;

using TMouseEvent = std::function<void(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TComponent* Sender, std::uint16_t& Key, TShiftState Shift)>;

class TControl : public TComponent {
  Q_OBJECT
  Q_PROPERTY(int Left READ Left WRITE SetLeft)
  Q_PROPERTY(int Top READ Top WRITE SetTop)
  Q_PROPERTY(int Width READ Width WRITE SetWidth)
  Q_PROPERTY(int Height READ Height WRITE SetHeight)
  Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
  Q_PROPERTY(tk::TAlign Align READ Align WRITE SetAlign)
  Q_PROPERTY(tk::TAnchors Anchors READ Anchors WRITE SetAnchors)
  Q_PROPERTY(int Color READ Color WRITE SetColor)
  Q_PROPERTY(QString Hint READ HintQ WRITE SetHintQ)
  Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
  Q_PROPERTY(tk::TFont* Font READ Font)
  Q_PROPERTY(int Cursor READ Cursor WRITE SetCursor)

 public:
  // Takes ownership of `widget` (made by the derived control with no parent).
  TControl(TComponent* owner, QWidget* widget);
  ~TControl() override;

  bool IsControl() const override { return true; }
  QWidget* Widget() const { return widget_; }
  // The widget that receives the keyboard focus (an inner editor for composite controls).
  virtual QWidget* FocusWidget() const { return widget_; }

  TWinControl* Parent() const { return parent_; }
  void SetParent(TWinControl* parent);

  virtual int Left() const;
  virtual int Top() const;
  virtual int Width() const;
  virtual int Height() const;
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return {Left(), Top(), Left() + Width(), Top() + Height()}; }
  virtual int ClientWidth() const { return Width(); }
  virtual int ClientHeight() const { return Height(); }
  virtual void SetClientWidth(int width) { SetWidth(width); }
  virtual void SetClientHeight(int height) { SetHeight(height); }
  TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }

  virtual bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors anchors);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  std::string Hint() const { return hint_.toStdString(); }
  void SetHint(const std::string& hint) { SetHintQ(QString::fromStdString(hint)); }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show);
  TFont* Font() const { return font_; }
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

  void Repaint();
  void Invalidate();
  // Raises platform::Exception when the control cannot take the focus.
  void SetFocus();
  bool CanFocus() const;
  bool Focused() const;
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  void BringToFront();
  // Runs OnClick (buttons first pass their modal result to the form).
  virtual void Click();

  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TKeyEvent OnKeyDown;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Inner widgets of a composite control whose mouse, key and focus events count as the
  // control's own.
  void WatchWidget(QWidget* inner);
  // Paints the background colour; controls that paint themselves override.
  virtual void ApplyColor();
  // True for controls whose click comes from a mouse release (labels, panels, images).
  virtual bool ClickOnMouseUp() const { return false; }
  // False when someone else delivers this control's OnKeyDown (a form with KeyPreview).
  virtual bool TakesOwnKeys() const { return true; }
  // Blocks the signals of the widget and everything in it; destructors of controls that
  // connect to their widget call it first, before their own members go.
  void ReleaseWidget();
  // Geometry set by the parent's layout: no anchor distances are recorded.
  void PlaceBounds(int left, int top, int width, int height);
  virtual void ApplyBounds(int left, int top, int width, int height);
  // After a change of size or place (containers lay their children out again: a hidden
  // widget gets its resize event only when shown).
  virtual void BoundsChanged() {}
  void RecordAnchorDistances();
  virtual void ApplyVisible();
  bool HasColor() const { return colorSet_; }

 private:
  friend class TWinControl;
  QString HintQ() const { return hint_; }
  void SetHintQ(const QString& hint);
  bool HandleKeyPress(QEvent* event);

  QPointer<QWidget> widget_;
  TWinControl* parent_ = nullptr;
  TFont* font_ = nullptr;
  bool visible_ = true;
  bool enabled_ = true;
  TAlign align_ = alNone;
  TAnchors anchors_ = TAnchors(akLeft) | akTop;
  TColor color_;
  bool colorSet_ = false;
  QString hint_;
  bool showHint_ = false;
  TCursor cursor_ = 0;
  int anchorRight_ = 0;   // distance from the parent's right edge
  int anchorBottom_ = 0;  // distance from the parent's bottom edge
};

class TWinControl : public TControl {
  Q_OBJECT
  Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
  Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
  Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)

 public:
  TWinControl(TComponent* owner, QWidget* widget);
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(static_cast<std::size_t>(index)); }
  // The widget that holds the children's widgets.
  virtual QWidget* ClientWidget() const { return Widget(); }

  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int width);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool tabStop);
  int TabOrder() const;
  void SetTabOrder(int order);

  // Lays the children out again (alignment and anchors).
  void Realign();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void BoundsChanged() override { Realign(); }
  // The area aligned children share: the client area less the border width (and bevels).
  virtual QRect AlignRect() const;
  virtual void AlignControls(QRect area);
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  // Places a new child's widget inside this container (a page control adds a tab).
  virtual void AdoptWidget(TControl* control);
  // A child leaves this container.
  virtual void ReleaseChildWidget(TControl* control) { (void)control; }

 private:
  friend class TControl;
  void ApplyTabOrder();

  std::vector<TControl*> controls_;
  std::vector<TWinControl*> tabList_;
  int borderWidth_ = 0;
  bool tabStop_ = false;
  bool aligning_ = false;
  Qt::FocusPolicy focusPolicy_;
};

// The control that `widget` (or the nearest widget above it) stands for, or null.
TControl* ControlOfWidget(QWidget* widget);

// Makes a component owned by `owner` (which frees it), named `name` and, for a control,
// placed in `parent`.
template <class T>
T* Make(TComponent* owner, TWinControl* parent, const std::string& name) {
  T* component = new T(owner);
  if (!name.empty()) component->SetName(name);
  if constexpr (std::is_base_of_v<TControl, T>) {
    if (parent) component->SetParent(parent);
  }
  return component;
}

}  // namespace tk
