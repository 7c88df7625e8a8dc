/*
 * Turns TColor values into QColor and back. Values whose high byte is all ones name a system
 * colour by the index in their low byte, looked up in the application palette; clNone and
 * clDefault get their own results; other values are red, green and blue components.
 */
#include "toolkit/color.h"

#include <QApplication>
#include <QPalette>

namespace tk {
namespace {

// The palette is read on each call, so results follow palette changes; index 25 and any index
// without a case fall to the window colour.
QColor PaletteColor(int index) {
  const QPalette palette = QApplication::palette();
  switch (index) {
    case 0: return palette.color(QPalette::Mid);                    // scroll bar
    case 1: return QColor(0, 78, 152);                              // desktop background
    case 2: case 27: return palette.color(QPalette::Highlight);     // active caption
    case 3: case 28: return palette.color(QPalette::Mid);           // inactive caption
    case 4: case 30: return palette.color(QPalette::Window);        // menu
    case 5: return palette.color(QPalette::Base);                   // window
    case 6: return palette.color(QPalette::Shadow);                 // window frame
    case 7: return palette.color(QPalette::WindowText);             // menu text
    case 8: return palette.color(QPalette::Text);                   // window text
    case 9: return palette.color(QPalette::HighlightedText);        // caption text
    case 10: case 11: return palette.color(QPalette::Window);       // borders
    case 12: return palette.color(QPalette::Dark);                  // application work space
    case 13: case 29: return palette.color(QPalette::Highlight);
    case 14: return palette.color(QPalette::HighlightedText);
    case 15: return palette.color(QPalette::Button);                // button face
    case 16: return palette.color(QPalette::Dark);                  // button shadow
    case 17: return palette.color(QPalette::Disabled, QPalette::Text);
    case 18: return palette.color(QPalette::ButtonText);
    case 19: return palette.color(QPalette::WindowText);
    case 20: return palette.color(QPalette::Light);
    case 21: return palette.color(QPalette::Shadow);
    case 22: return palette.color(QPalette::Midlight);
    case 23: return palette.color(QPalette::ToolTipText);
    case 24: return palette.color(QPalette::ToolTipBase);
    case 26: return palette.color(QPalette::Link);
    default: return palette.color(QPalette::Window);
  }
}

}  // namespace

QColor ColorToQColor(TColor color) {
  const auto bits = static_cast<unsigned>(color);
  // The system-colour test runs first; 0xFF00000F, for example, keeps index 15 and gives the
  // palette's button colour.
  if ((bits & 0xFF000000u) == 0xFF000000u) return PaletteColor(static_cast<int>(bits & 0xFFu));
  if (color == clNone) return Qt::transparent;
  if (color == clDefault) return QApplication::palette().color(QPalette::Window);
  // Any other value is split into components through GetRValue, GetGValue and GetBValue.
  return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// Alpha is dropped, so a transparent QColor comes back as an opaque RGB value.
TColor QColorToColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }

}  // namespace tk
