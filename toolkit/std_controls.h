// The plain controls: label, button, panel, group box, radio button and bevel.
#pragma once

#include <QString>
#include <string>

#include "toolkit/control.h"

// Forward declarations only: this header uses these types by pointer alone.
class QLabel;
class QPushButton;
class QGroupBox;
class QRadioButton;
class QPainter;

namespace tk {

// Text control over a QLabel. The Q_PROPERTY entries publish its settings under these names
// through Qt's meta-object system.
class TLabel : public TControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ CaptionQ WRITE SetCaptionQ)
  Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
  Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
  Q_PROPERTY(tk::TAlignment Alignment READ Alignment WRITE SetAlignment)
  Q_PROPERTY(tk::TTextLayout Layout READ Layout WRITE SetLayout)
  Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)

 public:
  explicit TLabel(TComponent* owner = nullptr);

  // Converts through QString::toStdString, which yields UTF-8.
  std::string Caption() const { return CaptionQ().toStdString(); }
  void SetCaption(const std::string& caption) { SetCaptionQ(QString::fromStdString(caption)); }
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wrap);
  // With AutoSize the label fits its text: width and height, or only the height when it
  // wraps words.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout layout);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);

 protected:
  bool ClickOnMouseUp() const override { return true; }
  void ApplyColor() override;

 private:
  // The QString form behind the Caption property. Setting it re-fits the label when AutoSize is
  // on.
  QString CaptionQ() const;
  void SetCaptionQ(const QString& caption);
  void ApplyAlignment();
  void AdjustSize();
  QLabel* label() const;

  bool wordWrap_ = false;
  // AutoSize is on by default, so every caption change re-fits the label.
  bool autoSize_ = true;
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool transparent_ = false;
};

// Push button over a QPushButton. Default is also set as Qt's default-button flag, while Cancel is
// only stored here.
class TButton : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ CaptionQ WRITE SetCaptionQ)
  Q_PROPERTY(bool Default READ Default WRITE SetDefault)
  Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
  Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)

 public:
  explicit TButton(TComponent* owner = nullptr);

  std::string Caption() const { return CaptionQ().toStdString(); }
  void SetCaption(const std::string& caption) { SetCaptionQ(QString::fromStdString(caption)); }
  // Enter on the form presses the default button, Esc the cancel button.
  bool Default() const { return default_; }
  void SetDefault(bool isDefault);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool isCancel) { cancel_ = isCancel; }
  int ModalResult() const { return modalResult_; }
  // 0 means none: Click then leaves the form's modal result alone.
  void SetModalResult(int result) { modalResult_ = result; }
  // Passes the modal result (when set) to the form, then runs OnClick; works also while the
  // button is disabled.
  void Click() override;

 private:
  QString CaptionQ() const;
  void SetCaptionQ(const QString& caption);

  bool default_ = false;
  bool cancel_ = false;
  int modalResult_ = 0;
};

// Container whose background, bevels and caption are painted by Paint rather than held by a Qt
// widget.
class TPanel : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ CaptionQ WRITE SetCaptionQ)
  Q_PROPERTY(tk::TBevelCut BevelOuter READ BevelOuter WRITE SetBevelOuter)
  Q_PROPERTY(tk::TBevelCut BevelInner READ BevelInner WRITE SetBevelInner)
  Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
  Q_PROPERTY(tk::TAlignment Alignment READ Alignment WRITE SetAlignment)
  Q_PROPERTY(bool ParentBackground READ ParentBackground WRITE SetParentBackground)

 public:
  explicit TPanel(TComponent* owner = nullptr);

  std::string Caption() const { return caption_.toStdString(); }
  void SetCaption(const std::string& caption) { SetCaptionQ(QString::fromStdString(caption)); }
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut cut);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut cut);
  int BevelWidth() const { return bevelWidth_; }
  // Values below 1 are stored as 1; the bevels and child alignment are redone.
  void SetBevelWidth(int width);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  // True: the panel shows its parent's background; setting Color clears it.
  bool ParentBackground() const { return parentBackground_; }
  void SetParentBackground(bool parent);

  // Draws, in order, the background, outer bevel, inner bevel and caption.
  void Paint(QPainter& painter);

 protected:
  // The area children align in, inset by the width of each bevel that is present.
  QRect AlignRect() const override;
  void ApplyColor() override;
  bool ClickOnMouseUp() const override { return true; }

 private:
  QString CaptionQ() const { return caption_; }
  void SetCaptionQ(const QString& caption);

  QString caption_;
  // By default the panel has one raised outer bevel of width 1, no inner bevel, a centred caption
  // and the parent's background showing.
  TBevelCut bevelOuter_ = bvRaised;
  TBevelCut bevelInner_ = bvNone;
  int bevelWidth_ = 1;
  TAlignment alignment_ = taCenter;
  bool parentBackground_ = true;
};

// Titled frame over a QGroupBox; children align below the title line.
class TGroupBox : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ CaptionQ WRITE SetCaptionQ)

 public:
  explicit TGroupBox(TComponent* owner = nullptr);
  std::string Caption() const { return CaptionQ().toStdString(); }
  void SetCaption(const std::string& caption) { SetCaptionQ(QString::fromStdString(caption)); }

 protected:
  QRect AlignRect() const override;

 private:
  QString CaptionQ() const;
  void SetCaptionQ(const QString& caption);
};

// Radio button over a QRadioButton. The Checked property reads and writes the widget's state
// directly.
class TRadioButton : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ CaptionQ WRITE SetCaptionQ)
  Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)

 public:
  explicit TRadioButton(TComponent* owner = nullptr);
  std::string Caption() const { return CaptionQ().toStdString(); }
  void SetCaption(const std::string& caption) { SetCaptionQ(QString::fromStdString(caption)); }
  // Also false when the widget no longer exists.
  bool Checked() const;
  // Checking one button of a container unchecks its siblings; unchecking leaves none checked.
  void SetChecked(bool checked);

 private:
  QString CaptionQ() const;
  void SetCaptionQ(const QString& caption);
  QRadioButton* radio() const;
};

// Painted lines or frames that let the mouse pass through.
class TBevel : public TControl {
  Q_OBJECT
  Q_PROPERTY(tk::TBevelShape Shape READ Shape WRITE SetShape)
  Q_PROPERTY(tk::TBevelStyle Style READ Style WRITE SetStyle)

 public:
  explicit TBevel(TComponent* owner = nullptr);
  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape shape);
  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle style);

  void Paint(QPainter& painter);

 private:
  // By default a lowered box.
  TBevelShape shape_ = bsBox;
  TBevelStyle style_ = bsLowered;
};

}  // namespace tk
