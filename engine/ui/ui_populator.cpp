/*
 * Fills string-list properties of components with selection-value lists read through a
 * TzuvValuesLoader it owns, and decides which component Tags take part. The name and path setters
 * pass changed texts on to the loader. Each load asks the loader for the items of one ID, filters
 * them through OnValidateValue and appends them inside one BeginUpdate/EndUpdate pair.
 */
#include "engine/ui/ui_populator.h"

#include "engine/values_loader.h"
#include "platform/utf8.h"
#include "toolkit/component.h"
#include "toolkit/published_properties.h"
#include "toolkit/strings.h"

namespace zuv {

TzuvUIPopulator::TzuvUIPopulator(std::string_view sDefName, std::string_view sValuesPath)
    : FUIValues(std::make_unique<TzuvValuesLoader>(sDefName)) {
  // An empty sValuesPath equals the empty FValuesPath and is never passed on, so the loader's path
  // stays empty and the first GetValues throws.
  SetValuesPath(sValuesPath);
}

TzuvUIPopulator::~TzuvUIPopulator() = default;

void TzuvUIPopulator::SetDefinitionName(std::string_view value) {
  if (platform::utf8::SameTextAscii(value, FDefinitionName)) return;
  FDefinitionName = std::string(value);
  FUIValues->SetDefinitionFile(FDefinitionName);
}

void TzuvUIPopulator::SetValuesPath(std::string_view value) {
  if (platform::utf8::SameTextAscii(value, FValuesPath)) return;
  FValuesPath = std::string(value);
  FUIValues->SetValuesPath(FValuesPath);
}

const std::string& TzuvUIPopulator::LoaderDefinitionFile() const {
  return FUIValues->DefinitionFile();
}

const std::string& TzuvUIPopulator::LoaderValuesPath() const { return FUIValues->ValuesPath(); }

bool TzuvUIPopulator::TagQualifies(std::int32_t tag) const {
  // The sum is taken as the bounds' owners wrote it; 64 bits keep it from overflowing.
  if (static_cast<std::int64_t>(FLoadTagKeyLower) + FLoadTagKeyUpper == 0)
    return tag > FLoadTagKeyLower;
  // Lower 10 and Upper 0 take every Tag from 10 up; Lower 10 and Upper 20 take 10 to 20 inclusive.
  return tag >= FLoadTagKeyLower && (FLoadTagKeyUpper == 0 || tag <= FLoadTagKeyUpper);
}

void TzuvUIPopulator::LoadSelectionValues(tk::TComponent* Form) {
  if (!Form) return;
  for (int i = 0; i < Form->ComponentCount(); ++i) {
    tk::TComponent* component = Form->Components(i);
    // The Tag serves both as the test and as the list ID, and the list always goes into Items.
    if (TagQualifies(component->Tag())) LoadComponentValues(component, "", component->Tag());
  }
}

void TzuvUIPopulator::LoadComponentValues(tk::TComponent* Component) {
  if (Component) LoadComponentValues(Component, "", Component->Tag());
}

void TzuvUIPopulator::LoadComponentValues(tk::TComponent* Component, std::int32_t ValuesID) {
  LoadComponentValues(Component, "", ValuesID);
}

void TzuvUIPopulator::LoadComponentValues(tk::TComponent* Component, std::string_view PropName,
                                          std::int32_t ValuesID) {
  if (!Component) return;
  // A property that does not exist reaches GetPropInfo and raises there; only a class-kind
  // property holding a TStrings is filled.
  const std::string_view name = PropName.empty() ? std::string_view("Items") : PropName;
  const QMetaProperty property = tk::GetPropInfo(Component, name);
  if (tk::PropertyKind(property) != tk::tkClass) return;
  auto* target = qobject_cast<tk::TStrings*>(tk::GetObjectProp(Component, name));
  if (!target) return;

  TzuvValueItems items;
  FUIValues->GetValues(ValuesID, items);
  // One change notice for the whole list (the control shows it once).
  target->BeginUpdate();
  try {
    for (const TzuvValueItem& item : items) {
      // Without a handler every item is added, with its number attached as the item's object.
      if (OnValidateValue && !OnValidateValue(ValuesID, item.Number, item.Text)) continue;
      target->AddObject(item.Text, item.Number);
    }
  } catch (...) {
    target->EndUpdate();
    throw;
  }
  target->EndUpdate();
}

}  // namespace zuv
