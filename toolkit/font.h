// A control's font, published as an object: name, height (negative: character height in
// pixels, as the class library writes it), size in points, style set and colour. A font bound
// to a widget reads and writes that widget's font, so fonts a child inherits from its parent
// read as the parent's; an unbound font (a canvas's) keeps its own.
#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "toolkit/types.h"

namespace tk {

class TFont : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Name READ NameQ WRITE SetNameQ)
  Q_PROPERTY(int Height READ Height WRITE SetHeight)
  Q_PROPERTY(int Size READ Size WRITE SetSize)
  Q_PROPERTY(tk::TFontStyles Style READ Style WRITE SetStyle)
  Q_PROPERTY(int Color READ Color WRITE SetColor)

 public:
  explicit TFont(QWidget* target = nullptr, QObject* parent = nullptr);

  std::string Name() const;
  void SetName(const std::string& name);
  int Height() const;
  void SetHeight(int height);
  int Size() const;
  void SetSize(int points);
  TFontStyles Style() const;
  void SetStyle(TFontStyles style);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  void Assign(const TFont& other);

  QFont ToQFont() const;
  void SetQFont(const QFont& font);

  // Called after every change (the owner repaints or re-lays out).
  std::function<void()> OnChange;

 private:
  QString NameQ() const { return ToQFont().family(); }
  void SetNameQ(const QString& name);
  void Changed();

  QPointer<QWidget> target_;
  bool bound_ = false;
  QFont font_;
  TColor color_;
};

}  // namespace tk
