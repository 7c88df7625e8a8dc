// Published properties by name: kinds, setters and the class library's error texts, on real
// controls and on a small component that declares the kinds controls do not use.
#include "toolkit/published_properties.h"

#include <gtest/gtest.h>

#include <string>

#include <QChar>

#include "toolkit/combo_box.h"
#include "toolkit/form.h"
#include "toolkit/std_controls.h"

namespace {

using namespace tk;

// A component that declares the property types the controls do not use: double and float give
// tkFloat, qint64 gives tkInt64, QChar gives tkChar, QObject* gives tkClass, QVariant gives
// tkVariant, uint gives tkInteger and std::string gives tkString, as the kinds test checks.
class Gadget : public TComponent {
  Q_OBJECT
  Q_PROPERTY(double Ratio MEMBER ratio)
  Q_PROPERTY(float Scale MEMBER scale)
  Q_PROPERTY(qint64 Big MEMBER big)
  Q_PROPERTY(QChar Letter MEMBER letter)
  Q_PROPERTY(QObject* Partner MEMBER partner)
  Q_PROPERTY(QVariant Anything MEMBER anything)
  Q_PROPERTY(uint Count MEMBER count)
  Q_PROPERTY(int Fixed READ Fixed)
  Q_PROPERTY(std::string Note MEMBER note)

