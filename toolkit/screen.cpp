/*
 * Gives the toolkit the primary screen's size and work area, and one application-wide cursor.
 * Sizes come from the primary QScreen, or from a fixed 800x600 rectangle when there is none.
 * SetCursor first tells the platform layer, with setting_ raised so that a call back from its hook
 * in that step is ignored, and then applies the cursor itself. ApplyCursor keeps at most one Qt
 * override cursor in place and tracks it in overridden_.
 */
#include "toolkit/screen.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include "platform/dialogs.h"

namespace tk {
namespace {

QRect ScreenGeometry(bool available) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // With no primary screen, a fixed 800x600 rectangle at the origin is returned instead.
  if (!screen) return QRect(0, 0, 800, 600);
  return available ? screen->availableGeometry() : screen->geometry();
}

platform::ScreenCursor PlatformCursor(TCursor cursor) {
  switch (cursor) {
    case crHourGlass: return platform::ScreenCursor::HourGlass;
    case crArrow: return platform::ScreenCursor::Arrow;
    // Every other cursor maps to the platform's Default, so that is what the platform records for
    // crCross, crIBeam and the rest.
    default: return platform::ScreenCursor::Default;
  }
}

}  // namespace

void RaiseWindow(QWidget* window) {
  if (!window) return;
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
  window->raise();
}

QCursor ToQCursor(TCursor cursor) {
  switch (cursor) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crHourGlass: return QCursor(Qt::WaitCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}

TScreen& Screen() {
  static TScreen screen;
  return screen;
}

TRect TScreen::WorkAreaRect() const { return TRect::FromQRect(ScreenGeometry(true)); }
int TScreen::Width() const { return ScreenGeometry(false).width(); }
int TScreen::Height() const { return ScreenGeometry(false).height(); }

void TScreen::SetCursor(TCursor cursor) {
  // The platform layer keeps its own record; cursors it has no name for count as the
  // default there.
  setting_ = true;
  platform::SetScreenCursor(PlatformCursor(cursor));
  setting_ = false;
  ApplyCursor(cursor);
}

void TScreen::FollowPlatformCursor(int platformCursor) {
  // Ignores the platform's call back during SetCursor's own platform call. Otherwise crCross,
  // which the platform records as Default, would briefly apply crDefault.
  if (setting_) return;
  // Maps back only HourGlass and Arrow; any other platform value becomes crDefault, so a platform
  // change never yields crCross, crIBeam or crHandPoint.
  switch (static_cast<platform::ScreenCursor>(platformCursor)) {
    case platform::ScreenCursor::HourGlass: ApplyCursor(crHourGlass); break;
    case platform::ScreenCursor::Arrow: ApplyCursor(crArrow); break;
    default: ApplyCursor(crDefault); break;
  }
}

void TScreen::ApplyCursor(TCursor cursor) {
  cursor_ = cursor;
  // Without a QApplication only cursor_ is updated; no Qt cursor is touched.
  if (!qApp) return;
  // Qt stacks override cursors. This code pushes at most one and changes it in place, so a single
  // restore returns every window to its own cursor.
  if (cursor == crDefault) {
    if (overridden_) QApplication::restoreOverrideCursor();
    overridden_ = false;
  } else if (overridden_) {
    QApplication::changeOverrideCursor(ToQCursor(cursor));
  } else {
    QApplication::setOverrideCursor(ToQCursor(cursor));
    overridden_ = true;
  }
}

}  // namespace tk
