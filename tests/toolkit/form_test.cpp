// Forms: the modal loop and how it ends, default and cancel buttons, key preview, the close
// box, positions, and a screenshot of a populated form.
#include "toolkit/form.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include "support/qt_wait.h"
#include "toolkit/application.h"
#include "toolkit/color.h"
#include "toolkit/combo_box.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/std_controls.h"

namespace {

using namespace tk;
using platform::ModalResult;

// A dialog laid out as the rater-choice dialog is.
struct Dialog {
  // One form owns every control, and Make registers each child with it, so all of them go when the
  // Dialog does.
  TForm form;
  TComboBox* area;
  TButton* ok;
  TButton* cancel;
  // Cancel is marked as the Escape button and OK as the Enter button. Both sit on the bottom row
  // of the 289x157 client area.
  Dialog() {
    form.SetCaption("Integration");
    form.SetClientWidth(289);
    form.SetClientHeight(157);
    area = Make<TComboBox>(&form, &form, "area");
    area->SetStyle(csDropDownList);
    area->SetBounds(10, 10, 100, 24);
    cancel = Make<TButton>(&form, &form, "btnCancel");
    cancel->SetBounds(190, 124, 75, 25);
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);
    ok = Make<TButton>(&form, &form, "btnOK");
    ok->SetBounds(109, 124, 75, 25);
    ok->SetCaption("OK");
    ok->SetDefault(true);
  }
};

using tktest::Later;

// Later queues the lambda to run once ShowModal has entered its loop, where the form reports
// itself as visible and modal. Setting ModalResult ends the loop, ShowModal returns that value,
// and the form is then neither visible nor modal.
TEST(FormTest, ModalLoopEndsWhenTheModalResultIsSet) {
  Dialog dialog;
  Later([&] {
    EXPECT_TRUE(dialog.form.Visible());
    EXPECT_TRUE(dialog.form.Modal());
    dialog.form.SetModalResult(ModalResult::Retry);
  });
  EXPECT_EQ(dialog.form.ShowModal(), ModalResult::Retry);
  EXPECT_FALSE(dialog.form.Visible());
  EXPECT_FALSE(dialog.form.Modal());
}

// Close with no result set ends the loop with Cancel. In the second run, OK's handler sets OK
// before calling Close, and that result is kept instead of being replaced by Cancel.
TEST(FormTest, CloseEndsTheModalLoopWithCancelUnlessAResultIsSet) {
  Dialog dialog;
  Later([&] { dialog.form.Close(); });
  EXPECT_EQ(dialog.form.ShowModal(), ModalResult::Cancel);

  dialog.ok->OnClick = [&](TComponent*) {
    dialog.form.SetModalResult(ModalResult::OK);
    dialog.form.Close();
  };
  Later([&] { dialog.ok->Click(); });
  EXPECT_EQ(dialog.form.ShowModal(), ModalResult::OK);
}

// The button's ModalResult of 1 reaches the form before OnClick runs, so the handler already reads
// 1. The click goes through the Qt button widget, the same path a mouse click takes.
TEST(FormTest, ButtonsPassTheirModalResultBeforeTheirClickHandler) {
  Dialog dialog;
  dialog.ok->SetModalResult(static_cast<int>(ModalResult::OK));
  int seen = -1;
  dialog.ok->OnClick = [&](TComponent*) { seen = dialog.form.ModalResult(); };
  Later([&] { static_cast<QAbstractButton*>(dialog.ok->Widget())->click(); });
  EXPECT_EQ(dialog.form.ShowModal(), ModalResult::OK);
  EXPECT_EQ(seen, 1);
}

// Enter in the combo box clicks the default OK button, and Escape clicks the Cancel button. Enter
// on a focused button clicks that button, not the default one. With OK disabled, Enter clicks
// nothing: the loop is ended 100 ms later with Abort, and the click list stays empty.
TEST(FormTest, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
  Dialog dialog;
  std::vector<std::string> clicks;
  dialog.ok->OnClick = [&](TComponent*) {
    clicks.push_back("ok");
    dialog.form.SetModalResult(ModalResult::OK);
  };
  dialog.cancel->OnClick = [&](TComponent*) {
    clicks.push_back("cancel");
    dialog.form.Close();
  };
  // Focus is put on the combo box so that Enter is not taken by a focused button.
  dialog.form.SetActiveControl(dialog.area);
  Later([&] { SendKey(dialog.area, VK_RETURN); });
  EXPECT_EQ(dialog.form.ShowModal(), ModalResult::OK);
  Later([&] { SendKey(dialog.area, VK_ESCAPE); });
  EXPECT_EQ(dialog.form.ShowModal(), ModalResult::Cancel);
  EXPECT_EQ(clicks, (std::vector<std::string>{"ok", "cancel"}));

  // Enter on a focused button presses that button.
  dialog.form.SetActiveControl(dialog.cancel);
  Later([&] { SendKey(dialog.cancel, VK_RETURN); });
  EXPECT_EQ(dialog.form.ShowModal(), ModalResult::Cancel);
  EXPECT_EQ(clicks.back(), "cancel");
  clicks.clear();
  dialog.form.SetActiveControl(dialog.area);

  // A disabled default button takes no key.
  dialog.ok->SetEnabled(false);
  Later([&] { SendKey(dialog.area, VK_RETURN); });
  // The 100 ms delay gives the Enter key time to be handled, so any click it caused would be
  // recorded before the loop ends.
  Later([&] { dialog.form.SetModalResult(ModalResult::Abort); }, 100);
  EXPECT_EQ(dialog.form.ShowModal(), ModalResult::Abort);
  EXPECT_TRUE(clicks.empty());
}

