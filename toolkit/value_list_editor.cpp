/*
 * Shows a TValueListEditor through a QTableView with three helpers. GridModel reads and writes
 * cells through the editor's Cells and SetCells, GridSelection passes each move of the current
 * cell through CanSelect, and GridDelegate hands each cell's painting to PaintCell. Model rows are
 * Strings indices while the editor's rows also count the title row, so each bridge adds FixedRows.
 * A change of Strings reaches the view through StringsChanged, which refreshes the model, puts
 * back the current cell and runs OnStringsChange.
 */
#include "toolkit/value_list_editor.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include "toolkit/color.h"
#include "toolkit/guard.h"

namespace tk {

// ---------------------------------------------------------------------------------------
// TValueListStrings

TItemProp& TValueListStrings::ItemProp(int index) {
  // An index outside the list stops in CheckIndex before props_ is read.
  CheckIndex(index);
  return props_[static_cast<std::size_t>(index)];
}

// These hooks keep props_ one-for-one with the entries; a new entry gets a default TItemProp, so
// it starts editable.
void TValueListStrings::ItemInserted(int index) { props_.insert(props_.begin() + index, TItemProp{}); }
void TValueListStrings::ItemDeleted(int index) { props_.erase(props_.begin() + index); }

// For props A, B, C and a move from 0 to 2: the copy holds A, the erase leaves B, C, and the
// insert at 2 gives B, C, A.
void TValueListStrings::ItemsMoved(int from, int to) {
  TItemProp prop = props_[static_cast<std::size_t>(from)];
  props_.erase(props_.begin() + from);
  props_.insert(props_.begin() + to, prop);
}

// ---------------------------------------------------------------------------------------
// The grid's model, selection and drawing

class GridModel : public QAbstractTableModel {
 public:
  explicit GridModel(TValueListEditor* editor) : editor_(editor) {}

  // The count is shown_, not the list's count, so the row count the view sees changes only inside
  // the reset in Refresh.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : shown_; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    // Model row r is editor row r + FixedRows: with titles on, model row 0 is row 1, Strings entry
    // 0.
    return QString::fromStdString(editor_->Cells(index.column(), index.row() + editor_->FixedRows()));
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const TStrings* titles = editor_->TitleCaptions();
    // A title list shorter than two lines leaves the remaining heading blank.
    return section < titles->Count() ? QString::fromStdString(titles->Strings(section)) : QString();
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    // A fixed key column can be neither selected nor edited; other cells are editable only within
    // the list, with goEditing on and the entry not ReadOnly.
    if (index.column() < editor_->FixedCols()) return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.row() < editor_->Strings()->Count() && editor_->Options().testFlag(goEditing) &&
        !editor_->Strings()->ItemProp(index.row()).ReadOnly)
      flags |= Qt::ItemIsEditable;
    return flags;
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole) return false;
    // done stays false unless SetCells returns normally inside Guarded, so the view learns the
    // edit did not take.
    bool done = false;
    Guarded([&] {
      editor_->SetCells(index.column(), index.row() + editor_->FixedRows(), value.toString().toStdString());
      done = true;
    });
    return done;
  }

  // The rows shown follow the strings: a change of content only repaints (an open editor
  // stays), a change of the count starts the rows afresh.
  void Refresh() {
    const int count = editor_->Strings()->Count();
    if (count == shown_) {
      // With no rows there is no range to report, so nothing is emitted.
      if (count > 0) emit dataChanged(index(0, 0), index(count - 1, 1));
      return;
    }
    beginResetModel();
    shown_ = count;
    endResetModel();
  }

 private:
  TValueListEditor* editor_;
  int shown_ = 0;
};

// The current cell moves only where the editor allows, and the selection is the current cell
// (or its row).
class GridSelection : public QItemSelectionModel {
 public:
  GridSelection(QAbstractItemModel* model, TValueListEditor* editor, QTableView* view)
      : QItemSelectionModel(model, view), editor_(editor) {}

  // Set only by StringsChanged, to put the current cell back without asking CanSelect or
  // OnSelectCell.
  bool allowAll = false;

