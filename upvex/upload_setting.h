// One editable setting of a carrier as the settings grid shows it, and the option words that
// a settings file's OPTIONS item holds for it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/settings.h"

namespace zuv {

enum TeSettingOption { soReadOnly, soHidden, soMarkup, soEncrypted, soResolve, soDivider };

// A set of options, bit n for option n.
class TeSettingOptions {
 public:
  constexpr TeSettingOptions() = default;
  constexpr TeSettingOptions(std::initializer_list<TeSettingOption> options) {
    for (TeSettingOption o : options) Include(o);
  }
  constexpr bool Contains(TeSettingOption o) const { return (bits_ & Bit(o)) != 0; }
  constexpr void Include(TeSettingOption o) { bits_ |= Bit(o); }
  constexpr void Exclude(TeSettingOption o) { bits_ &= static_cast<std::uint8_t>(~Bit(o)); }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr std::uint8_t Bits() const { return bits_; }
  friend constexpr bool operator==(TeSettingOptions a, TeSettingOptions b) {
    return a.bits_ == b.bits_;
  }

 private:
  static constexpr std::uint8_t Bit(TeSettingOption o) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(o));
  }
  std::uint8_t bits_ = 0;
};

class TUploadSetting {
 public:
  const std::string& Name() const { return FName; }
  void SetName(std::string value) { FName = std::move(value); }
  // The caption when there is one, else the name.
  const std::string& Caption() const { return FCaption.empty() ? FName : FCaption; }
  void SetCaption(std::string value) { FCaption = std::move(value); }
  TeSettingScope Scope() const { return FScope; }
  void SetScope(TeSettingScope value) { FScope = value; }
  // The plain value, also for an encrypted setting.
  const std::string& Value() const { return FValue; }
  void SetValue(std::string value) { FValue = std::move(value); }
  TeSettingOptions Options() const { return FOptions; }
  void SetOptions(TeSettingOptions value) { FOptions = value; }
  bool Has(TeSettingOption option) const { return FOptions.Contains(option); }

 private:
  std::string FName;
  std::string FCaption;
  std::string FValue;
  TeSettingScope FScope = ssNone;
  TeSettingOptions FOptions;
};

// The layer a SCOPE item names: "DEF", "APP" or "USR" in any case; ssNone for anything else
// (the name is then no setting).
TeSettingScope SettingScopeFromText(std::string_view scope);

// The options an OPTIONS item gives: each word is found anywhere in the upper-cased text
// (READONLY, HIDDEN, MARKUP, ENCRYPTED which implies MARKUP, RESOLVE, DIVIDER which implies
// READONLY), so separators are free.
TeSettingOptions SettingOptionsFromText(std::string_view options);

// The caption an OPTIONS item gives: the text after "CAPTION=" (found in any case, kept as
// written) up to the next ";" or the end; empty when there is none.
std::string SettingCaptionFromText(std::string_view options);

}  // namespace zuv
