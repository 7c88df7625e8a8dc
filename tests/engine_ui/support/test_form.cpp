/*
 * Builds the form the UI tests drive and gives the tests ways to read back what it shows. The
 * constructor creates every child with tk::Make, with the form as owner, and gives each its Tag
 * and bounds. The helpers then read a combo box's Qt item texts, a string list's entries with
 * their attached numbers, and whether a grabbed image holds more than one colour.
 */
#include "support/test_form.h"

#include <QComboBox>
#include <QSet>
#include <QWidget>

namespace zuv::testui {

// The gauge wraps a plain QWidget, and its string list is created with the gauge itself as owner.
TTestGauge::TTestGauge(tk::TComponent* owner)
    : tk::TControl(owner, new QWidget), lines_(new tk::TStringList(this)) {}

TfrmTest::TfrmTest(tk::TComponent* owner) : tk::TForm(owner) {
  SetName("frmTest");
  SetCaption("Test form");
  SetBounds(0, 0, 400, 300);
  pnlTop = tk::Make<tk::TPanel>(this, this, "pnlTop");
  pnlTop->SetBounds(0, 0, 400, 60);
  lblTitle = tk::Make<tk::TLabel>(this, pnlTop, "lblTitle");
  lblTitle->SetCaption("Title");
  lblTitle->SetBounds(10, 10, 200, 20);
  // Each choice list is owned by and placed on the form, 200 by 24 at left 10; only its name, Tag
  // and top differ.
  const auto combo = [this](const char* name, int tag, int top) {
    auto* box = tk::Make<tk::TComboBox>(this, this, name);
    box->SetTag(tag);
    box->SetBounds(10, top, 200, 24);
    return box;
  };
  cboState = combo("cboState", 1000, 70);
  cboPlain = combo("cboPlain", 5, 100);
  cboNone = combo("cboNone", 0, 130);
  cboMinus = combo("cboMinus", -1, 160);
  // Gets nullptr in the second place, as the timer is a component and no control.
  tmrPoll = tk::Make<tk::TTimer>(this, nullptr, "tmrPoll");
  tmrPoll->SetEnabled(false);
  gauge = tk::Make<TTestGauge>(this, this, "gauge");
  gauge->SetBounds(10, 190, 100, 20);
  // Created after the timer and the gauge, so a form-wide load that stops at either of them never
  // reaches this list.
  cboLast = combo("cboLast", 5, 220);
}

std::vector<std::string> ShownItems(const tk::TComboBox* combo) {
  std::vector<std::string> shown;
  // A widget that is no QComboBox gives an empty list rather than a failure.
  const auto* box = qobject_cast<const QComboBox*>(combo->Widget());
  if (!box) return shown;
  for (int i = 0; i < box->count(); ++i) shown.push_back(box->itemText(i).toStdString());
  return shown;
}

std::vector<std::string> Entries(const tk::TStrings* list) {
  std::vector<std::string> entries;
  for (int i = 0; i < list->Count(); ++i)
    entries.push_back(list->Strings(i) + "#" + std::to_string(list->Objects(i)));
  return entries;
}

bool ShowsSomething(const QImage& image) {
  if (image.isNull()) return false;
  QSet<QRgb> colours;
  // Samples every third pixel in both directions and returns at the second distinct colour; a null
  // image or a single-colour image gives false.
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) {
      colours.insert(image.pixel(x, y));
      if (colours.size() > 1) return true;
    }
  return false;
}

}  // namespace zuv::testui
