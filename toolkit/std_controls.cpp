/*
 * Implements the plain controls over Qt widgets. Each constructor creates its widget and gives it
 * a default geometry; the clickable ones route Qt's clicked signal to Click through Guarded unless
 * the control is being destroyed. The label, button, group box and radio button keep their caption
 * in the Qt widget. The panel keeps its own caption and paints it with its bevels, and the bevel
 * control paints its lines. Frame3D and BevelFrame draw the one-pixel rings that both use, and
 * they shrink the rectangle passed in so the caller can keep drawing inside what is left.
 */
#include "toolkit/std_controls.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <qdrawutil.h>

#include "toolkit/color.h"
#include "toolkit/form.h"
#include "toolkit/guard.h"
#include "toolkit/painted_widget.h"

namespace tk {
namespace {

Qt::Alignment HorizontalAlignment(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify: return Qt::AlignRight;
    case taCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
  }
}

// A frame of `width` lines: top and left in one colour, bottom and right in the other.
void Frame3D(QPainter& painter, QRect& rect, const QColor& topLeft, const QColor& bottomRight, int width) {
  // Each pass draws one ring and shrinks rect by a pixel per side. It stops once the rect is one
  // pixel wide or high: width 3 on a 4x4 rect draws two rings and leaves 0x0.
  for (int i = 0; i < width && rect.width() > 1 && rect.height() > 1; ++i) {
    painter.setPen(topLeft);
    painter.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
    painter.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom());
    painter.setPen(bottomRight);
    painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    rect.adjust(1, 1, -1, -1);
  }
}

// bvNone leaves rect unchanged. bvLowered puts the shadow top-left and bvRaised the highlight. Any
// other cut draws the ring in the face colour, which still uses up width pixels.
void BevelFrame(QPainter& painter, QRect& rect, TBevelCut cut, int width) {
  if (cut == bvNone) return;
  const QColor light = ColorToQColor(clBtnHighlight), dark = ColorToQColor(clBtnShadow);
  switch (cut) {
    case bvLowered: Frame3D(painter, rect, dark, light, width); break;
    case bvRaised: Frame3D(painter, rect, light, dark, width); break;
    default: Frame3D(painter, rect, ColorToQColor(clBtnFace), ColorToQColor(clBtnFace), width); break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent* owner) : TControl(owner, new QLabel) {
  // Plain text format, so "&" and markup are shown as typed.
  label()->setTextFormat(Qt::PlainText);
  Widget()->setGeometry(0, 0, 65, 13);
  ApplyAlignment();
  // A font change re-fits the label when AutoSize is on.
  Font()->OnChange = [this] { AdjustSize(); };
}

QLabel* TLabel::label() const { return static_cast<QLabel*>(Widget()); }

QString TLabel::CaptionQ() const { return label() ? label()->text() : QString(); }

void TLabel::SetCaptionQ(const QString& caption) {
  if (!label()) return;
  label()->setText(caption);
  AdjustSize();
}

void TLabel::SetWordWrap(bool wrap) {
  wordWrap_ = wrap;
  if (label()) label()->setWordWrap(wrap);
  AdjustSize();
}

void TLabel::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  AdjustSize();
}

void TLabel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  ApplyAlignment();
}

void TLabel::SetLayout(TTextLayout layout) {
  layout_ = layout;
  ApplyAlignment();
}

void TLabel::ApplyAlignment() {
  if (!label()) return;
  const Qt::Alignment vertical = layout_ == tlCenter ? Qt::AlignVCenter : layout_ == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
  label()->setAlignment(HorizontalAlignment(alignment_) | vertical);
}

void TLabel::SetTransparent(bool transparent) {
  transparent_ = transparent;
  ApplyColor();
}

void TLabel::ApplyColor() {
  // With no colour of its own, or when transparent, the label fills no background, so the parent's
  // shows through.
  if (!HasColor() || transparent_) {
    if (Widget()) Widget()->setAutoFillBackground(false);
    return;
  }
  TControl::ApplyColor();
}

