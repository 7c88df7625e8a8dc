// The screen: its size, the work area (the desktop less panels and docks) and the
// application-wide cursor, which follows platform::SetScreenCursor once the application is
// initialised.
#pragma once

#include <QCursor>

class QWidget;

#include "toolkit/types.h"

namespace tk {

class TScreen {
 public:
  TRect WorkAreaRect() const;
  int WorkAreaLeft() const { return WorkAreaRect().Left; }
  int WorkAreaTop() const { return WorkAreaRect().Top; }
  int WorkAreaWidth() const { return WorkAreaRect().Width(); }
  int WorkAreaHeight() const { return WorkAreaRect().Height(); }
  int Width() const;
  int Height() const;

  TCursor Cursor() const { return cursor_; }
  // Shows `cursor` over every window of the application (crDefault: each window's own).
  void SetCursor(TCursor cursor);
  // The platform layer's cursor changed (its hook calls this).
  void FollowPlatformCursor(int platformCursor);

 private:
  void ApplyCursor(TCursor cursor);

  TCursor cursor_ = crDefault;
  bool overridden_ = false;
  bool setting_ = false;
};

TScreen& Screen();

QCursor ToQCursor(TCursor cursor);

// Brings a top-level window to the front. The offscreen and minimal platforms stack no
// windows (and Qt would warn on every call), so there it does nothing.
void RaiseWindow(QWidget* window);

}  // namespace tk
