// Group box with radio buttons, picture, progress bar, busy animation and popup menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMovie>
#include <QRadioButton>

#include "platform/exception.h"
#include "support/qt_wait.h"
#include "support/temp_dir.h"
#include "toolkit/color.h"
#include "toolkit/extra_controls.h"
#include "toolkit/form.h"
#include "toolkit/menus.h"
#include "toolkit/published_properties.h"
#include "toolkit/std_controls.h"

namespace {

using namespace tk;

// Both radio buttons start unchecked. Checking one through the published-property path, with the
// string "True", must act like SetChecked(true) and clear its sibling in the same group box.
// Unchecking the only checked button then leaves none checked instead of checking the other. The
// group caption must come back byte for byte, with its leading, trailing and doubled spaces.
TEST(ControlsTest, RadioButtonsInAGroupAreExclusiveAndMayAllBeOff) {
  TForm form;
  auto* group = Make<TGroupBox>(&form, &form, "gbRateAutoQuotes");
  group->SetBounds(24, 24, 241, 81);
  group->SetCaption(" Rate  auto quotes with... ");
  auto* corvana = Make<TRadioButton>(&form, group, "rbCorvana");
  corvana->SetCaption("Corvana");
  auto* online = Make<TRadioButton>(&form, group, "rbQZT");
  online->SetCaption("Vantora Online Rating");
  EXPECT_FALSE(corvana->Checked());
  EXPECT_FALSE(online->Checked());
  online->SetChecked(true);
  EXPECT_TRUE(online->Checked());
  SetEnumProp(corvana, "Checked", "True");
  EXPECT_TRUE(corvana->Checked());
  EXPECT_FALSE(online->Checked());
  // Both buttons end up unchecked here, which a plain Qt exclusive group would not allow once a
  // button has been checked.
  corvana->SetChecked(false);
  EXPECT_FALSE(corvana->Checked());
  EXPECT_FALSE(online->Checked());
  EXPECT_EQ(group->Caption(), " Rate  auto quotes with... ");

  int clicks = 0;
  // The handler captures the counter by reference, so the count can be read after the click.
  online->OnClick = [&](TComponent*) { ++clicks; };
  // Clicking the underlying Qt widget, as a person would, must fire OnClick exactly once and must
  // also leave the button checked.
  static_cast<QRadioButton*>(online->Widget())->click();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(online->Checked());
}

// A 20x10 solid red PNG drawn at its natural size in the top-left corner covers 20 * 10 = 200 red
// pixels of the white form. Once stretched over the 100x50 image bounds it covers 100 * 50 = 5000.
// A 10x10 red square with Proportional and Center set sits in the middle. The pixel at (50,25) is
// therefore red, and the pixel at (2,25), near the left edge, shows the white form.
TEST(ControlsTest, ImagesLoadFromFilesAndDrawWhereTold) {
  testsupport::TempDir dir;
  QImage red(20, 10, QImage::Format_RGB32);
  red.fill(Qt::red);
  // The image must reach disk before LoadFromFile runs, so a failed save stops the test here
  // instead of failing later checks.
  ASSERT_TRUE(red.save(QString::fromStdString(dir.Path("banner.png"))));

  TForm form;
  form.SetColor(clWhite);
  form.SetClientWidth(100);
  form.SetClientHeight(50);
  auto* image = Make<TImage>(&form, &form, "Image1");
  image->SetBounds(0, 0, 100, 50);
  image->LoadFromFile(dir.Path("banner.png"));
  EXPECT_EQ(image->Picture().size(), QSize(20, 10));
  // Each Grab repaints the form, so the count reflects the current Stretch setting.
  EXPECT_EQ(tktest::PixelsOf(form.Grab(), Qt::red), 200);
  image->SetStretch(true);
  EXPECT_EQ(tktest::PixelsOf(form.Grab(), Qt::red), 5000);
  image->SetPicture(red.copy(0, 0, 10, 10));
  image->SetProportional(true);
  image->SetCenter(true);
  const QImage centred = form.Grab();
  EXPECT_EQ(centred.pixelColor(50, 25), QColor(Qt::red));
  EXPECT_EQ(centred.pixelColor(2, 25), QColor(Qt::white));

  // FAIL() is reached only when no exception is thrown. The error text must carry the full path
  // that was asked for.
  try {
    image->LoadFromFile(dir.Path("missing.png"));
    FAIL() << "no error";
  } catch (const platform::FileError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot load picture " + dir.Path("missing.png"));
  }
}

// With Max 30 and Step 10, three steps land exactly on 30. A fourth step would pass the maximum,
// so the position wraps to 0 instead of stopping at 30. An explicit SetPosition(99) is instead
// clamped to the maximum.
TEST(ControlsTest, ProgressBarStepsAndStartsOverPastItsMaximum) {
  TForm form;
  auto* bar = Make<TProgressBar>(&form, &form, "pbWait");
  bar->SetMax(30);
  bar->SetStep(10);
  bar->StepIt();
  bar->StepIt();
  bar->StepIt();
  EXPECT_EQ(bar->Position(), 30);
  bar->StepIt();
  EXPECT_EQ(bar->Position(), 0);
  bar->SetPosition(99);
  EXPECT_EQ(bar->Position(), 30);
}

// The clip is only a 16-byte RIFF header, which Qt cannot play. While the control is active it
// therefore shows a busy indicator, and Stop removes it. Before any file is set, being active
// shows nothing. A file that does not exist raises FileError when it is set.
TEST(ControlsTest, AnimationPlaysWhatQtPlaysAndShowsABusyIndicatorOtherwise) {
  testsupport::TempDir dir;
  // The length is given explicitly because the header holds zero bytes, which would cut a plain
  // C-string constructor short.
  const std::string avi = dir.Write("Upload.avi", std::string("RIFF\0\0\0\0AVI LIST", 16));
  TForm form;
  auto* animation = Make<TAnimate>(&form, &form, "aniWork");
  animation->SetBounds(0, 0, 50, 50);
  form.Show();
  // The form is shown first so that the indicator has a visible parent to appear in.
  animation->SetActive(true);
  EXPECT_FALSE(animation->ShowsBusyIndicator());  // no clip: nothing to show

  animation->SetFileName(avi);
  EXPECT_FALSE(animation->Playable());
  EXPECT_TRUE(animation->ShowsBusyIndicator());
  animation->Stop();
  EXPECT_FALSE(animation->ShowsBusyIndicator());

  EXPECT_THROW(animation->SetFileName(dir.Path("missing.avi")), platform::FileError);
  form.Hide();
}

TEST(ControlsTest, AnimatedGifsPlay) {
  // QMovie is asked which formats it reads, and the test is skipped on builds without a GIF
  // reader.
  if (!QMovie::supportedFormats().contains("gif")) GTEST_SKIP() << "no GIF support";
  testsupport::TempDir dir;
  // A 1x1 GIF with two frames.
  static const unsigned char kGif[] = {
      0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x00,
      0x00, 0x00, 0x00, 0xFF, 0x21, 0xFF, 0x0B, 0x4E, 0x45, 0x54, 0x53, 0x43, 0x41, 0x50, 0x45,
      0x32, 0x2E, 0x30, 0x03, 0x01, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04, 0x00, 0x05, 0x00, 0x00,
      0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01,
      0x00, 0x21, 0xF9, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
      0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x4C, 0x01, 0x00, 0x3B};
  // The cast and sizeof copy every byte, zeros included, into the file.
  const std::string gif = dir.Write("busy.gif", std::string(reinterpret_cast<const char*>(kGif), sizeof kGif));
  TForm form;
  auto* animation = Make<TAnimate>(&form, &form, "aniWork");
  animation->SetFileName(gif);
  // Qt can play this file, so Play runs the movie itself and the busy indicator stays off.
  EXPECT_TRUE(animation->Playable());
  animation->Play();
  EXPECT_FALSE(animation->ShowsBusyIndicator());
}

// Adding items mirrors them into the QMenu as actions, and a "-" caption becomes a separator
// action. AutoCheck flips the check mark before OnClick runs. The first click therefore sees true
// and the second, triggered through the QAction, sees false, leaving the item unchecked. Deleting
// an item removes it from its menu's item list.
TEST(ControlsTest, MenuItemsClickAndAutoCheck) {
  TForm form;
  // The owner is the form. No parent control is given, because a popup menu is not placed inside a
  // container.
  auto* menu = Make<TPopupMenu>(&form, nullptr, "pmPages");
  auto* debug = Make<TMenuItem>(&form, nullptr, "miDebug");
  debug->SetCaption("Debug");
  debug->SetAutoCheck(true);
  menu->Items()->Add(debug);
  auto* separator = Make<TMenuItem>(&form, nullptr, "miLine");
  separator->SetCaption("-");
  menu->Items()->Add(separator);
  ASSERT_EQ(menu->Items()->Count(), 2);
  EXPECT_EQ(menu->Menu()->actions().size(), 2);
  EXPECT_TRUE(separator->Action()->isSeparator());

  std::vector<bool> states;
  debug->OnClick = [&](TComponent* sender) { states.push_back(static_cast<TMenuItem*>(sender)->Checked()); };
  debug->Click();
  debug->Action()->trigger();  // as a person choosing it
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
  EXPECT_FALSE(debug->Action()->isChecked());

  // Popup takes screen coordinates, and the menu appears asynchronously, so visibility is polled.
  // The menu is hidden again before an item is deleted.
  menu->Popup(10, 10);
  EXPECT_TRUE(tktest::WaitUntil([&] { return menu->Menu()->isVisible(); }));
  menu->Menu()->hide();
  delete debug;  // leaves the menu
  EXPECT_EQ(menu->Items()->Count(), 1);
}

}  // namespace