  void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
    // Only a move to another valid cell is asked about; clearing the current cell or setting the
    // same one again passes.
    if (index.isValid() && !allowAll && index != currentIndex() &&
        !editor_->CanSelect(index.column(), index.row() + editor_->FixedRows()))
      return;
    QItemSelectionModel::setCurrentIndex(index, command);
    SelectCurrent();
  }
  // Every selection request, such as a drag or select-all, is replaced by the current cell, so no
  // range selection forms.
  void select(const QModelIndex&, QItemSelectionModel::SelectionFlags) override { SelectCurrent(); }
  void select(const QItemSelection&, QItemSelectionModel::SelectionFlags) override { SelectCurrent(); }

 private:
  void SelectCurrent() {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
      QItemSelectionModel::select(QItemSelection(), QItemSelectionModel::Clear);
      return;
    }
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    // With goRowSelect the current cell's whole row is selected.
    if (editor_->Options().testFlag(goRowSelect)) flags |= QItemSelectionModel::Rows;
    QItemSelectionModel::select(QItemSelection(current, current), flags);
  }

  TValueListEditor* editor_;
};

class GridDelegate : public QStyledItemDelegate {
 public:
  GridDelegate(TValueListEditor* editor, QTableView* view) : QStyledItemDelegate(view), editor_(editor), view_(view) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // No painting while the editor is being destroyed, since PaintCell reads its state and canvas.
    if (editor_->Destroying()) return;
    TGridDrawState state;
    if (index.column() < editor_->FixedCols()) state |= gdFixed;
    if (option.state & QStyle::State_Selected) state |= gdSelected;
    // gdFocused only while the table itself has focus, so an unfocused grid shows no focused cell.
    if (index == view_->currentIndex() && view_->hasFocus()) state |= gdFocused;
    editor_->PaintCell(painter, index.column(), index.row() + editor_->FixedRows(), option.rect, state);
  }

 private:
  TValueListEditor* editor_;
  QTableView* view_;
};

// ---------------------------------------------------------------------------------------
// TValueListEditor

TValueListEditor::TValueListEditor(TComponent* owner)
    : TWinControl(owner, new QTableView), strings_(new TValueListStrings(this)), titles_(new TStringList(this)) {
  Widget()->setGeometry(0, 0, 306, 300);
  SetTabStop(true);
  titles_->SetText("Key\r\nValue");
  // The model must exist before the selection model that takes it, and setModel installs a default
  // selection model, so GridSelection is set after it.
  model_ = new GridModel(this);
  model_->setParent(view());
  view()->setModel(model_);
  view()->setSelectionModel(new GridSelection(model_, this, view()));
  view()->setItemDelegate(new GridDelegate(this, view()));
  view()->setSelectionMode(QAbstractItemView::SingleSelection);
  view()->verticalHeader()->hide();
  view()->horizontalHeader()->setHighlightSections(false);
  view()->setWordWrap(false);
  SetColor(clWindow);
  QObject::connect(strings_, &TStrings::Changed, this, [this] { StringsChanged(); });
  // A change of the titles only repaints both headings.
  QObject::connect(titles_, &TStrings::Changed, this, [this] {
    if (!Destroying()) model_->headerDataChanged(Qt::Horizontal, 0, 1);
  });
  QObject::connect(view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
                   [this](const QModelIndex& current) {
                     // Skipped while hidden so that no editor opens on an unshown table.
                     if (Destroying() || !current.isValid() || !view()->isVisible()) return;
                     // With goAlwaysShowEditor, reaching an editable cell opens its editor at
                     // once.
                     if (options_.testFlag(goAlwaysShowEditor) && (model_->flags(current) & Qt::ItemIsEditable))
                       view()->edit(current);
                   });
  // Runs last so that the default options reach the finished view.
  ApplyOptions();
}

TValueListEditor::~TValueListEditor() { ReleaseWidget(); }

QTableView* TValueListEditor::view() const { return static_cast<QTableView*>(Widget()); }

void TValueListEditor::SetStrings(TStrings* strings) {
  // A null list is ignored; the editor keeps its own list object and takes the content by Assign.
  if (strings) strings_->Assign(*strings);
}

void TValueListEditor::SetTitleCaptions(TStrings* titles) {
  if (titles) titles_->Assign(*titles);
}

void TValueListEditor::StringsChanged() {
  if (Destroying()) return;
  // Read before Refresh because a reset clears the current index.
  const int row = view()->currentIndex().row(), col = view()->currentIndex().column();
  model_->Refresh();
  // Puts back a current cell the reset dropped, on the same column and clamped to the last row:
  // with row 4 of 5 entries current and two entries deleted, row 2 becomes current. allowAll skips
  // the veto for this restore only.
  if (row >= 0 && strings_->Count() > 0 && !view()->currentIndex().isValid()) {
    auto* selection = static_cast<GridSelection*>(view()->selectionModel());
    selection->allowAll = true;
    selection->setCurrentIndex(model_->index(std::min(row, strings_->Count() - 1), col), QItemSelectionModel::NoUpdate);
    selection->allowAll = false;
  }
  ApplyColumnWidths();
  if (OnStringsChange) Guarded([this] { OnStringsChange(this); });
}

