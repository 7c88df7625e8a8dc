// The class library's enumerations and sets that controls publish, and the small value types
// that events carry. Sets are Qt flags whose members are single bits (bit n = ordinal n), so
// a set's integer form is the class library's.
#pragma once

#include <QObject>
#include <QRect>

namespace tk {
// Q_NAMESPACE gives tk a meta-object, which every Q_ENUM_NS and Q_FLAG_NS below needs to register
// names, so properties of these types can be read and written by name.
Q_NAMESPACE

using TColor = int;
using TCursor = int;

// The enumerators are ordinals 0, 1, 2 and so on. These enums are unscoped and share the tk
// namespace, so every enumerator name must differ from every other; the bevel cut uses bv while
// the border and bevel styles use bs.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
Q_ENUM_NS(TAlign)

enum TAnchorKind { akLeft = 1 << 0, akTop = 1 << 1, akRight = 1 << 2, akBottom = 1 << 3 };
// TAnchors is a QFlags set over the bits above; akLeft | akBottom has the integer form 9.
Q_DECLARE_FLAGS(TAnchors, TAnchorKind)
Q_FLAG_NS(TAnchors)

enum TShiftStateItem {
  // Mouse buttons and the double click share the set with the keys; ssCtrl is bit 2, value 4.
  ssShift = 1 << 0, ssAlt = 1 << 1, ssCtrl = 1 << 2, ssLeft = 1 << 3, ssRight = 1 << 4,
  ssMiddle = 1 << 5, ssDouble = 1 << 6,
};
Q_DECLARE_FLAGS(TShiftState, TShiftStateItem)
Q_FLAG_NS(TShiftState)

enum TMouseButton { mbLeft, mbRight, mbMiddle };
Q_ENUM_NS(TMouseButton)

enum TFontStyle { fsBold = 1 << 0, fsItalic = 1 << 1, fsUnderline = 1 << 2, fsStrikeOut = 1 << 3 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_FLAG_NS(TFontStyles)

enum TPosition {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
  poMainFormCenter, poOwnerFormCenter,
};
Q_ENUM_NS(TPosition)

// Also the border of edits, which use bsNone and bsSingle only.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
Q_ENUM_NS(TFormBorderStyle)

enum TBorderIcon { biSystemMenu = 1 << 0, biMinimize = 1 << 1, biMaximize = 1 << 2, biHelp = 1 << 3 };
Q_DECLARE_FLAGS(TBorderIcons, TBorderIcon)
Q_FLAG_NS(TBorderIcons)

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
Q_ENUM_NS(TFormStyle)

enum TCloseAction { caNone, caHide, caFree, caMinimize };
Q_ENUM_NS(TCloseAction)

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
Q_ENUM_NS(TBevelCut)

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
Q_ENUM_NS(TAlignment)

enum TTextLayout { tlTop, tlCenter, tlBottom };
Q_ENUM_NS(TTextLayout)

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
Q_ENUM_NS(TComboBoxStyle)

enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };
Q_ENUM_NS(TTabStyle)

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
Q_ENUM_NS(TScrollStyle)

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
Q_ENUM_NS(TBevelShape)

enum TBevelStyle { bsLowered, bsRaised };
Q_ENUM_NS(TBevelStyle)

enum TDisplayOption { doColumnTitles = 1 << 0, doAutoColResize = 1 << 1, doKeyColFixed = 1 << 2 };
Q_DECLARE_FLAGS(TDisplayOptions, TDisplayOption)
Q_FLAG_NS(TDisplayOptions)

enum TGridOption {
  goFixedVertLine = 1 << 0, goFixedHorzLine = 1 << 1, goVertLine = 1 << 2, goHorzLine = 1 << 3,
  goRangeSelect = 1 << 4, goDrawFocusSelected = 1 << 5, goRowSizing = 1 << 6,
  goColSizing = 1 << 7, goRowMoving = 1 << 8, goColMoving = 1 << 9, goEditing = 1 << 10,
  goTabs = 1 << 11, goRowSelect = 1 << 12, goAlwaysShowEditor = 1 << 13, goThumbTracking = 1 << 14,
};
Q_DECLARE_FLAGS(TGridOptions, TGridOption)
Q_FLAG_NS(TGridOptions)

enum TGridDrawStateItem { gdSelected = 1 << 0, gdFocused = 1 << 1, gdFixed = 1 << 2 };
Q_DECLARE_FLAGS(TGridDrawState, TGridDrawStateItem)
Q_FLAG_NS(TGridDrawState)

// Cursors: the class library's numbers.
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crHandPoint = -21;

// A rectangle as the class library gives it: right and bottom are exclusive.
struct TRect {
  // Right and Bottom lie one past the last pixel, so Width and Height are plain differences; a
  // Right below Left gives a negative width.
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
  // QRect's right() is left + width - 1, so the exclusive edge is built from the width instead:
  // QRect(10, 20, 30, 40) gives {10, 20, 40, 60}, and ToQRect turns that back into the same QRect.
  static TRect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
  // The defaulted comparison checks all four edges, so two empty rectangles at different places
  // compare unequal.
  bool operator==(const TRect&) const = default;
};

}  // namespace tk

// These must stand at global scope, outside the namespace; they let values combined with | give
// the flags type, as in TDisplayOptions(doColumnTitles) | doAutoColResize.
Q_DECLARE_OPERATORS_FOR_FLAGS(tk::TAnchors)
Q_DECLARE_OPERATORS_FOR_FLAGS(tk::TShiftState)
Q_DECLARE_OPERATORS_FOR_FLAGS(tk::TFontStyles)
Q_DECLARE_OPERATORS_FOR_FLAGS(tk::TBorderIcons)
Q_DECLARE_OPERATORS_FOR_FLAGS(tk::TDisplayOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(tk::TGridOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(tk::TGridDrawState)
