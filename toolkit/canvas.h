// A drawing surface as owner-drawn cells see it: a brush colour, a font, FillRect, TextOut
// and text measures, over a QPainter.
#pragma once

#include <QPainter>
#include <string>

#include "toolkit/font.h"
#include "toolkit/types.h"

namespace tk {

struct TBrush {
  TColor Color = 0xFFFFFF;
};

class TCanvas {
 public:
  TCanvas();

  TBrush& Brush() { return brush_; }
  TFont* Font() { return &font_; }
  void FillRect(const TRect& rect);
  // Text at (x, y), its top left corner, in the font's colour.
  void TextOut(int x, int y, const std::string& text);
  // As TextOut, clipped to `rect`.
  void TextRect(const TRect& rect, int x, int y, const std::string& text);
  int TextWidth(const std::string& text) const;
  int TextHeight(const std::string& text) const;

  // The painter the next drawing goes to (set by the control that paints).
  void Begin(QPainter* painter, const QFont& font);
  void End() { painter_ = nullptr; }
  QPainter* Painter() const { return painter_; }

 private:
  void DrawText(int x, int y, const std::string& text, const QRect* clip);

  QPainter* painter_ = nullptr;
  TBrush brush_;
  TFont font_;
};

}  // namespace tk
