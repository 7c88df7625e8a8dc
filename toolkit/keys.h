// Keys as the class library's events see them: Windows virtual-key codes ('A'..'Z' and
// '0'..'9' as ASCII), and the shift state. SendKey posts a key press and release to a
// control, as a person typing would.
#pragma once

#include <QEvent>
#include <QWidget>
#include <cstdint>

#include "toolkit/types.h"

namespace tk {

class TControl;

constexpr std::uint16_t VK_BACK = 0x08;
constexpr std::uint16_t VK_TAB = 0x09;
constexpr std::uint16_t VK_RETURN = 0x0D;
constexpr std::uint16_t VK_SHIFT = 0x10;
constexpr std::uint16_t VK_CONTROL = 0x11;
constexpr std::uint16_t VK_MENU = 0x12;
constexpr std::uint16_t VK_ESCAPE = 0x1B;
constexpr std::uint16_t VK_SPACE = 0x20;
constexpr std::uint16_t VK_PRIOR = 0x21;
constexpr std::uint16_t VK_NEXT = 0x22;
constexpr std::uint16_t VK_END = 0x23;
constexpr std::uint16_t VK_HOME = 0x24;
constexpr std::uint16_t VK_LEFT = 0x25;
constexpr std::uint16_t VK_UP = 0x26;
constexpr std::uint16_t VK_RIGHT = 0x27;
constexpr std::uint16_t VK_DOWN = 0x28;
constexpr std::uint16_t VK_INSERT = 0x2D;
constexpr std::uint16_t VK_DELETE = 0x2E;
constexpr std::uint16_t VK_F1 = 0x70;

// 0 for a Qt key that has no virtual-key code.
std::uint16_t VirtualKeyFromQt(int qtKey);
// Qt::Key_unknown for a code that has no Qt key.
int QtKeyFromVirtualKey(std::uint16_t key);
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);
Qt::KeyboardModifiers QtModifiersFromShiftState(TShiftState shift);

// True when a key event reaches `receiver` only because a widget inside it ignored it (Qt
// passes unhandled keys up to the parents; the class library's events see a key once).
bool IsPropagatedKey(QWidget* receiver, QEvent* event);
// The receiver of an event as a widget when it is one of the application's live widgets, else
// nullptr. The browser engine sends keys to objects it is taking down, so an application-wide
// filter must not touch the receiver before it knows it is alive.
QWidget* LiveWidget(QObject* receiver);
// Makes IsPropagatedKey see every key press (installed once, by the first control).
void WatchKeyRoutes();

// Posts a key press and release to the control's focus widget; they arrive when events are
// next processed.
void SendKey(TControl* control, std::uint16_t key, TShiftState shift = {});

}  // namespace tk
