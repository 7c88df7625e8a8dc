// Page control with tab sheets: pages, the active page, events, and children laid out
// inside a page.
#include "toolkit/page_control.h"

#include <gtest/gtest.h>

#include <QTabBar>
#include <QTabWidget>

#include "support/qt_wait.h"
#include "toolkit/form.h"
#include "toolkit/published_properties.h"
#include "toolkit/std_controls.h"

namespace {

using namespace tk;

// Builds a 485 by 339 form whose client-aligned page control holds three sheets; the support sheet
// is made without a parent and joined by SetPageControl, yet still lands at index 1 between the
// other two.
struct Pages {
  TForm form;
  TPageControl* pages;
  TTabSheet* response;
  TTabSheet* support;
  TTabSheet* settings;
  Pages() {
    form.SetClientWidth(485);
    form.SetClientHeight(339);
    pages = Make<TPageControl>(&form, &form, "pcPages");
    pages->SetAlign(alClient);
    response = Make<TTabSheet>(&form, pages, "tsResponse");
    response->SetCaption("Response");
    support = Make<TTabSheet>(&form, nullptr, "tsSupport");
    support->SetPageControl(pages);
    support->SetCaption("Support");
    settings = Make<TTabSheet>(&form, pages, "tsSettings");
    settings->SetCaption("Settings");
  }
  // Casts the control's widget to QTabWidget, so the tests can check what Qt itself shows.
  QTabWidget* tabs() const { return static_cast<QTabWidget*>(pages->Widget()); }
};

TEST(PageControlTest, PagesInOrderWithTheirCaptions) {
  Pages p;
  ASSERT_EQ(p.pages->PageCount(), 3);
  EXPECT_EQ(p.pages->Pages(1), p.support);
  EXPECT_EQ(p.support->PageIndex(), 1);
  EXPECT_EQ(p.tabs()->tabText(2).toStdString(), "Settings");
  EXPECT_EQ(p.pages->ActivePage(), p.response);
  // Moving settings to the front shifts the others down: the order becomes settings, response,
  // support, which is why the renamed support tab is then read at index 2.
  p.settings->SetPageIndex(0);
  EXPECT_EQ(p.pages->Pages(0), p.settings);
  EXPECT_EQ(p.tabs()->tabText(0).toStdString(), "Settings");
  SetStrProp(p.support, "Caption", "Help");
  EXPECT_EQ(p.tabs()->tabText(2).toStdString(), "Help");
}

// Pages chosen by code raise no OnChange, but every showing of a sheet raises its OnShow; showing
// the form shows only the first page.
TEST(PageControlTest, OnChangeComesOnlyFromAPersonAndOnShowFromEveryShowing) {
  Pages p;
  int changes = 0;
  std::vector<std::string> shown;
  p.pages->OnChange = [&](TComponent*) { ++changes; };
  for (TTabSheet* sheet : {p.response, p.support, p.settings})
    sheet->OnShow = [&shown](TComponent* sender) { shown.push_back(sender->Name()); };
  p.form.Show();
  tktest::Pump(20);
  EXPECT_EQ(shown, (std::vector<std::string>{"tsResponse"}));
  p.pages->SetActivePage(p.support);
  p.pages->SetActivePage(p.response);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"tsResponse", "tsSupport", "tsResponse"}));
  EXPECT_TRUE(p.response->Visible());
  EXPECT_FALSE(p.support->Visible());

  // Changing the tab bar's index stands in for a click, so this is the one change that must raise
  // OnChange.
  p.tabs()->tabBar()->setCurrentIndex(2);  // as a click on the tab
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(p.pages->ActivePage(), p.settings);
  EXPECT_EQ(shown.back(), "tsSettings");
  p.form.Hide();
}

TEST(PageControlTest, HiddenTabsAndStyles) {
  Pages p;
  p.support->SetTabVisible(false);
  EXPECT_FALSE(p.tabs()->isTabVisible(1));
  // The flat-buttons style is expected to switch the tab widget to document mode, and tsTabs to
  // switch it back.
  p.pages->SetStyle(tsFlatButtons);
  EXPECT_TRUE(p.tabs()->documentMode());
  SetEnumProp(p.pages, "Style", "tsTabs");
  EXPECT_FALSE(p.tabs()->documentMode());
  p.pages->SetMultiLine(true);
  EXPECT_TRUE(p.pages->MultiLine());
}

TEST(PageControlTest, ChildrenFillTheirPage) {
  Pages p;
  auto* panel = Make<TPanel>(&p.form, p.support, "pnlSupport");
  panel->SetAlign(alClient);
  p.form.Show();
  p.pages->SetActivePage(p.support);
  // Pumping lets Qt lay out the shown page; the height check keeps two zero sizes from passing as
  // equal.
  tktest::Pump(20);
  EXPECT_EQ(panel->Width(), p.support->Widget()->width());
  EXPECT_EQ(panel->Height(), p.support->Widget()->height());
  EXPECT_GT(panel->Height(), 200);
  p.form.Hide();
}

TEST(PageControlTest, FreeingASheetRemovesItsTab) {
  Pages p;
  // Deleting a sheet must take it out of the control, the tab widget and the form's component
  // lookup.
  delete p.support;
  EXPECT_EQ(p.pages->PageCount(), 2);
  EXPECT_EQ(p.tabs()->count(), 2);
  EXPECT_EQ(p.form.FindComponent("tsSupport"), nullptr);
}

}  // namespace
