/*
 * Translates between Qt key codes and modifiers and the virtual-key codes and shift state that the
 * class library's events use, and posts keys as if typed. Letters and digits map to themselves and
 * F-keys map by their offset from F1; the rest go through one table that is searched in both
 * directions. IsPropagatedKey keeps a record of the last key event and its first receiver.
 * WatchKeyRoutes installs an application-wide recorder that refreshes this record on each press
 * before any widget sees it.
 */
#include "toolkit/keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include "toolkit/control.h"

namespace tk {
namespace {

struct KeyPair {
  int qt;
  std::uint16_t vk;
};

constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},  {Qt::Key_Enter, VK_RETURN},  {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},     {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},    {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},        {Qt::Key_Home, VK_HOME},     {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},          {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},  {Qt::Key_Delete, VK_DELETE},
};

}  // namespace

// Qt's codes for A..Z and 0..9 equal their ASCII values, so they pass through unchanged. F5, for
// example, gives VK_F1 + 4.
std::uint16_t VirtualKeyFromQt(int qtKey) {
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
    return static_cast<std::uint16_t>(qtKey);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
    return static_cast<std::uint16_t>(VK_F1 + (qtKey - Qt::Key_F1));
  for (const KeyPair& pair : kKeys)
    if (pair.qt == qtKey) return pair.vk;
  return 0;
}

// The table's first match wins. So VK_TAB gives Qt::Key_Tab, never Backtab, and VK_RETURN gives
// Key_Return, never Key_Enter. Only 24 F-keys are accepted, to match Key_F1..Key_F24.
int QtKeyFromVirtualKey(std::uint16_t key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return key;
  if (key >= VK_F1 && key < VK_F1 + 24) return Qt::Key_F1 + (key - VK_F1);
  for (const KeyPair& pair : kKeys)
    if (pair.vk == key) return pair.qt;
  return Qt::Key_unknown;
}

TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState shift;
  if (modifiers & Qt::ShiftModifier) shift |= ssShift;
  if (modifiers & Qt::AltModifier) shift |= ssAlt;
  if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
  if (buttons & Qt::LeftButton) shift |= ssLeft;
  if (buttons & Qt::RightButton) shift |= ssRight;
  if (buttons & Qt::MiddleButton) shift |= ssMiddle;
  return shift;
}

Qt::KeyboardModifiers QtModifiersFromShiftState(TShiftState shift) {
  Qt::KeyboardModifiers modifiers;
  if (shift & ssShift) modifiers |= Qt::ShiftModifier;
  if (shift & ssAlt) modifiers |= Qt::AltModifier;
  if (shift & ssCtrl) modifiers |= Qt::ControlModifier;
  return modifiers;
}

// A delivery counts as propagated only when it is the same event object arriving at a different
// widget that contains its first receiver. Any other delivery becomes the new first receiver. The
// QPointer drops the record once that widget is deleted.
bool IsPropagatedKey(QWidget* receiver, QEvent* event) {
  static QEvent* lastEvent = nullptr;
  static QPointer<QWidget> lastReceiver;
  if (event == lastEvent && lastReceiver && receiver != lastReceiver && receiver->isAncestorOf(lastReceiver))
    return true;
  lastEvent = event;
  lastReceiver = receiver;
  return false;
}

// A linear scan of all widgets on each call.
QWidget* LiveWidget(QObject* receiver) {
  // Compared as addresses only: the receiver may already be gone.
  for (QWidget* widget : QApplication::allWidgets())
    if (static_cast<QObject*>(widget) == receiver) return widget;
  return nullptr;
}

namespace {

// Sees every delivery of every key press first, so that the record above always names the
// first receiver, also of keys no control handles.
class KeyRouteRecorder : public QObject {
 protected:
  // Always returns false: it only records, and the event goes on to its receiver.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    if (QWidget* widget = LiveWidget(watched)) IsPropagatedKey(widget, event);
    return false;
  }
};

}  // namespace

// The static QPointer keeps this to one install while the recorder lives. Without an application
// object nothing is installed.
void WatchKeyRoutes() {
  static QPointer<QObject> recorder;
  if (recorder || !qApp) return;
  recorder = new KeyRouteRecorder;
  recorder->setParent(qApp);
  qApp->installEventFilter(recorder);
}

void SendKey(TControl* control, std::uint16_t key, TShiftState shift) {
  if (!control || !control->Widget()) return;
  QWidget* target = control->FocusWidget();
  // Shift+Tab becomes Backtab, the way Qt itself reports it.
  const int qtKey = (key == VK_TAB && (shift & ssShift)) ? int(Qt::Key_Backtab) : QtKeyFromVirtualKey(key);
  const Qt::KeyboardModifiers modifiers = QtModifiersFromShiftState(shift);
  QString text;
  // Letters get text in lowercase unless Shift is held ('A' + 32 is 'a'), and get none with Ctrl
  // or Alt. Digits and space send themselves, Return sends "\r", and every other key sends no
  // text.
  if (key >= 'A' && key <= 'Z' && !(shift & (ssCtrl | ssAlt)))
    text = QChar((shift & ssShift) ? key : key + 32);
  else if ((key >= '0' && key <= '9') || key == VK_SPACE)
    text = QChar(key);
  else if (key == VK_RETURN)
    text = QStringLiteral("\r");
  // Posting hands both events to Qt, which delivers them on a later pass of the event loop.
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, qtKey, modifiers, text));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, qtKey, modifiers, text));
}

}  // namespace tk
