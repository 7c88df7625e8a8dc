// A person's input to a window as the window system hands it over: posted events that the
// event loop delivers, through the application's event filters, to the widget under the mouse
// or with the focus.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTableView>
#include <QWheelEvent>
#include <string>
#include <utility>

#include "toolkit/control.h"
#include "toolkit/support/qt_wait.h"
#include "toolkit/value_list_editor.h"

namespace upvextest {

inline void PostMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QCoreApplication::postEvent(
      widget, new QMouseEvent(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, modifiers));
}

inline void PostClick(QWidget* widget, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  PostMouse(widget, QEvent::MouseButtonPress, at, button, button, modifiers);
  PostMouse(widget, QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
}

inline void PostClick(tk::TControl& control) { PostClick(control.Widget(), control.Widget()->rect().center()); }

inline void PostDoubleClick(QWidget* widget, QPoint at) {
  PostClick(widget, at);
  PostMouse(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
  PostMouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// One notch of the mouse wheel, towards the person.
inline void PostWheelNotch(QWidget* widget) {
  const QPointF at = QRectF(widget->rect()).center();
  QCoreApplication::postEvent(widget, new QWheelEvent(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120),
                                                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
}

inline void PostKey(QWidget* widget, int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
  QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

// Types `text` and Enter, each key to the widget that has the focus when it is typed (a grid
// hands its first key to the editor it opens).
inline void TypeIntoFocus(const std::string& text) {
  for (char c : text) {
    if (QWidget* focus = QApplication::focusWidget()) PostKey(focus, QChar(c).toUpper().unicode(), QString(QChar(c)));
    tktest::Pump(20);
  }
  if (QWidget* focus = QApplication::focusWidget()) PostKey(focus, Qt::Key_Return, QStringLiteral("\r"));
  tktest::Pump(20);
}

// The value cell of a grid row: the widget that takes the grid's mouse input, and the cell's
// centre in it.
inline std::pair<QWidget*, QPoint> GridValueCell(const tk::TValueListEditor& grid, int row) {
  auto* view = qobject_cast<QTableView*>(grid.Widget());
  return {view->viewport(), view->visualRect(view->model()->index(row, 1)).center()};
}

// The rows of `picture` that hold a pixel other than its top left one (the paper): the first
// and last, or -1 when there is none.
inline std::pair<int, int> InkRows(const QImage& picture) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  const QRgb paper = rgb.pixel(0, 0);
  int first = -1;
  int last = -1;
  for (int y = 0; y < rgb.height(); ++y) {
    for (int x = 0; x < rgb.width(); ++x) {
      if (rgb.pixel(x, y) == paper) continue;
      if (first < 0) first = y;
      last = y;
      break;
    }
  }
  return {first, last};
}

// Whether a label shows its whole text: the wrapped lines fit its rectangle by its font's
// metrics, and its picture holds text that neither its upper nor its lower edge cuts.
inline ::testing::AssertionResult ShowsWholeText(const tk::TControl& control) {
  auto* label = qobject_cast<QLabel*>(control.Widget());
  if (!label) return ::testing::AssertionFailure() << "no label";
  const QRect area = label->contentsRect();
  const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
  const QRect needed = QFontMetrics(label->font()).boundingRect(area, flags, label->text());
  const auto [first, last] = InkRows(label->grab().toImage());
  if (!area.contains(needed) || first <= 0 || last >= label->height() - 1)
    return ::testing::AssertionFailure() << '"' << label->text().toStdString() << "\" needs " << needed.width()
                                         << "x" << needed.height() << " in " << area.width() << "x" << area.height()
                                         << "; text drawn on rows " << first << " to " << last;
  return ::testing::AssertionSuccess();
}

}  // namespace upvextest