bool TValueListEditor::CanSelect(int col, int row) {
  // Fixed cells are refused.
  if (col < FixedCols() || row < FixedRows()) return false;
  // vetoing_ is set while OnSelectCell runs, so any move of the current cell that the handler
  // itself makes is refused instead of recursing.
  if (vetoing_) return false;
  bool can = true;
  if (OnSelectCell) {
    vetoing_ = true;
    bool failed = true;
    Guarded([&] {
      OnSelectCell(this, col, row, can);
      failed = false;
    });
    vetoing_ = false;
    // A handler that fails refuses the cell.
    if (failed) return false;
  }
  return can;
}

int TValueListEditor::Row() const {
  const QModelIndex current = view()->currentIndex();
  // With no current cell this is FixedRows, the first data row.
  return current.isValid() ? current.row() + FixedRows() : FixedRows();
}

void TValueListEditor::SetRow(int row) {
  const int index = row - FixedRows();
  // Rows outside the list are ignored; the column stays Col(), and the move still goes through
  // CanSelect.
  if (index < 0 || index >= strings_->Count()) return;
  view()->selectionModel()->setCurrentIndex(model_->index(index, Col()), QItemSelectionModel::ClearAndSelect);
}

int TValueListEditor::Col() const {
  const QModelIndex current = view()->currentIndex();
  // With no current cell this is 1 when the key column is fixed, else 0: the first column that can
  // be current.
  return current.isValid() ? current.column() : std::min(FixedCols(), 1);
}

void TValueListEditor::SetCol(int col) {
  if (col < 0 || col > 1) return;
  const QModelIndex current = view()->currentIndex();
  // With no current cell the move goes to the first entry, and an empty list ignores it; column 0
  // with the key column fixed is refused by CanSelect.
  const int index = current.isValid() ? current.row() : 0;
  if (index >= strings_->Count()) return;
  view()->selectionModel()->setCurrentIndex(model_->index(index, col), QItemSelectionModel::ClearAndSelect);
}

int TValueListEditor::TopRow() const {
  // rowAt(0) is the model row at the viewport's top edge, or -1 with no rows, which reads as the
  // first data row.
  const int row = view()->rowAt(0);
  return (row < 0 ? 0 : row) + FixedRows();
}

void TValueListEditor::SetTopRow(int row) {
  const int index = row - FixedRows();
  if (index >= 0 && index < strings_->Count())
    view()->scrollTo(model_->index(index, 0), QAbstractItemView::PositionAtTop);
}

std::string TValueListEditor::Cells(int col, int row) const {
  if (col < 0 || col > 1 || row < 0) return {};
  // Rows above the data are the titles; a column without a title line gives empty text.
  if (row < FixedRows()) return col < titles_->Count() ? titles_->Strings(col) : std::string();
  const int index = row - FixedRows();
  if (index >= strings_->Count()) return {};
  return col == 0 ? strings_->Names(index) : strings_->ValueFromIndex(index);
}

void TValueListEditor::SetCells(int col, int row, const std::string& text) {
  if (col < 0 || col > 1 || row < 0) return;
  if (row < FixedRows()) {
    while (titles_->Count() <= col) titles_->Add("");
    titles_->SetStrings(col, text);
    return;
  }
  const int index = row - FixedRows();
  // A data cell rewrites the whole line from both halves: setting column 1 of "a=1" to "2" stores
  // "a=2".
  const std::string key = col == 0 ? text : strings_->Names(index);
  const std::string value = col == 1 ? text : strings_->ValueFromIndex(index);
  strings_->SetStrings(index, key + "=" + value);
}

TRect TValueListEditor::CellRect(int col, int row) const {
  const int index = row - FixedRows();
  if (index < 0 || index >= strings_->Count() || col < 0 || col > 1) return {};
  const QRect rect = view()->visualRect(model_->index(index, col));
  // visualRect is in viewport coordinates; adding the viewport's position inside the table, below
  // the headings, gives the grid's own coordinates.
  return TRect::FromQRect(rect.translated(view()->viewport()->pos()));
}

