// Containers lay their children out by Align (in creation order) and keep anchored
// children at their distance from the right and bottom edges.
#include <gtest/gtest.h>

#include "toolkit/form.h"
#include "toolkit/std_controls.h"

namespace {

using namespace tk;

// BoundsRect gives left, top, right, bottom, so the right and bottom values are exclusive edges,
// not a width and height.
TRect Bounds(const TControl* control) { return control->BoundsRect(); }

// Aligned children take space in creation order. The header takes rows 0 to 57, and the footer
// takes the bottom 37 rows, 302 to 339. The spacer, though aligned top, is placed after the
// footer, at 57 to 65. Left and right then split the band between 65 and 302, at 0 to 40 and 455
// to 485, and the client panel fills 40 to 455.
TEST(LayoutTest, AlignedChildrenShareTheClientAreaInCreationOrder) {
  TForm form;
  form.SetClientWidth(485);
  form.SetClientHeight(339);
  auto* header = Make<TPanel>(&form, &form, "pnlHeader");
  header->SetHeight(57);
  header->SetAlign(alTop);
  auto* footer = Make<TPanel>(&form, &form, "pnlFooter");
  footer->SetHeight(37);
  footer->SetAlign(alBottom);
  auto* spacer = Make<TPanel>(&form, &form, "Panel4");
  spacer->SetHeight(8);
  spacer->SetAlign(alTop);
  auto* left = Make<TPanel>(&form, &form, "pnlLeft");
  left->SetWidth(40);
  left->SetAlign(alLeft);
  auto* right = Make<TPanel>(&form, &form, "pnlRight");
  right->SetWidth(30);
  right->SetAlign(alRight);
  auto* pages = Make<TPanel>(&form, &form, "pcPages");
  pages->SetAlign(alClient);

  EXPECT_EQ(Bounds(header), (TRect{0, 0, 485, 57}));
  EXPECT_EQ(Bounds(spacer), (TRect{0, 57, 485, 65}));
  EXPECT_EQ(Bounds(footer), (TRect{0, 302, 485, 339}));
  EXPECT_EQ(Bounds(left), (TRect{0, 65, 40, 302}));
  EXPECT_EQ(Bounds(right), (TRect{455, 65, 485, 302}));
  EXPECT_EQ(Bounds(pages), (TRect{40, 65, 455, 302}));

  // A resize lays the children out again; a hidden child gives its space up.
  form.SetClientHeight(400);
  EXPECT_EQ(Bounds(footer), (TRect{0, 363, 485, 400}));
  spacer->SetVisible(false);
  EXPECT_EQ(Bounds(pages), (TRect{40, 57, 455, 363}));
  // Changing an aligned child's height moves the others.
  header->SetHeight(60);
  EXPECT_EQ(Bounds(pages), (TRect{40, 60, 455, 363}));
}

// A default panel has a raised outer bevel 1 pixel wide, so a client-aligned child is inset by 1
// on every side. Without the outer bevel the child fills the whole 300x200 area. A lowered inner
// bevel of 1 plus a border width of 8 insets it by 9, giving 300 - 9 = 291 and 200 - 9 = 191.
TEST(LayoutTest, BorderWidthAndBevelsShrinkThePanelsClientArea) {
  TForm form;
  form.SetClientWidth(300);
  form.SetClientHeight(200);
  auto* panel = Make<TPanel>(&form, &form, "pnlResponse");
  panel->SetAlign(alClient);
  auto* inner = Make<TPanel>(&form, panel, "inner");
  inner->SetAlign(alClient);
  EXPECT_EQ(Bounds(inner), (TRect{1, 1, 299, 199}));  // the raised outer bevel
  panel->SetBevelOuter(bvNone);
  EXPECT_EQ(Bounds(inner), (TRect{0, 0, 300, 200}));
  panel->SetBevelInner(bvLowered);
  panel->SetBorderWidth(8);
  EXPECT_EQ(Bounds(inner), (TRect{9, 9, 291, 191}));
}

// The form grows by 100 in each direction. Cancel, anchored right and bottom, keeps its size and
// its 24-pixel gap to the right (289 - 265) and 8-pixel gap to the bottom (157 - 149), giving
// 290,224 to 365,249. The panel anchored left, top and right keeps its 10-pixel right gap, so it
// widens to end at 379. The label has no anchors set and does not move.
TEST(LayoutTest, AnchoredChildrenKeepTheirDistanceFromTheRightAndBottom) {
  TForm form;
  form.SetClientWidth(289);
  form.SetClientHeight(157);
  auto* cancel = Make<TButton>(&form, &form, "btnCancel");
  cancel->SetBounds(190, 124, 75, 25);
  cancel->SetAnchors(TAnchors(akRight) | akBottom);
  auto* stretch = Make<TPanel>(&form, &form, "stretch");
  stretch->SetBounds(10, 10, 269, 20);
  stretch->SetAnchors(TAnchors(akLeft) | akTop | akRight);
  auto* fixed = Make<TLabel>(&form, &form, "fixed");
  // AutoSize is turned off first, so that the label's size comes from SetBounds and not from its
  // text.
  fixed->SetAutoSize(false);
  fixed->SetBounds(5, 5, 20, 20);

  form.SetClientWidth(389);
  form.SetClientHeight(257);
  EXPECT_EQ(Bounds(cancel), (TRect{290, 224, 365, 249}));
  EXPECT_EQ(Bounds(stretch), (TRect{10, 10, 379, 30}));
  EXPECT_EQ(Bounds(fixed), (TRect{5, 5, 25, 25}));
}

// An auto-sized label fits its caption on one line. With WordWrap on, a set width of 30 is kept
// and the height grows to hold the wrapped lines.
TEST(LayoutTest, AutoSizedLabelsFitTheirText) {
  TForm form;
  auto* label = Make<TLabel>(&form, &form, "lblStatus");
  label->SetCaption("Initializing...");
  const int oneLine = label->Height();
  EXPECT_GT(label->Width(), 40);
  EXPECT_GT(oneLine, 5);
  label->SetWordWrap(true);
  label->SetWidth(30);
  label->SetCaption("Attempt to load settings failed.");
  EXPECT_EQ(label->Width(), 30);
  EXPECT_GT(label->Height(), oneLine);
}

}  // namespace