void TLabel::AdjustSize() {
  if (!autoSize_ || !label()) return;
  if (wordWrap_) {
    // When wrapping, the height comes from heightForWidth at the current width (at least 1). Only
    // a positive result is applied, and left, top and width stay as they are.
    const int height = label()->heightForWidth(std::max(Width(), 1));
    if (height > 0) SetBounds(Left(), Top(), Width(), height);
  } else {
    // When not wrapping, both dimensions come from the label's size hint.
    const QSize size = label()->sizeHint();
    SetBounds(Left(), Top(), size.width(), size.height());
  }
}

// ---------------------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* owner) : TWinControl(owner, new QPushButton) {
  Widget()->setGeometry(0, 0, 75, 25);
  SetTabStop(true);
  // Clicks reach Click only while the control is not being destroyed, and the call runs inside
  // Guarded.
  QObject::connect(static_cast<QPushButton*>(Widget()), &QPushButton::clicked, this, [this] {
    if (!Destroying()) Guarded([this] { Click(); });
  });
}

QString TButton::CaptionQ() const {
  return Widget() ? static_cast<QPushButton*>(Widget())->text() : QString();
}

void TButton::SetCaptionQ(const QString& caption) {
  if (Widget()) static_cast<QPushButton*>(Widget())->setText(caption);
}

void TButton::SetDefault(bool isDefault) {
  default_ = isDefault;
  if (Widget()) static_cast<QPushButton*>(Widget())->setDefault(isDefault);
}

void TButton::Click() {
  // A nonzero modal result is handed to the form containing the button, if there is one, before
  // the inherited Click runs.
  if (modalResult_ != 0)
    if (TForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  TControl::Click();
}

// ---------------------------------------------------------------------------------------
// TPanel

TPanel::TPanel(TComponent* owner) : TWinControl(owner, new PaintedWidget<TPanel>(this)) {
  Widget()->setGeometry(0, 0, 185, 41);
}

void TPanel::SetCaptionQ(const QString& caption) {
  caption_ = caption;
  Invalidate();
}

void TPanel::SetBevelOuter(TBevelCut cut) {
  bevelOuter_ = cut;
  Realign();
  Invalidate();
}

void TPanel::SetBevelInner(TBevelCut cut) {
  bevelInner_ = cut;
  Realign();
  Invalidate();
}

void TPanel::SetBevelWidth(int width) {
  // Widths below 1 are raised to 1.
  bevelWidth_ = std::max(width, 1);
  // Realign is needed because AlignRect depends on the bevels.
  Realign();
  Invalidate();
}

void TPanel::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  Invalidate();
}

void TPanel::SetParentBackground(bool parent) {
  parentBackground_ = parent;
  Invalidate();
}

void TPanel::ApplyColor() {
  // Any colour change makes the panel paint its own face, so ParentBackground turns false.
  parentBackground_ = false;
  Invalidate();
}

QRect TPanel::AlignRect() const {
  // Children align inside the bevels. Each bevel other than bvNone takes BevelWidth from every
  // side, so two bevels of width 2 inset the area by 4.
  QRect rect = TWinControl::AlignRect();
  int bevel = 0;
  if (bevelOuter_ != bvNone) bevel += bevelWidth_;
  if (bevelInner_ != bvNone) bevel += bevelWidth_;
  return rect.adjusted(bevel, bevel, -bevel, -bevel);
}

void TPanel::Paint(QPainter& painter) {
  QRect rect = Widget()->rect();
  const QColor face = ColorToQColor(Color());
  // The face is filled only when the parent's background is not meant to show.
  if (!parentBackground_) painter.fillRect(rect, face);
  BevelFrame(painter, rect, bevelOuter_, bevelWidth_);
  // BorderWidth is the gap between the outer and inner bevels. The caption is drawn, vertically
  // centred, in what the inner bevel leaves.
  rect.adjust(BorderWidth(), BorderWidth(), -BorderWidth(), -BorderWidth());
  BevelFrame(painter, rect, bevelInner_, bevelWidth_);
  if (caption_.isEmpty()) return;
  painter.setFont(Widget()->font());
  painter.setPen(Widget()->palette().color(QPalette::WindowText));
  painter.drawText(rect, int(HorizontalAlignment(alignment_) | Qt::AlignVCenter), caption_);
}

// ---------------------------------------------------------------------------------------
// TGroupBox

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner, new QGroupBox) {
  Widget()->setGeometry(0, 0, 185, 105);
}

