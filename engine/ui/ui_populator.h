// TzuvUIPopulator: copies selection-value lists into the string-list properties of a form's
// components, each chosen by its Tag (the list ID). Loading adds to what a list holds: a
// second load doubles it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tk {
class TComponent;
}

namespace zuv {

class TzuvValuesLoader;

// Asked for every item before it is added: the list ID, the item's attached number (0 when
// it has none) and its text; false leaves the item out.
using TzuvUIPValidationEvent =
    std::function<bool(std::int32_t ItemID, std::int32_t Code, const std::string& Value)>;

class TzuvUIPopulator {
 public:
  // Reads sDefName under sValuesPath; nothing is read before the first load.
  TzuvUIPopulator(std::string_view sDefName, std::string_view sValuesPath);
  ~TzuvUIPopulator();
  TzuvUIPopulator(const TzuvUIPopulator&) = delete;
  TzuvUIPopulator& operator=(const TzuvUIPopulator&) = delete;

  // Every component the form owns whose Tag qualifies (see TagQualifies) gets the list of
  // its Tag in its Items, in the form's component order.
  void LoadSelectionValues(tk::TComponent* Form);
  // The list of the component's Tag into its Items, whatever the Tag bounds.
  void LoadComponentValues(tk::TComponent* Component);
  void LoadComponentValues(tk::TComponent* Component, std::int32_t ValuesID);
  // The list into the string-list property PropName (Items when empty). A component without
  // the property raises the property error; a property that holds no string list is left
  // alone.
  void LoadComponentValues(tk::TComponent* Component, std::string_view PropName,
                           std::int32_t ValuesID);

  // With both bounds 0 every positive Tag qualifies; otherwise a Tag from Lower up to Upper
  // (no upper limit when Upper is 0).
  bool TagQualifies(std::int32_t tag) const;

  // The texts act when they differ (without regard to ASCII case) and go on to the loader.
  const std::string& DefinitionName() const { return FDefinitionName; }
  void SetDefinitionName(std::string_view value);
  const std::string& ValuesPath() const { return FValuesPath; }
  void SetValuesPath(std::string_view value);
  // The file and the path the loader reads now.
  const std::string& LoaderDefinitionFile() const;
  const std::string& LoaderValuesPath() const;

  std::int32_t LoadTagKeyLower() const { return FLoadTagKeyLower; }
  void SetLoadTagKeyLower(std::int32_t value) { FLoadTagKeyLower = value; }
  std::int32_t LoadTagKeyUpper() const { return FLoadTagKeyUpper; }
  void SetLoadTagKeyUpper(std::int32_t value) { FLoadTagKeyUpper = value; }

  TzuvUIPValidationEvent OnValidateValue;

 private:
  std::unique_ptr<TzuvValuesLoader> FUIValues;
  std::string FDefinitionName;
  std::string FValuesPath;
  std::int32_t FLoadTagKeyLower = 0;
  std::int32_t FLoadTagKeyUpper = 0;
};

}  // namespace zuv
