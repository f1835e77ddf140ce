// StyleNameConverter: the display names of translation styles, kept apart
// from the records so that a style can be renamed without touching it. Per
// translation direction ("English to Japanese") the engine key holding the
// direction's styles has a subkey "Name" with one REG_SZ value per style id.
// Directions served by the composite engine keep their styles with their
// English-Japanese leg. The "Name" keys are made by the style initialisers;
// names are only written into existing ones, and never for the default
// style (""). A style without a stored name shows as "一般".
//
// Stateless: every call opens and closes its key. Any thread. Nothing is
// thrown; failures answer false (or the default name).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellam::framework {

class StyleNameConverter {
 public:
  // The name shown for a style without one.
  static constexpr std::string_view kDefaultName = "一般";

  struct Split {
    std::string source, target, pivot;
  };

  virtual ~StyleNameConverter() = default;

  // The stored display name, or kDefaultName.
  std::string GetStyleName(std::string_view direction, std::string_view id) const;
  // True, with `name` set, when a display name is stored; otherwise `name`
  // is kDefaultName.
  bool ReadStyleName(std::string_view direction, std::string_view id, std::string& name) const;
  // Stores a display name; false for the default style, a direction without
  // a style store, a missing "Name" key or a failed write.
  bool SetStyleName(std::string_view direction, std::string_view id, std::string_view name) const;
  // Removes a stored display name; true when none is left.
  bool DeleteStyleName(std::string_view direction, std::string_view id) const;
  // The id of the first style (in enumeration order) whose display name is
  // exactly `name`.
  std::optional<std::string> GetStyleIdByDisplayName(std::string_view direction,
                                                     std::string_view name) const;

  // The full path (under HKEY_CURRENT_USER) of the engine key holding the
  // direction's styles; empty when no engine keeps them.
  static std::string EngineKeyForDirection(std::string_view direction);
  // The text before the first blank, after the last blank; empty without one.
  static std::string SourceLanguageOf(std::string_view direction);
  static std::string TargetLanguageOf(std::string_view direction);
  // Source and target, with Japanese as the pivot when either is Korean,
  // ChineseS or ChineseT, else English.
  static Split SplitDirection(std::string_view direction);
  static std::string FirstLegOf(std::string_view direction);   // "<source> to <pivot>"
  static std::string SecondLegOf(std::string_view direction);  // "<pivot> to <target>"
};

}  // namespace pellam::framework