QString TGroupBox::CaptionQ() const { return Widget() ? static_cast<QGroupBox*>(Widget())->title() : QString(); }

void TGroupBox::SetCaptionQ(const QString& caption) {
  if (Widget()) static_cast<QGroupBox*>(Widget())->setTitle(caption);
}

QRect TGroupBox::AlignRect() const {
  QRect rect = TWinControl::AlignRect();
  // The top inset is one line height of the widget's font, for the title; the other sides take 2
  // pixels.
  const int title = Widget() ? Widget()->fontMetrics().height() : 0;
  return rect.adjusted(2, title, -2, -2);
}

// ---------------------------------------------------------------------------------------
// TRadioButton

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner, new QRadioButton) {
  Widget()->setGeometry(0, 0, 113, 17);
  SetTabStop(true);
  QObject::connect(radio(), &QRadioButton::clicked, this, [this] {
    if (!Destroying()) Guarded([this] { Click(); });
  });
}

QRadioButton* TRadioButton::radio() const { return static_cast<QRadioButton*>(Widget()); }

QString TRadioButton::CaptionQ() const { return radio() ? radio()->text() : QString(); }

void TRadioButton::SetCaptionQ(const QString& caption) {
  if (radio()) radio()->setText(caption);
}

bool TRadioButton::Checked() const { return radio() && radio()->isChecked(); }

void TRadioButton::SetChecked(bool checked) {
  if (!radio()) return;
  if (checked) {
    radio()->setChecked(true);
    return;
  }
  // Qt keeps one button of an exclusive group checked; the class library allows none.
  radio()->setAutoExclusive(false);
  radio()->setChecked(false);
  // Exclusivity is restored at once, so checking a sibling later still unchecks this button.
  radio()->setAutoExclusive(true);
}

// ---------------------------------------------------------------------------------------
// TBevel

TBevel::TBevel(TComponent* owner) : TControl(owner, new PaintedWidget<TBevel>(this)) {
  Widget()->setGeometry(0, 0, 50, 50);
  // Mouse events pass through the bevel to whatever lies beneath it.
  Widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::SetShape(TBevelShape shape) {
  shape_ = shape;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle style) {
  style_ = style;
  Invalidate();
}

void TBevel::Paint(QPainter& painter) {
  const QColor light = ColorToQColor(clBtnHighlight), dark = ColorToQColor(clBtnShadow);
  // bsLowered draws the shadow first and the highlight second; any other style does the reverse.
  const QColor first = style_ == bsLowered ? dark : light;
  const QColor second = style_ == bsLowered ? light : dark;
  const QRect r = Widget()->rect();
  auto line = [&](const QColor& color, int x1, int y1, int x2, int y2) {
    painter.setPen(color);
    painter.drawLine(x1, y1, x2, y2);
  };
  switch (shape_) {
    case bsBox: {
      QRect rect = r;
      Frame3D(painter, rect, first, second, 1);
      break;
    }
    case bsFrame: {
      // Two rings one pixel apart. The inner, shifted ring is drawn in the second colour, then the
      // outer ring in the first colour over it.
      QRect outer = r.adjusted(0, 0, -1, -1), inner = r.adjusted(1, 1, 0, 0);
      Frame3D(painter, inner, second, second, 1);
      Frame3D(painter, outer, first, first, 1);
      break;
    }
    // Each line shape draws two adjacent one-pixel lines, with the first colour nearer the top or
    // left.
    case bsTopLine:
      line(first, r.left(), r.top(), r.right(), r.top());
      line(second, r.left(), r.top() + 1, r.right(), r.top() + 1);
      break;
    case bsBottomLine:
      line(first, r.left(), r.bottom() - 1, r.right(), r.bottom() - 1);
      line(second, r.left(), r.bottom(), r.right(), r.bottom());
      break;
    case bsLeftLine:
      line(first, r.left(), r.top(), r.left(), r.bottom());
      line(second, r.left() + 1, r.top(), r.left() + 1, r.bottom());
      break;
    case bsRightLine:
      line(first, r.right() - 1, r.top(), r.right() - 1, r.bottom());
      line(second, r.right(), r.top(), r.right(), r.bottom());
      break;
    // Any other shape paints nothing.
    default:
      break;
  }
}

}  // namespace tk