// OnClose sets caNone on its first call, so the first close from the title bar is refused and the
// loop goes on. The second close, 20 ms later, is let through and ends the loop with Cancel. The
// handler is asked exactly twice.
TEST(FormTest, TheCloseBoxRunsCloseAndOnCloseMayRefuse) {
  Dialog dialog;
  int asked = 0;
  dialog.form.OnClose = [&](TComponent*, TCloseAction& action) {
    if (++asked == 1) action = caNone;
  };
  Later([&] {
    dialog.form.Widget()->close();  // refused: the loop goes on
    // This close is queued from inside the first one, so it runs only after the refusal has been
    // handled.
    Later([&] { dialog.form.Widget()->close(); }, 20);
  });
  EXPECT_EQ(dialog.form.ShowModal(), ModalResult::Cancel);
  EXPECT_EQ(asked, 2);
}

// Outside a modal loop, Close only hides the form. OnShow fires during Show.
TEST(FormTest, CloseOutsideAModalLoopHides) {
  Dialog dialog;
  bool shown = false;
  dialog.form.OnShow = [&](TComponent*) { shown = true; };
  dialog.form.Show();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(dialog.form.Visible());
  dialog.form.Close();
  EXPECT_FALSE(dialog.form.Visible());
}

// Hiding a modal form ends its loop with Cancel. Calling ShowModal on a form that is already
// visible throws instead of starting a loop.
TEST(FormTest, HidingAModalFormEndsItsLoopAndShowingAVisibleOneModallyIsRefused) {
  Dialog dialog;
  Later([&] { dialog.form.Hide(); });
  EXPECT_EQ(dialog.form.ShowModal(), ModalResult::Cancel);
  dialog.form.Show();
  EXPECT_THROW(dialog.form.ShowModal(), platform::Exception);
  dialog.form.Hide();
}

// Without KeyPreview only the button sees keys, as codes 83 for 'S' and 88 for 'X'. With
// KeyPreview the form's handler runs first and receives Ctrl as the shift state. Setting the key
// to 0 for 'S' keeps it from reaching the button, while 'X' reaches both.
TEST(FormTest, KeyPreviewLetsTheFormSeeAndEatKeysFirst) {
  TForm form;
  auto* button = Make<TButton>(&form, &form, "btnApply");
  std::vector<std::string> seen;
  form.OnKeyDown = [&](TComponent*, std::uint16_t& key, TShiftState shift) {
    seen.push_back("form " + std::to_string(key) + (shift == TShiftState(ssCtrl) ? " ctrl" : ""));
    if (key == 'S') key = 0;
  };
  button->OnKeyDown = [&](TComponent*, std::uint16_t& key, TShiftState) { seen.push_back("button " + std::to_string(key)); };
  form.Show();
  SendKey(button, 'S', ssCtrl);
  SendKey(button, 'X');
  // Keys are queued, so the event loop is pumped before the lists are compared.
  tktest::Pump(50);
  EXPECT_EQ(seen, (std::vector<std::string>{"button 83", "button 88"}));

  seen.clear();
  form.SetKeyPreview(true);
  SendKey(button, 'S', ssCtrl);
  SendKey(button, 'X');
  tktest::Pump(50);
  EXPECT_EQ(seen, (std::vector<std::string>{"form 83 ctrl", "form 88", "button 88"}));
  form.Hide();
}

