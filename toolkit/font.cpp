/*
 * TFont either reads and writes its target widget's font and palette (bound) or keeps its own
 * QFont (unbound). bound_ is fixed at construction, so a bound font whose widget has gone reads as
 * a default QFont and drops writes. Each getter goes through ToQFont, and each setter edits a copy
 * and stores it through SetQFont, which ends in Changed and so in OnChange. Pixel heights and
 * point sizes convert at 96 pixels per inch.
 */
#include "toolkit/font.h"

#include <QFontInfo>
#include <QPalette>
#include <cmath>

#include "toolkit/color.h"

namespace tk {
namespace {

constexpr double kPixelsPerInch = 96.0;

}  // namespace

TFont::TFont(QWidget* target, QObject* parent)
    : QObject(parent), target_(target), bound_(target != nullptr), color_(clWindowText) {
  // An unbound font starts from the application's default font.
  if (!target) font_ = QFont();
}

QFont TFont::ToQFont() const {
  if (bound_) return target_ ? target_->font() : QFont();
  return font_;
}

void TFont::SetQFont(const QFont& font) {
  if (bound_) {
    if (target_) target_->setFont(font);
  } else {
    font_ = font;
  }
  Changed();
}

std::string TFont::Name() const { return NameQ().toStdString(); }
void TFont::SetName(const std::string& name) { SetNameQ(QString::fromStdString(name)); }

void TFont::SetNameQ(const QString& name) {
  QFont font = ToQFont();
  font.setFamilies({name});
  SetQFont(font);
}

int TFont::Height() const {
  const QFont font = ToQFont();
  // Height is negative pixels: a 13-pixel font gives -13, and a 9-point font gives -lround(9 × 96
  // / 72) = -12.
  if (font.pixelSize() > 0) return -font.pixelSize();
  return -static_cast<int>(std::lround(font.pointSizeF() * kPixelsPerInch / 72.0));
}

void TFont::SetHeight(int height) {
  // Zero is ignored and the sign is dropped, so 13 and -13 both set a 13-pixel font, which
  // switches it from point to pixel sizing.
  if (height == 0) return;
  QFont font = ToQFont();
  font.setPixelSize(std::abs(height));
  SetQFont(font);
}

int TFont::Size() const {
  const QFont font = ToQFont();
  // pointSize is -1 for a pixel-sized font; then 16 pixels give lround(16 × 72 / 96) = 12 points.
  if (font.pointSize() > 0) return font.pointSize();
  return static_cast<int>(std::lround(font.pixelSize() * 72.0 / kPixelsPerInch));
}

void TFont::SetSize(int points) {
  if (points <= 0) return;
  QFont font = ToQFont();
  font.setPointSize(points);
  SetQFont(font);
}

TFontStyles TFont::Style() const {
  const QFont font = ToQFont();
  TFontStyles style;
  if (font.bold()) style |= fsBold;
  if (font.italic()) style |= fsItalic;
  if (font.underline()) style |= fsUnderline;
  if (font.strikeOut()) style |= fsStrikeOut;
  return style;
}

void TFont::SetStyle(TFontStyles style) {
  QFont font = ToQFont();
  font.setBold(style.testFlag(fsBold));
  font.setItalic(style.testFlag(fsItalic));
  font.setUnderline(style.testFlag(fsUnderline));
  font.setStrikeOut(style.testFlag(fsStrikeOut));
  SetQFont(font);
}

void TFont::SetColor(TColor color) {
  color_ = color;
  // An unbound font only stores the colour for its owner to read.
  if (bound_ && target_) {
    QPalette palette = target_->palette();
    const QColor qcolor = ColorToQColor(color);
    // The colour goes to the text roles of the active and inactive groups; the disabled group
    // keeps its own colour.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      palette.setColor(QPalette::Active, role, qcolor);
      palette.setColor(QPalette::Inactive, role, qcolor);
    }
    target_->setPalette(palette);
  }
  Changed();
}

void TFont::Assign(const TFont& other) {
  // OnChange is held aside while font and colour are copied, so the owner gets one notification at
  // the end instead of one per step.
  const auto onChange = std::move(OnChange);
  OnChange = nullptr;
  SetQFont(other.ToQFont());
  SetColor(other.Color());
  OnChange = onChange;
  Changed();
}

void TFont::Changed() {
  if (OnChange) OnChange();
}

}  // namespace tk
