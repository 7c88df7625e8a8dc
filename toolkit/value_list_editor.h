// TValueListEditor: a name/value grid over a two-column table. Its Strings hold name=value
// rows, each with its attached number and item properties (ReadOnly). Rows count from the
// top of the grid: with column titles on, row 0 is the titles and Strings entry i is row
// i + 1; with titles off, row r is entry r. OnSelectCell can refuse a cell (by mouse,
// keyboard or code); OnDrawCell draws over each cell after the default drawing.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/canvas.h"
#include "toolkit/control.h"
#include "toolkit/strings.h"

class QTableView;

namespace tk {

struct TItemProp {
  bool ReadOnly = false;
};

// Strings that keep item properties beside each entry.
class TValueListStrings : public TStringList {
  Q_OBJECT

 public:
  using TStringList::TStringList;
  TItemProp& ItemProp(int index);

 protected:
  void ItemInserted(int index) override;
  void ItemDeleted(int index) override;
  void ItemsMoved(int from, int to) override;

 private:
  std::vector<TItemProp> props_;
};

using TDrawCellEvent = std::function<void(TComponent* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;
using TSelectCellEvent = std::function<void(TComponent* Sender, int ACol, int ARow, bool& CanSelect)>;

class TValueListEditor : public TWinControl {
  Q_OBJECT
  Q_PROPERTY(tk::TStrings* Strings READ Strings WRITE SetStrings)
  Q_PROPERTY(tk::TStrings* TitleCaptions READ TitleCaptions WRITE SetTitleCaptions)
  Q_PROPERTY(int RowCount READ RowCount)
  Q_PROPERTY(int Row READ Row WRITE SetRow)
  Q_PROPERTY(int Col READ Col WRITE SetCol)
  Q_PROPERTY(int TopRow READ TopRow WRITE SetTopRow)
  Q_PROPERTY(int FixedRows READ FixedRows)
  Q_PROPERTY(int FixedCols READ FixedCols)
  Q_PROPERTY(int DefaultColWidth READ DefaultColWidth WRITE SetDefaultColWidth)
  Q_PROPERTY(int DefaultRowHeight READ DefaultRowHeight WRITE SetDefaultRowHeight)
  Q_PROPERTY(tk::TDisplayOptions DisplayOptions READ DisplayOptions WRITE SetDisplayOptions)
  Q_PROPERTY(tk::TGridOptions Options READ Options WRITE SetOptions)

 public:
  explicit TValueListEditor(TComponent* owner = nullptr);
  ~TValueListEditor() override;

  TValueListStrings* Strings() const { return strings_; }
  void SetStrings(TStrings* strings);
  TStrings* TitleCaptions() const { return titles_; }
  void SetTitleCaptions(TStrings* titles);

  int RowCount() const { return FixedRows() + strings_->Count(); }
  int ColCount() const { return 2; }
  int FixedRows() const { return displayOptions_.testFlag(doColumnTitles) ? 1 : 0; }
  int FixedCols() const { return displayOptions_.testFlag(doKeyColFixed) ? 1 : 0; }
  // The current cell; FixedRows when there is none.
  int Row() const;
  void SetRow(int row);
  int Col() const;
  void SetCol(int col);
  int TopRow() const;
  void SetTopRow(int row);

  std::string Cells(int col, int row) const;
  void SetCells(int col, int row, const std::string& text);
  std::string Keys(int row) const { return Cells(0, row); }
  std::string Values(const std::string& key) const { return strings_->Values(key); }
  // Item properties by Strings index (row - FixedRows); raises the list error outside.
  TItemProp& ItemProps(int index) { return strings_->ItemProp(index); }
  // The cell's rectangle in the grid's own coordinates.
  TRect CellRect(int col, int row) const;

  int ColWidths(int col) const;
  void SetColWidths(int col, int width);
  // Sets every column's width.
  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int width);
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int height);
  TDisplayOptions DisplayOptions() const { return displayOptions_; }
  void SetDisplayOptions(TDisplayOptions options);
  TGridOptions Options() const { return options_; }
  void SetOptions(TGridOptions options);

  TCanvas* Canvas() { return &canvas_; }

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TNotifyEvent OnStringsChange;

  // Used by the grid's internals.
  bool CanSelect(int col, int row);
  void PaintCell(QPainter* painter, int col, int row, const QRect& viewportRect, TGridDrawState state);

 private:
  void StringsChanged();
  void ApplyOptions();
  void ApplyColumnWidths();
  QTableView* view() const;

  TValueListStrings* strings_;
  TStrings* titles_;
  class GridModel* model_ = nullptr;
  TDisplayOptions displayOptions_ = TDisplayOptions(doColumnTitles) | doAutoColResize | doKeyColFixed;
  TGridOptions options_ = TGridOptions(goFixedVertLine) | goFixedHorzLine | goVertLine | goHorzLine |
                          goColSizing | goEditing | goAlwaysShowEditor | goThumbTracking;
  int defaultColWidth_ = 150;
  int defaultRowHeight_ = 18;
  std::vector<int> colWidths_{150, 150};
  TCanvas canvas_;
  bool vetoing_ = false;
};

}  // namespace tk
