// The main window's carrier list and settings grid: filling them from the lists the upload
// routines read, the grid's drawing rules and the masked editor for encrypted values.
#include <fmt/format.h>

#include <QFontMetrics>
#include <algorithm>

#include "platform/exception.h"
#include "platform/utf8.h"
#include "toolkit/color.h"
#include "toolkit/keys.h"
#include "upvex/gui/main_window.h"
#include "upvex/gui/request_bridge.h"

namespace zuv {

namespace {

constexpr int kMinimumNameWidth = 100;
constexpr std::string_view kFullWidthEquals = "\xEF\xBC\x9D";  // U+FF1D in UTF-8

// The carrier list's entry for the carrier `id` (ASCII case ignored), or the list's end.
TCarrierList::const_iterator FindCarrier(const TCarrierList& list, std::string_view id) {
  return std::find_if(list.begin(), list.end(),
                      [id](const TCarrierEntry& entry) { return platform::utf8::SameTextAscii(entry.id, id); });
}

// The grid keeps each row as one "name=value" text, split at its first "=". A caption's own
// "=" is shown as the full-width sign, so the split falls where the value begins and the
// value column (what Apply stores) is the setting's value whatever the caption holds.
std::string GridName(std::string_view caption) {
  std::string name;
  for (char c : caption) {
    if (c == '=') name += kFullWidthEquals;
    else name += c;
  }
  return name;
}

}  // namespace

void TfrmMain::CarrierListToCombo() {
  FCarrierID = TransformerRunVariable("APPVAR_CarrierID");
  const auto shown = FindCarrier(FCarrierList, FCarrierID);
  if (shown == FCarrierList.end())
    throw platform::Exception(fmt::format("CarrierID '{}' is not in the carrier list.", FCarrierID));

  // A hidden carrier is not offered; when it is the one shown, the box still names it (as a
  // greyed text, not as an entry to pick).
  const std::string shownDescription = shown->description;
  const std::string token = TransformerRunVariable("APPVAR_Hide_Token");
  if (!token.empty() && !FDebug) {
    std::erase_if(FCarrierList, [&](const TCarrierEntry& entry) {
      return platform::utf8::AsciiUpperCase(entry.description).find(token) != std::string::npos;
    });
  }
  const bool shownIsHidden = FindCarrier(FCarrierList, FCarrierID) == FCarrierList.end();
  cbDescription->SetPlaceholder(shownIsHidden ? shownDescription : std::string());

  tk::TStrings* items = cbDescription->Items();
  items->BeginUpdate();
  items->Clear();
  for (const TCarrierEntry& entry : FCarrierList) items->Add(entry.description);
  items->EndUpdate();
  ShowCurrentCarrierInCombo();
  cbDescription->SetDropDownCount(std::max<int>(1, static_cast<int>(FCarrierList.size())));
}

void TfrmMain::ShowCurrentCarrierInCombo() {
  const auto current = FindCarrier(FCarrierList, FCarrierID);
  cbDescription->SetItemIndex(current == FCarrierList.end() ? -1 : static_cast<int>(current - FCarrierList.begin()));
}

void TfrmMain::EmptyGrid() {
  meEditor->Hide();
  vleSettings->Strings()->Clear();
}

void TfrmMain::ClearSettings() {
  EmptyGrid();
  FSettingsList.clear();
}

void TfrmMain::SettingsListToEditor() {
  tk::TStrings* rows = vleSettings->Strings();
  EmptyGrid();
  rows->BeginUpdate();
  for (const auto& item : FSettingsList) rows->AddObject("", reinterpret_cast<std::intptr_t>(item.get()));

  int width = kMinimumNameWidth;
  const QFontMetrics metrics(Widget()->font());
  for (int r = rows->Count() - 1; r >= 0; --r) {
    const TUploadSetting* item = RowItem(r);
    if (!item || (item->Has(soHidden) && !FDebug)) {
      rows->Delete(r);
      continue;
    }
    const std::string name = GridName(item->Caption());
    rows->SetStrings(r, fmt::format("{}={}", name, item->Value()));
    vleSettings->ItemProps(r).ReadOnly = item->Has(soReadOnly) && !FDebug;
    width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(name)));
    if (item->Has(soDivider)) rows->SetStrings(r, "=" + item->Value());
  }
  rows->EndUpdate();
  vleSettings->SetDefaultColWidth(width + 8);
  btnApply->SetEnabled(false);  // loading is no change
}