// The widget Tab moves to from `widget`.
QWidget* NextTab(QWidget* widget) {
  // This walks Qt's focus chain from the widget and skips every widget whose policy is NoFocus,
  // since Tab never lands on those.
  QWidget* next = widget->nextInFocusChain();
  while (next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
  return next;
}

// Buttons take tab orders 0 to 3 in creation order. Moving the third to 0 pushes the first and
// second up by one, and the Qt focus chain follows: third, first, second, fourth, then back to
// third. Turning TabStop off leaves ClickFocus, so the button can still take focus from a click.
TEST(FormTest, TabOrderDecidesWhereTabGoes) {
  TForm form;
  auto* first = Make<TButton>(&form, &form, "first");
  auto* second = Make<TButton>(&form, &form, "second");
  auto* third = Make<TButton>(&form, &form, "third");
  auto* fourth = Make<TButton>(&form, &form, "fourth");
  EXPECT_EQ(NextTab(second->Widget()), third->Widget());
  EXPECT_EQ(third->TabOrder(), 2);
  third->SetTabOrder(0);
  EXPECT_EQ(first->TabOrder(), 1);
  EXPECT_EQ(NextTab(third->Widget()), first->Widget());
  EXPECT_EQ(NextTab(second->Widget()), fourth->Widget());
  EXPECT_EQ(NextTab(fourth->Widget()), third->Widget());
  second->SetTabStop(false);
  EXPECT_EQ(second->Widget()->focusPolicy(), Qt::ClickFocus);
}

// A synthetic right-button press goes straight to the button widget. The reported x and y are
// relative to the button, (10,5), not to its place at (100,50) on the form.
TEST(FormTest, MouseDownReportsButtonShiftStateAndPlace) {
  TForm form;
  auto* button = Make<TButton>(&form, &form, "btnClose");
  button->SetBounds(100, 50, 75, 25);
  std::vector<std::string> seen;
  button->OnMouseDown = [&](TComponent* sender, TMouseButton which, TShiftState shift, int x, int y) {
    EXPECT_EQ(sender, button);
    seen.push_back(std::to_string(which) + " " + std::to_string(shift.toInt()) + " " + std::to_string(x) + "," +
                   std::to_string(y));
  };
  form.Show();
  const QPoint at(10, 5);
  QMouseEvent press(QEvent::MouseButtonPress, at, button->Widget()->mapToGlobal(at), Qt::RightButton,
                    Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  QApplication::sendEvent(button->Widget(), &press);
  // Shift, Alt, Ctrl and the right button: 1 + 2 + 4 + 16.
  EXPECT_EQ(seen, (std::vector<std::string>{"1 23 10,5"}));
  form.Hide();
}

// A new form has a close box. Clearing BorderIcons under the dialog border style removes both the
// close and minimize hints. Client size set after the style change is kept exactly.
TEST(FormTest, BorderIconsDecideTheTitleBarButtons) {
  TForm form;
  EXPECT_TRUE(form.Widget()->windowFlags() & Qt::WindowCloseButtonHint);
  form.SetBorderIcons({});
  form.SetBorderStyle(bsDialog);
  EXPECT_FALSE(form.Widget()->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(form.Widget()->windowFlags() & Qt::WindowMinimizeButtonHint);
  form.SetClientWidth(581);
  form.SetClientHeight(303);
  EXPECT_EQ(form.ClientWidth(), 581);
  EXPECT_EQ(form.ClientHeight(), 303);
}

// Centring uses the whole window size and integer division. For example, a work area at 0 that is
// 1920 wide and a form 210 wide give Left = (1920 - 210) / 2 = 855.
TEST(FormTest, ScreenCenterPlacesTheFormInTheWorkArea) {
  TForm form;
  form.SetClientWidth(200);
  form.SetClientHeight(100);
  form.SetPosition(poScreenCenter);
  form.Show();
  const TRect area = Screen().WorkAreaRect();
  EXPECT_EQ(form.Left(), area.Left + (area.Width() - form.Width()) / 2);
  EXPECT_EQ(form.Top(), area.Top + (area.Height() - form.Height()) / 2);
  form.Hide();
}

// Grab returns the 320x200 client area, 64000 pixels. The red 320x57 header alone is 18240 of
// them, above total / 5 = 12800. At least half of the header, 9120 pixels, must be red, leaving
// room for the title text. Not every pixel may differ from white, since the form background shows.
TEST(FormTest, GrabOfAPopulatedFormShowsItsControls) {
  TForm form;
  form.SetClientWidth(320);
  form.SetClientHeight(200);
  form.SetColor(clWhite);
  auto* header = Make<TPanel>(&form, &form, "pnlHeader");
  header->SetHeight(57);
  header->SetAlign(alTop);
  header->SetColor(clRed);
  header->SetBevelOuter(bvNone);
  auto* title = Make<TLabel>(&form, header, "lblTitle");
  title->SetCaption("Corvana Web Services Upload");
  title->Font()->SetStyle(fsBold);
  title->SetLeft(16);
  title->SetTop(10);
  auto* combo = Make<TComboBox>(&form, &form, "cbDescription");
  combo->SetBounds(10, 70, 200, 24);
  combo->Items()->Add("First Carrier");
  combo->SetItemIndex(0);
  auto* button = Make<TButton>(&form, &form, "btnClose");
  button->SetBounds(230, 160, 75, 25);
  button->SetCaption("Close");
  form.Show();
  // Layout and painting happen in the event loop, so it is pumped before the form is grabbed.
  tktest::Pump(50);

  const QImage image = form.Grab();
  ASSERT_EQ(image.width(), 320);
  ASSERT_EQ(image.height(), 200);
  const int total = image.width() * image.height();
  const int differing = tktest::PixelsUnlike(image, Qt::white);
  EXPECT_GT(differing, total / 5);  // the header alone is more than a quarter
  EXPECT_LT(differing, total);
  EXPECT_GE(tktest::PixelsOf(image.copy(0, 0, 320, 57), Qt::red), 320 * 57 / 2);
  // The title's bold text and the button draw dark pixels.
  EXPECT_GT(tktest::PixelsUnlike(image.copy(16, 10, 200, 20), Qt::red), 30);
  EXPECT_GT(tktest::PixelsUnlike(image.copy(230, 160, 75, 25), Qt::white), 100);
  form.Hide();
}

}  // namespace