int TValueListEditor::ColWidths(int col) const {
  if (col < 0 || col > 1) return 0;
  const int actual = view()->horizontalHeader()->sectionSize(col);
  // A section of size 0 falls back to the stored width.
  return actual > 0 ? actual : colWidths_[static_cast<std::size_t>(col)];
}

void TValueListEditor::SetColWidths(int col, int width) {
  if (col < 0 || col > 1) return;
  // Negative widths become 0.
  colWidths_[static_cast<std::size_t>(col)] = std::max(width, 0);
  ApplyColumnWidths();
}

void TValueListEditor::SetDefaultColWidth(int width) {
  defaultColWidth_ = std::max(width, 0);
  // Both stored widths take the default; a later SetColWidths can override either one.
  colWidths_ = {defaultColWidth_, defaultColWidth_};
  ApplyColumnWidths();
}

void TValueListEditor::SetDefaultRowHeight(int height) {
  defaultRowHeight_ = std::max(height, 1);
  ApplyOptions();
}

void TValueListEditor::SetDisplayOptions(TDisplayOptions options) {
  displayOptions_ = options;
  ApplyOptions();
}

void TValueListEditor::SetOptions(TGridOptions options) {
  options_ = options;
  ApplyOptions();
}

void TValueListEditor::ApplyColumnWidths() {
  QHeaderView* header = view()->horizontalHeader();
  const bool stretch = displayOptions_.testFlag(doAutoColResize);
  // With doAutoColResize the value column stretches to fill the table, so only the key column gets
  // its stored width.
  header->setStretchLastSection(stretch);
  // A minimum of 0 lets a stored width below the style's minimum take effect.
  header->setMinimumSectionSize(0);
  header->resizeSection(0, colWidths_[0]);
  if (!stretch) header->resizeSection(1, colWidths_[1]);
}

void TValueListEditor::ApplyOptions() {
  QTableView* table = view();
  table->horizontalHeader()->setVisible(displayOptions_.testFlag(doColumnTitles));
  table->verticalHeader()->setMinimumSectionSize(1);
  table->verticalHeader()->setDefaultSectionSize(defaultRowHeight_);
  // The view draws lines in both directions or none, so either flag turns on all of them.
  table->setShowGrid(options_ & (goVertLine | goHorzLine));
  table->setTabKeyNavigation(options_.testFlag(goTabs));
  table->setSelectionBehavior(options_.testFlag(goRowSelect) ? QAbstractItemView::SelectRows
                                                             : QAbstractItemView::SelectItems);
  // With goEditing, a double click, the edit key, any typed key or a click on the selected cell
  // opens the editor.
  table->setEditTriggers(options_.testFlag(goEditing)
                             ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                             : QAbstractItemView::NoEditTriggers);
  ApplyColumnWidths();
  table->viewport()->update();
}

void TValueListEditor::PaintCell(QPainter* painter, int col, int row, const QRect& viewportRect,
                                 TGridDrawState state) {
  // Qt gives the cell in viewport coordinates; shifting the rectangle by the viewport's position
  // and the painter back by the same amount lets the canvas and OnDrawCell use the grid's own
  // coordinates, as CellRect does. A viewport at (1, 19) and a cell at (0, 0, 150, 18) give TRect
  // {1, 19, 151, 37}.
  const QPoint offset = view()->viewport()->pos();
  painter->save();
  painter->translate(-offset);
  const TRect rect = TRect::FromQRect(viewportRect.translated(offset));
  canvas_.Begin(painter, view()->font());
  const bool selected = state.testFlag(gdSelected) && !state.testFlag(gdFixed);
  // Fixed cells keep the button face even when selected; selected data cells take the highlight
  // colours, others the control's colour.
  canvas_.Brush().Color = state.testFlag(gdFixed) ? clBtnFace : selected ? clHighlight : Color();
  canvas_.Font()->SetColor(selected ? clHighlightText : Font()->Color());
  canvas_.FillRect(rect);
  // Text is inset 2 pixels from the cell's top-left corner.
  canvas_.TextRect(rect, rect.Left + 2, rect.Top + 2, Cells(col, row));
  // OnDrawCell runs after the default drawing, between Begin and End, so it draws over the cell on
  // the same canvas.
  if (OnDrawCell) Guarded([&] { OnDrawCell(this, col, row, rect, state); });
  canvas_.End();
  painter->restore();
}

}  // namespace tk