 public:
  using TComponent::TComponent;
  // Fixed is declared with READ only and no setter, so writing it must raise the read-only error
  // checked in ObjectsAndWrongKinds.
  int Fixed() const { return 7; }
  // The MEMBER properties read and write these fields directly, so the tests check a setter by
  // reading the field.
  double ratio = 0;
  float scale = 0;
  qint64 big = 0;
  QChar letter;
  QObject* partner = nullptr;
  QVariant anything;
  uint count = 0;
  std::string note;
};

// gtest builds a fresh fixture for each test, so a value one test sets never reaches the next. The
// rename test depends on the control names given here; gadget is a plain member and is not placed
// on the form.
class PublishedPropertiesTest : public ::testing::Test {
 protected:
  TForm form;
  TButton* button = Make<TButton>(&form, &form, "btnOK");
  TLabel* label = Make<TLabel>(&form, &form, "lblTitle");
  TComboBox* combo = Make<TComboBox>(&form, &form, "cbChoice");
  TPanel* panel = Make<TPanel>(&form, &form, "pnlHeader");
  Gadget gadget;
};

TEST_F(PublishedPropertiesTest, KindsFollowTheDeclaredTypes) {
  struct Case {
    QObject* object;
    const char* name;
    TTypeKind kind;
  };
  const Case cases[] = {
      {button, "Left", tkInteger},       {button, "Tag", tkInteger},
      {button, "Color", tkInteger},      {&gadget, "Count", tkInteger},
      {button, "Anchors", tkSet},        {&form, "BorderIcons", tkSet},
      {button, "Align", tkEnumeration},  {button, "Visible", tkEnumeration},
      {&form, "Position", tkEnumeration}, {button, "Caption", tkString},
      {button, "Name", tkString},        {button, "Hint", tkString},
      {button, "Font", tkClass},         {combo, "Items", tkClass},
      {&gadget, "Partner", tkClass},     {&gadget, "Ratio", tkFloat},
      {&gadget, "Scale", tkFloat},       {&gadget, "Big", tkInt64},
      {&gadget, "Letter", tkChar},       {&gadget, "Anything", tkVariant},
      {&gadget, "Note", tkString},
  };
  // The streamed name is added to the failure message, so a wrong kind shows which property
  // failed.
  for (const Case& c : cases) EXPECT_EQ(PropType(c.object, c.name), c.kind) << c.name;
}

// Property names match regardless of case, but a whole name is needed: "Captions" does not match
// "Caption". The QObject property objectName is not counted as published, and the published names
// list begins with "Name".
TEST_F(PublishedPropertiesTest, NamesCompareWithoutRegardToCaseAndQObjectsOwnAreHidden) {
  EXPECT_TRUE(IsPublishedProp(button, "CAPTION"));
  EXPECT_TRUE(IsPublishedProp(button, "caption"));
  EXPECT_FALSE(IsPublishedProp(button, "objectName"));
  EXPECT_FALSE(IsPublishedProp(button, "Captions"));
  const auto names = PublishedPropertyNames(button);
  EXPECT_EQ(names.front(), "Name");
  EXPECT_NE(std::find(names.begin(), names.end(), "ModalResult"), names.end());
}

// The error text names the missing property as it was written. Looking up Items on a label, which
// has no such property, also raises EPropertyError. The test needs only the base
// platform::Exception for an empty name.
TEST_F(PublishedPropertiesTest, MissingPropertyRaisesThePlatformText) {
  try {
    SetOrdProp(button, "Colour", 1);
    FAIL() << "no error";
  } catch (const EPropertyError& error) {
    EXPECT_STREQ(error.what(), "Property Colour does not exist");
  }
  EXPECT_THROW(GetPropInfo(label, "Items"), EPropertyError);
  EXPECT_THROW(PropType(&gadget, ""), platform::Exception);
}

// SetOrdProp reaches both the control and its Qt widget: Visible 0 hides the widget, Enabled 0
// disables it, and GetOrdProp reads back the same ordinals.
TEST_F(PublishedPropertiesTest, OrdinalSettersReachTheControl) {
  SetOrdProp(button, "Width", 120);
  SetOrdProp(button, "Height", 30);
  SetOrdProp(button, "Tag", -4);
  EXPECT_EQ(button->Width(), 120);
  EXPECT_EQ(button->Widget()->height(), 30);
  EXPECT_EQ(button->Tag(), -4);

  SetOrdProp(button, "Visible", 0);
  EXPECT_FALSE(button->Visible());
  EXPECT_TRUE(button->Widget()->isHidden());
  SetOrdProp(button, "Enabled", 0);
  EXPECT_FALSE(button->Widget()->isEnabled());
  EXPECT_EQ(GetOrdProp(button, "Enabled"), 0);

  SetOrdProp(button, "Align", 5);  // alClient
  EXPECT_EQ(button->Align(), alClient);
  EXPECT_EQ(GetOrdProp(button, "Align"), 5);

  // A set property takes the bits OR'ed together. GetSetProp lists the members in declaration
  // order, separated by commas, with no braces.
  SetOrdProp(button, "Anchors", akRight | akBottom);
  EXPECT_EQ(button->Anchors(), TAnchors(akRight) | akBottom);
  EXPECT_EQ(GetSetProp(button, "Anchors"), "akRight,akBottom");
  SetOrdProp(&form, "BorderIcons", 0);
  EXPECT_EQ(form.BorderIcons(), TBorderIcons());

  // The value 1 << 40 would not fit in 32 bits, so it shows that an Int64 property keeps the full
  // width.
  SetOrdProp(&gadget, "Big", 1LL << 40);
  EXPECT_EQ(gadget.big, 1LL << 40);
  SetOrdProp(&gadget, "Letter", 'x');
  EXPECT_EQ(gadget.letter, QChar('x'));
  SetOrdProp(label, "Color", 0x00FF00);
  EXPECT_EQ(label->Color(), 0x00FF00);
}

// A refused value leaves the earlier value in place: Align stays alNone, and Anchors keeps its
// default of akLeft and akTop. Bit 6 lies outside the anchor set.
TEST_F(PublishedPropertiesTest, OutOfRangeOrdinalsAreRefusedAndLeaveTheValue) {
  EXPECT_THROW(SetOrdProp(button, "Align", 99), EPropertyConvertError);
  EXPECT_EQ(button->Align(), alNone);
  EXPECT_THROW(SetOrdProp(button, "Anchors", 1 << 6), EPropertyConvertError);
  EXPECT_EQ(button->Anchors(), TAnchors(akLeft) | akTop);
}

// Both the property name and the member name match regardless of case. A Boolean property takes
// "false" and "TRUE", but GetEnumProp returns "True". An unknown member raises
// EPropertyConvertError, which is also a platform::ConvertError, and leaves alBottom in place.
TEST_F(PublishedPropertiesTest, EnumerationsByMemberName) {
  SetEnumProp(button, "Align", "alTop");
  EXPECT_EQ(button->Align(), alTop);
  SetEnumProp(button, "align", "ALBOTTOM");
  EXPECT_EQ(button->Align(), alBottom);
  EXPECT_EQ(GetEnumProp(button, "Align"), "alBottom");
  SetEnumProp(label, "Alignment", "taCenter");
  EXPECT_EQ(label->Alignment(), taCenter);
  SetEnumProp(button, "Visible", "false");
  EXPECT_FALSE(button->Visible());
  SetEnumProp(button, "Visible", "TRUE");
  EXPECT_TRUE(button->Visible());
  EXPECT_EQ(GetEnumProp(button, "Visible"), "True");

  try {
    SetEnumProp(button, "Align", "alMiddle");
    FAIL() << "no error";
  } catch (const EPropertyConvertError& error) {
    EXPECT_STREQ(error.what(), "Invalid property element: alMiddle");
    EXPECT_NE(dynamic_cast<const platform::ConvertError*>(&error), nullptr);
  }
  EXPECT_EQ(button->Align(), alBottom);
  EXPECT_THROW(SetEnumProp(button, "Visible", "yes"), EPropertyConvertError);
}

// Float properties accept a double and narrow it for a float field. Captions keep '&', markup and
// non-ASCII text exactly as given, and an empty caption is allowed. A form's Caption becomes its
// widget's window title.
TEST_F(PublishedPropertiesTest, FloatsAndTexts) {
  SetFloatProp(&gadget, "Ratio", 2.5);
  EXPECT_DOUBLE_EQ(gadget.ratio, 2.5);
  SetFloatProp(&gadget, "Scale", 0.25);
  EXPECT_FLOAT_EQ(gadget.scale, 0.25f);
  EXPECT_DOUBLE_EQ(GetFloatProp(&gadget, "Ratio"), 2.5);

  SetStrProp(button, "Caption", "&Cancel Round Trip <b>Integration</b>");
  EXPECT_EQ(button->Caption(), "&Cancel Round Trip <b>Integration</b>");
  SetStrProp(label, "Caption", "Grüße");
  EXPECT_EQ(GetStrProp(label, "Caption"), "Grüße");
  SetStrProp(label, "Caption", "");
  EXPECT_EQ(label->Caption(), "");
  SetStrProp(&form, "Caption", "Corvana Web Services Upload");
  EXPECT_EQ(form.Widget()->windowTitle().toStdString(), "Corvana Web Services Upload");
  SetStrProp(combo, "Text", "typed");
  EXPECT_EQ(combo->Text(), "typed");
}

// "BTNOK" matches the button's name "btnOK" regardless of case, so the rename is refused and the
// label keeps "lblTitle". FindComponent also matches names regardless of case.
TEST_F(PublishedPropertiesTest, RenamingToANameTheOwnerHoldsIsRefused) {
  EXPECT_THROW(SetStrProp(label, "Name", "BTNOK"), platform::Exception);
  EXPECT_EQ(label->Name(), "lblTitle");
  SetStrProp(label, "Name", "lblOther");
  EXPECT_EQ(form.FindComponent("LBLOTHER"), label);
}

// A property set with the setter for another kind raises EPropertyError. That covers an object
// given an ordinal, an integer given a string, a string given a float, and a set given an enum
// name.
TEST_F(PublishedPropertiesTest, ObjectsAndWrongKinds) {
  EXPECT_EQ(GetObjectProp(button, "Font"), button->Font());
  EXPECT_EQ(GetObjectProp(combo, "Items"), combo->Items());
  SetObjectProp(&gadget, "Partner", panel);
  EXPECT_EQ(gadget.partner, panel);
  EXPECT_THROW(SetOrdProp(button, "Font", 1), EPropertyError);
  EXPECT_THROW(SetStrProp(button, "Width", "12"), EPropertyError);
  EXPECT_THROW(SetFloatProp(button, "Caption", 1.0), EPropertyError);
  EXPECT_THROW(SetEnumProp(button, "Anchors", "akLeft"), EPropertyError);
  try {
    SetOrdProp(&gadget, "Fixed", 3);
    FAIL() << "no error";
  } catch (const EPropertyError& error) {
    EXPECT_STREQ(error.what(), "Property Fixed is read-only");
  }
  SetStrProp(&gadget, "Note", "a \"quoted\" text");
  EXPECT_EQ(gadget.note, "a \"quoted\" text");
  EXPECT_EQ(GetStrProp(&gadget, "Note"), gadget.note);
}

// The font's own properties reach the button's widget. A Height of -13 gives a pixel size of 13,
// and Style bits become bold and italic. The low byte of Color is taken as red, so 0x0000FF shows
// as QColor(255, 0, 0).
TEST_F(PublishedPropertiesTest, FontIsAnObjectWithItsOwnProperties) {
  TFont* font = button->Font();
  SetOrdProp(font, "Height", -13);
  SetOrdProp(font, "Style", fsBold | fsItalic);
  SetStrProp(font, "Name", "Tahoma");
  EXPECT_EQ(font->Height(), -13);
  EXPECT_EQ(button->Widget()->font().pixelSize(), 13);
  EXPECT_TRUE(button->Widget()->font().bold());
  EXPECT_TRUE(button->Widget()->font().italic());
  EXPECT_EQ(GetSetProp(font, "Style"), "fsBold,fsItalic");
  SetOrdProp(font, "Color", 0x0000FF);
  EXPECT_EQ(button->Widget()->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
}

}  // namespace

#include "published_properties_test.moc"
