// The name/value grid: rows and their objects, read-only rows, the select-cell veto by
// mouse, keyboard and code, custom cell drawing seen in a screenshot.
#include "toolkit/value_list_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>

#include "support/qt_wait.h"
#include "toolkit/color.h"
#include "toolkit/form.h"
#include "toolkit/keys.h"
#include "toolkit/published_properties.h"

namespace {

using namespace tk;

// Fixture with a 480x200 form and a client-aligned grid of four entries, each tied to one element
// of objects. Column titles are off, so grid row n is entry n. goTabs is added to the options.
struct Grid {
  TForm form;
  TValueListEditor* grid;
  // Each entry's object is the address of one element here, so Objects(3) read back as an int
  // gives 13. The addresses stay valid only while the fixture lives.
  int objects[4] = {10, 11, 12, 13};
  Grid() {
    form.SetClientWidth(480);
    form.SetClientHeight(200);
    grid = Make<TValueListEditor>(&form, &form, "vleSettings");
    grid->SetAlign(alClient);
    // Clearing doColumnTitles makes FixedRows 0; the first test turns titles back on to see the
    // rows shift.
    grid->SetDisplayOptions(grid->DisplayOptions() & ~TDisplayOptions(doColumnTitles));
    grid->SetOptions(grid->Options() | goTabs);
    auto* strings = grid->Strings();
    strings->AddObject("User name=agent", reinterpret_cast<std::intptr_t>(&objects[0]));
    strings->AddObject("Password=secret", reinterpret_cast<std::intptr_t>(&objects[1]));
    // An empty key with the value Connection; the drawing test paints this row as a divider.
    strings->AddObject("=Connection", reinterpret_cast<std::intptr_t>(&objects[2]));
    strings->AddObject("Address=https://example.test", reinterpret_cast<std::intptr_t>(&objects[3]));
  }
  // The grid's Qt widget is a QTableView; the helpers reach its model and viewport through this
  // cast.
  QTableView* view() const { return static_cast<QTableView*>(grid->Widget()); }
  void ClickCell(int col, int row) {
    // Grid rows count the fixed rows and model rows do not, so the model row is row minus
    // FixedRows: with titles off, grid row 3 is model row 3.
    const QRect rect = view()->visualRect(view()->model()->index(row - grid->FixedRows(), col));
    // Press and release go straight to the viewport, which takes the view's mouse input, at the
    // cell centre. After the release no button is held, hence NoButton.
    QMouseEvent press(QEvent::MouseButtonPress, rect.center(), view()->viewport()->mapToGlobal(rect.center()),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, rect.center(), view()->viewport()->mapToGlobal(rect.center()),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &release);
  }
};

TEST(ValueListEditorTest, RowsAreStringsEntriesWithTheirObjects) {
  Grid g;
  EXPECT_EQ(g.grid->FixedRows(), 0);
  EXPECT_EQ(g.grid->RowCount(), 4);
  EXPECT_EQ(g.grid->Keys(1), "Password");
  EXPECT_EQ(g.grid->Cells(1, 1), "secret");
  EXPECT_EQ(g.grid->Cells(0, 2), "");
  EXPECT_EQ(g.grid->Cells(1, 2), "Connection");
  // The key Address is found by asking for address, so the lookup ignores case.
  EXPECT_EQ(g.grid->Values("address"), "https://example.test");
  EXPECT_EQ(*reinterpret_cast<int*>(g.grid->Strings()->Objects(3)), 13);
  EXPECT_EQ(g.view()->model()->data(g.view()->model()->index(0, 1)).toString().toStdString(), "agent");

  // Writing the value column of row 0 rewrites that entry's whole key=value text.
  g.grid->SetCells(1, 0, "broker");
  EXPECT_EQ(g.grid->Strings()->Strings(0), "User name=broker");

  // With titles on, row 0 is the titles and entries move down one row.
  g.grid->SetDisplayOptions(g.grid->DisplayOptions() | doColumnTitles);
  // The title row plus four entries; the title cell of the key column reads Key, and Password is
  // now row 2.
  EXPECT_EQ(g.grid->RowCount(), 5);
  EXPECT_EQ(g.grid->Cells(0, 0), "Key");
  EXPECT_EQ(g.grid->Keys(2), "Password");
  // Strings is also reachable as a published property and gives the same list object.
  EXPECT_EQ(GetObjectProp(g.grid, "Strings"), g.grid->Strings());
}

// Props belong to entries, not to row numbers. Deleting entry 0 moves the read-only props of old
// row 1 up to row 0. Inserting a new entry pushes them back to row 1, and the new entry gets fresh
// props. Index 9, past the four entries, throws.
TEST(ValueListEditorTest, ReadOnlyRowsCannotBeEditedAndPropsFollowTheirEntries) {
  Grid g;
  g.grid->ItemProps(1).ReadOnly = true;
  auto* model = g.view()->model();
  EXPECT_FALSE(model->flags(model->index(1, 1)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);  // the fixed key column
  g.grid->Strings()->Delete(0);
  EXPECT_TRUE(g.grid->ItemProps(0).ReadOnly);
  g.grid->Strings()->Insert(0, "New=1");
  EXPECT_FALSE(g.grid->ItemProps(0).ReadOnly);
  EXPECT_TRUE(g.grid->ItemProps(1).ReadOnly);
  EXPECT_THROW(g.grid->ItemProps(9), EStringListError);
}

TEST(ValueListEditorTest, EditingAValueChangesTheStringsAndAnnouncesIt) {
  Grid g;
  int changes = 0;
  g.grid->OnStringsChange = [&](TComponent*) { ++changes; };
  auto* model = g.view()->model();
  // setData on the model is the path an in-cell edit takes; it writes the entry and fires
  // OnStringsChange once.
  EXPECT_TRUE(model->setData(model->index(3, 1), "https://other.test", Qt::EditRole));
  EXPECT_EQ(g.grid->Strings()->Strings(3), "Address=https://other.test");
  EXPECT_EQ(changes, 1);
  // Clear also fires the event and leaves no rows.
  g.grid->Strings()->Clear();
  EXPECT_EQ(g.grid->RowCount(), 0);
  EXPECT_EQ(changes, 2);
}

TEST(ValueListEditorTest, SelectCellVetoHoldsForMouseKeyboardAndCode) {
  Grid g;
  g.grid->ItemProps(2).ReadOnly = true;
  std::vector<std::pair<int, int>> asked;
  // The handler refuses any row whose props are read-only and records every cell it was asked
  // about. Row 2 is read-only, so code, mouse and keyboard must all fail to reach it. The form is
  // shown first so that clicks and keys have a live view.
  g.grid->OnSelectCell = [&](TComponent*, int col, int row, bool& can) {
    asked.emplace_back(col, row);
    can = !g.grid->ItemProps(row).ReadOnly;
  };
  g.form.Show();
  g.grid->SetRow(1);
  EXPECT_EQ(g.grid->Row(), 1);
  // Only the value column can be selected, so the column is 1.
  EXPECT_EQ(g.grid->Col(), 1);
  g.grid->SetRow(2);
  EXPECT_EQ(g.grid->Row(), 1);  // refused

  g.ClickCell(1, 3);
  EXPECT_EQ(g.grid->Row(), 3);
  g.ClickCell(1, 2);
  EXPECT_EQ(g.grid->Row(), 3);
  // Column 0 holds the fixed keys; a click there leaves the row at 3.
  g.ClickCell(0, 0);  // the fixed key column is never selected
  EXPECT_EQ(g.grid->Row(), 3);

  g.view()->setFocus();
  SendKey(g.grid, VK_UP);
  tktest::Pump(30);
  EXPECT_EQ(g.grid->Row(), 3);
  // The up key from row 3 did ask about column 1, row 2, and was refused.
  EXPECT_EQ(asked.back(), (std::pair<int, int>{1, 2}));
  // Once row 2 is no longer read-only, the same key moves there.
  g.grid->ItemProps(2).ReadOnly = false;
  SendKey(g.grid, VK_UP);
  tktest::Pump(30);
  EXPECT_EQ(g.grid->Row(), 2);
  g.form.Hide();
}

TEST(ValueListEditorTest, ColumnWidthsAndCellRectangles) {
  Grid g;
  g.form.Show();
  // DefaultColWidth sets the key column; the pump lets the shown layout settle before widths are
  // read.
  g.grid->SetDefaultColWidth(120);
  tktest::Pump(20);
  EXPECT_EQ(g.grid->ColWidths(0), 120);
  EXPECT_EQ(g.grid->ColWidths(0) + g.grid->ColWidths(1), g.view()->viewport()->width());  // the value column fills the rest
  const TRect cell = g.grid->CellRect(1, 2);
  // The grid line between cells is not part of the cell.
  EXPECT_EQ(cell.Width(), g.grid->ColWidths(1) - 1);
  EXPECT_EQ(cell.Height(), g.grid->DefaultRowHeight() - 1);
  // CellRect is in form coordinates: the viewport offset plus two row heights for rows 0 and 1
  // above, and 120 for the key column to the left. Row 9 does not exist and gives an empty rect.
  EXPECT_EQ(cell.Top, g.view()->viewport()->pos().y() + 2 * g.grid->DefaultRowHeight());
  EXPECT_EQ(cell.Left, g.view()->viewport()->pos().x() + 120);
  EXPECT_EQ(g.grid->CellRect(1, 9), TRect{});
  EXPECT_EQ(g.grid->TopRow(), 0);
  g.form.Hide();
}

TEST(ValueListEditorTest, CustomDrawingShowsInAScreenshot) {
  Grid g;
  std::vector<std::pair<int, int>> drawn;
  // Fixed cells, all in column 0, are left to the default drawing. The entry with the empty key,
  // row 2, gets a red fill from Left 0, so its value cell also covers the key column. Row 1 draws
  // one star per character of its value.
  g.grid->OnDrawCell = [&](TComponent* sender, int col, int row, TRect rect, TGridDrawState state) {
    auto* grid = static_cast<TValueListEditor*>(sender);
    drawn.emplace_back(col, row);
    TCanvas* canvas = grid->Canvas();
    if (state.testFlag(gdFixed)) {
      EXPECT_EQ(col, 0);
      return;
    }
    if (grid->Keys(row).empty()) {  // a divider spans the row
      rect.Left = 0;
      canvas->Brush().Color = clRed;
      canvas->Font()->SetStyle(fsBold);
      canvas->Font()->SetColor(clWhite);
      canvas->FillRect(rect);
      const std::string text = grid->Cells(col, row);
      // Centres the text: Left plus half of (Right minus the text width), where Left is 0 here.
      canvas->TextOut(rect.Left + (rect.Right - canvas->TextWidth(text)) / 2, rect.Top + 2, text);
    } else if (row == 1) {  // an encrypted value shows as stars
      canvas->Brush().Color = clWhite;
      canvas->FillRect(rect);
      canvas->TextOut(rect.Left + 2, rect.Top + 2, std::string(grid->Cells(col, row).size(), '*'));
    }
  };
  g.form.Show();
  tktest::Pump(30);
  const QImage image = g.form.Grab();
  ASSERT_FALSE(drawn.empty());
  const int rowHeight = g.grid->DefaultRowHeight();
  const QPoint origin = g.view()->viewport()->pos();
  // Row 2 of the grid, two row heights below the viewport top and across the full viewport width.
  const QImage divider = image.copy(origin.x(), origin.y() + 2 * rowHeight, g.view()->viewport()->width(), rowHeight);
  // The red divider covers both columns, with white text in it.
  EXPECT_GT(tktest::PixelsOf(divider, Qt::red), divider.width() * rowHeight / 2);
  EXPECT_GT(tktest::PixelsUnlike(divider, Qt::red), 20);
  EXPECT_GT(tktest::PixelsOf(divider.copy(0, 0, 100, rowHeight), Qt::red), 100 * rowHeight / 2);
  // Other rows are not red.
  EXPECT_EQ(tktest::PixelsOf(image.copy(origin.x(), origin.y(), 200, rowHeight), Qt::red), 0);
  g.form.Hide();
}

}  // namespace