void TfrmMain::SettingsEditorToList() {
  for (int r = 0; r < vleSettings->Strings()->Count(); ++r)
    if (TUploadSetting* item = RowItem(r)) item->SetValue(vleSettings->Cells(1, r + vleSettings->FixedRows()));
}

TUploadSetting* TfrmMain::RowItem(int row) const {
  const tk::TStrings* rows = vleSettings->Strings();
  if (row < 0 || row >= rows->Count()) return nullptr;
  return reinterpret_cast<TUploadSetting*>(rows->Objects(row));
}

bool TfrmMain::IsRowReadOnly(int row) const {
  if (!RowItem(row)) return false;
  return vleSettings->ItemProps(row).ReadOnly;
}

bool TfrmMain::IsRowEncrypted(int row) const {
  const TUploadSetting* item = RowItem(row);
  return item && item->Has(soEncrypted);
}

bool TfrmMain::IsRowDivider(int row) const {
  const TUploadSetting* item = RowItem(row);
  return item && item->Has(soDivider);
}

void TfrmMain::vleSettingsDrawCell(int ACol, int ARow, tk::TRect Rect, tk::TGridDrawState State) {
  const int row = ARow - vleSettings->FixedRows();
  tk::TCanvas& canvas = *vleSettings->Canvas();
  std::string text = vleSettings->Cells(ACol, ARow);
  canvas.Brush().Color = tk::clWindow;
  canvas.Font()->SetStyle({});
  canvas.Font()->SetColor(tk::clBlack);
  int offset = 2;
  if (State.testFlag(tk::gdFixed) || ACol < vleSettings->FixedCols()) {
    canvas.Brush().Color = tk::clBtnFace;
  } else {
    if (IsRowReadOnly(row)) canvas.Font()->SetColor(0x808080);
    if (IsRowDivider(row)) {
      canvas.Brush().Color = tk::clBtnFace;
      canvas.Font()->SetStyle(tk::fsBold);
      canvas.Font()->SetColor(tk::clBackground);
      Rect.Left = 0;
      offset = (Rect.Right - canvas.TextWidth(text)) / 2;
    }
    if (IsRowEncrypted(row) && !FDebug)
      text = std::string(platform::utf8::CharCount(text), '*');
  }
  canvas.FillRect(Rect);
  canvas.TextOut(Rect.Left + offset, Rect.Top + 2, text);
}

void TfrmMain::vleSettingsSelectCell(int ACol, int ARow, bool& CanSelect) {
  const int row = ARow - vleSettings->FixedRows();
  meEditor->Hide();
  CanSelect = !IsRowReadOnly(row);
  if (CanSelect && IsRowEncrypted(row) && !FDebug) {
    meEditor->SetText(vleSettings->Cells(1, ARow));
    const tk::TRect cell = vleSettings->CellRect(ACol, ARow);
    // The cell rectangle is the grid's; the editor lies in the grid's panel.
    meEditor->SetBounds(vleSettings->Left() + cell.Left + 4, vleSettings->Top() + cell.Top + 4,
                        cell.Width() - 2, cell.Height() - 2);
    meEditor->Show();
    meEditor->BringToFront();
    if (Visible() && meEditor->CanFocus()) meEditor->SetFocus();
  }
}

void TfrmMain::meEditorExit() {
  const int row = vleSettings->Row();
  if (row < vleSettings->RowCount() && RowItem(row - vleSettings->FixedRows()))
    vleSettings->SetCells(1, row, meEditor->Text());
}

void TfrmMain::meEditorKeyDown(std::uint16_t& Key, tk::TShiftState Shift) {
  if (Key != tk::VK_TAB && Key != tk::VK_UP && Key != tk::VK_DOWN) return;
  std::uint16_t move = Key;
  if (Key == tk::VK_TAB) move = Shift.testFlag(tk::ssShift) ? tk::VK_UP : tk::VK_DOWN;
  Key = 0;
  meEditorExit();
  meEditor->Hide();
  if (vleSettings->CanFocus()) vleSettings->SetFocus();
  tk::SendKey(vleSettings, move);
}

}  // namespace zuv
