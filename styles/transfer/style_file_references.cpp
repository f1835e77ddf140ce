/*
 * Looks up and edits file references inside a style's preferences. An operation splits the style
 * into its parts (itself, or the legs of a composite), asks PlaceOf where that part's direction
 * keeps the kind, then reads the value or numbered list there through a PreferencesAccessor. The
 * changing operations share ChangeParts, which hands each eligible part to a lambda and turns
 * exceptions into false; Uses has its own loop and lets them out. Nothing is written back unless
 * an entry matched.
 */
#include "styles/transfer/style_file_references.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "common/style/preferences_accessor.h"
#include "framework/styles/style_store.h"
#include "platform/com/com_ptr.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"
#include "styles/transfer/user_data_kind.h"

namespace pellam::styles {
namespace {

constexpr std::string_view kEnglishToJapanese = "English to Japanese";
constexpr std::string_view kJapaneseToEnglish = "Japanese to English";

// Where a kind's references are kept in a style of one direction.
struct Place {
  std::u16string_view name;        // a numbered list's prefix, or the one value's name
  std::u16string_view use_switch;  // empty: none
  bool single = false;             // one value, not a numbered list
  bool changeable = true;          // false: found, never replaced or removed
};

// No value means the kind is kept nowhere in that direction, and callers skip the part. The kind
// passed in decides, not the entry: four kinds share the dictionary prefix, and nothing here
// checks which of them a listed reference is.
std::optional<Place> PlaceOf(LONG kind, std::string_view direction) {
  switch (kind) {
    case kSystemDictionaries:
    case kTechnicalDictionaries:
      return Place{kDictionaryPrefix, {}, false, false};
    case kUserDictionaries:
    case kTmaFiles:
      return Place{kDictionaryPrefix};
    case kSefFiles:
      return Place{u"UserSEFFile_", u"UseUserSEF"};
    case kPreEditFiles:
      return Place{u"PreEditFile_", u"UsePreEdit"};
    case kPostEditFiles:
      return Place{u"PostEditFile_", u"UsePostEdit"};
    case kLearningFiles:
      // This place names no switch, so clearing the folder leaves "UseLearning" as it was.
      if (direction == kEnglishToJapanese) return Place{u"LearningDirectory", {}, true};
      if (direction == kJapaneseToEnglish) return Place{u"LearningFile_", u"UseLearning"};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// A part of a style that holds references, with its direction.
struct Part {
  ComPtr<IDispatch> prefs;
  std::string direction;
};

// The style itself, or the two legs of a composite style. Raises the
// failure of a leg's getter.
std::vector<Part> PartsOf(IDispatch* style, std::string_view direction) {
  std::optional<std::array<framework::CompositeLeg, 2>> legs = framework::CompositeLegsOf(style);
  if (!legs) return {Part{ComPtr<IDispatch>(style), std::string(direction)}};
  std::vector<Part> parts;
  for (framework::CompositeLeg& leg : *legs) {
    // A leg without preferences is dropped, so a composite may give fewer than two parts; with
    // none, the callers answer false.
    if (leg.prefs) parts.push_back({std::move(leg.prefs), std::move(leg.pair)});
  }
  return parts;
}

// Runs `change` on every part that keeps the kind; true when one changed.
template <typename Change>
bool ChangeParts(IDispatch* style, std::string_view direction, LONG kind,
                 Change&& change) noexcept {
  if (!style) return false;
  try {
    bool changed = false;
    for (const Part& part : PartsOf(style, direction)) {
      const std::optional<Place> place = PlaceOf(kind, part.direction);
      if (!place || !place->changeable) continue;
      PreferencesAccessor prefs(part.prefs.Get());
      // `change` stands left of || so that it runs for this part even when an earlier one changed;
      // swapped, the second leg would keep the old reference.
      changed = change(prefs, *place) || changed;
    }
    return changed;
  } catch (...) {
    // The operations built on this are noexcept, so an exception that got past here would end the
    // program.
    return false;
  }
}

}  // namespace

bool StyleFileReferences::SameFile(std::u16string_view a, std::u16string_view b) {
  return EqualsIgnoreCase(a, b);
}

bool StyleFileReferences::Uses(IDispatch* style, LONG kind, std::u16string_view reference) const {
  if (!style) return false;
  for (const Part& part : PartsOf(style, direction_)) {
    const std::optional<Place> place = PlaceOf(kind, part.direction);
    if (!place) continue;
    const PreferencesAccessor prefs(part.prefs.Get());
    if (place->single) {
      if (SameFile(prefs.GetPreference(place->name), reference)) return true;
      continue;
    }
    const std::vector<std::u16string> list = prefs.ReadNumberedList(place->name);
    if (std::any_of(list.begin(), list.end(),
                    [&](const std::u16string& entry) { return SameFile(entry, reference); })) {
      return true;
    }
  }
  return false;
}

bool StyleFileReferences::Remove(IDispatch* style, LONG kind,
                                 std::u16string_view reference) const noexcept {
  return ChangeParts(style, direction_, kind, [&](PreferencesAccessor& prefs, const Place& place) {
    if (place.single) {
      if (!SameFile(prefs.GetPreference(place.name), reference)) return false;
      prefs.SetPreference(place.name, u"");
      return true;
    }
    std::vector<std::u16string> list = prefs.ReadNumberedList(place.name);
    // Takes out every equal entry: removing "b" from {a, B, b} leaves {a}. With no match nothing
    // is written and the switch is untouched.
    if (std::erase_if(list, [&](const std::u16string& e) { return SameFile(e, reference); }) == 0) {
      return false;
    }
    prefs.SetNumberedList(place.name, list);
    if (list.empty() && !place.use_switch.empty()) prefs.SetPreference(place.use_switch, u"0");
    return true;
  });
}

bool StyleFileReferences::Replace(IDispatch* style, LONG kind, std::u16string_view new_reference,
                                  std::u16string_view old_reference) const noexcept {
  // Without this test an empty text would be written over the matching entry; taking a reference
  // out is left to Remove.
  if (new_reference.empty()) return false;
  return ChangeParts(style, direction_, kind, [&](PreferencesAccessor& prefs, const Place& place) {
    if (place.single) {
      if (!SameFile(prefs.GetPreference(place.name), old_reference)) return false;
      prefs.SetPreference(place.name, new_reference);
      return true;
    }
    std::vector<std::u16string> list = prefs.ReadNumberedList(place.name);
    bool found = false;
    for (std::u16string& entry : list) {
      if (!SameFile(entry, old_reference)) continue;
      entry = new_reference;
      found = true;
    }
    if (found) prefs.SetNumberedList(place.name, list);
    return found;
  });
}

bool StyleFileReferences::ReplaceDictionary(
    IDispatch* style, std::u16string_view old_reference,
    const std::vector<std::u16string>& new_references) const noexcept {
  return ChangeParts(
      style, direction_, kUserDictionaries, [&](PreferencesAccessor& prefs, const Place&) {
        std::vector<std::u16string> list = prefs.ReadNumberedList(kDictionaryPrefix);
        const auto same = [](std::u16string_view reference) {
          return [reference](const std::u16string& entry) { return SameFile(entry, reference); };
        };
        auto found = std::find_if(list.begin(), list.end(), same(old_reference));
        if (found == list.end()) return false;
        // erase returns the position after the removed entry, which is where the new ones go: in
        // {a, b, c}, replacing b by {x, y} gives {a, c} and then {a, x, y, c}. The test for an
        // already listed first reference runs after the erase, so the entry just removed does not
        // count as a duplicate.
        found = list.erase(found);
        if (!new_references.empty() && !new_references.front().empty() &&
            std::none_of(list.begin(), list.end(), same(new_references.front()))) {
          list.insert(found, new_references.begin(), new_references.end());
        }
        prefs.SetDictionaryList(list);
        return true;
      });
}

}  // namespace pellam::styles
