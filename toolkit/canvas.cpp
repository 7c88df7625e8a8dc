/*
 * Wraps a QPainter for owner-drawn cells: Begin hands it a painter and a font, FillRect and the
 * text calls draw through it only while a painter is set and do nothing otherwise, and End drops
 * it. Text measures need no painter.
 */
#include "toolkit/canvas.h"

#include <QFontMetrics>

#include "toolkit/color.h"

namespace tk {

TCanvas::TCanvas() : font_(nullptr) {}

void TCanvas::Begin(QPainter* painter, const QFont& font) {
  painter_ = painter;
  font_.SetQFont(font);
}

void TCanvas::FillRect(const TRect& rect) {
  if (painter_) painter_->fillRect(rect.ToQRect(), ColorToQColor(brush_.Color));
}

void TCanvas::DrawText(int x, int y, const std::string& text, const QRect* clip) {
  if (!painter_) return;
  // save and restore keep the clip, font and pen set here from reaching the painter's later
  // drawing.
  painter_->save();
  if (clip) painter_->setClipRect(*clip, Qt::IntersectClip);
  const QFont font = font_.ToQFont();
  painter_->setFont(font);
  painter_->setPen(ColorToQColor(font_.Color()));
  // y is the text's top; adding the ascent gives the baseline drawText expects, so y 10 with
  // ascent 12 draws at 22.
  painter_->drawText(QPoint(x, y + QFontMetrics(font).ascent()), QString::fromStdString(text));
  painter_->restore();
}

void TCanvas::TextOut(int x, int y, const std::string& text) { DrawText(x, y, text, nullptr); }

void TCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text) {
  const QRect clip = rect.ToQRect();
  DrawText(x, y, text, &clip);
}

int TCanvas::TextWidth(const std::string& text) const {
  return QFontMetrics(font_.ToQFont()).horizontalAdvance(QString::fromStdString(text));
}

int TCanvas::TextHeight(const std::string& text) const {
  return QFontMetrics(font_.ToQFont()).boundingRect(QString::fromStdString(text)).height();
}

}  // namespace tk
