/*
 * Turns one engine's preferences object into a text summary, and that text into rows with images.
 * LegPreferences narrows a composite style to the one-engine object that BuildStyleSummary takes,
 * and SummaryRows parses the text that BuildStyleSummary makes. Those two share a format: a
 * heading starts with a marker letter and an item line with a wide space, so a new kind of section
 * needs its letter in both. No state is kept between calls.
 */
#include "styles/app/style_summary.h"

#include "common/style/preferences_accessor.h"
#include "interfaces/composite_engine.h"
#include "platform/com/bstr.h"
#include "platform/text/utf.h"
#include "styles/app/option_tables.h"
#include "styles/app/user_data_kinds.h"

namespace pellam::styles {
namespace {

constexpr std::u16string_view kEnd = u"\r\n";
// The ideographic space indents item lines and also protects them: it is no marker letter, so
// SummaryRows leaves such a line whole, with the default image.
constexpr std::u16string_view kSpace = u"　";
constexpr std::u16string_view kColon = u"　：　";
constexpr std::u16string_view kNotUsed = u"　使用していません。\r\n";

bool OneOf(std::string_view pair, std::initializer_list<std::string_view> pairs) {
  for (std::string_view p : pairs) {
    if (p == pair) return true;
  }
  return false;
}

// Chooses the "u" heading over "v" for the user dictionaries. HasTechnicalSection builds on this
// set, so a pair added here gains a technical section too.
bool EditsUserData(std::string_view pair) {
  return OneOf(pair, {"English to Japanese", "Japanese to English", "ChineseS to Japanese",
                      "ChineseT to Japanese", "Japanese to ChineseS", "Japanese to ChineseT"});
}

// Korean to Japanese is listed here but not in EditsUserData, so it shows a "v" user section
// followed by a "t" section.
bool HasTechnicalSection(std::string_view pair) {
  return EditsUserData(pair) ||
         OneOf(pair, {"English to French", "French to English", "English to German",
                      "German to English", "English to Italian", "Italian to English",
                      "English to Portuguese", "Portuguese to English", "English to Spanish",
                      "Spanish to English", "Japanese to Korean", "Korean to Japanese"});
}

void AppendList(std::u16string& text, const std::vector<std::u16string>& names) {
  if (names.empty()) {
    text += kNotUsed;
    return;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += kSpace;
    text += ToUtf16(std::to_string(i + 1));
    text += kColon;
    text += names[i];
    text += kEnd;
  }
}

struct DictionaryLists {
  std::vector<std::u16string> user;
  std::vector<std::u16string> technical;
  std::vector<std::u16string> examples;
};

// Sorts the style's valid dictionary references into the three lists, by
// the first kind test that holds; references of no listed kind are left out.
DictionaryLists SortDictionaries(const PreferencesAccessor& style, int ui_index) {
  // Each list keeps the order of GetDictionaryList, so the numbers AppendList prints follow the
  // style's own order within a kind.
  DictionaryLists lists;
  IDispatch* prefs = style.preferences();
  for (const std::u16string& reference : style.GetDictionaryList()) {
    // The try is inside the loop so that a reference that throws costs its own row and not those
    // after it.
    try {
      style.ValidateDictionary(reference, nullptr);
      const bool builtin = reference.starts_with(u"builtin://");
      if (style.IsUserDictionaryName(reference)) {
        lists.user.push_back(GetDictionaryDisplayName(prefs, reference, ui_index));
      } else if (style.IsTechnicalDictionaryName(reference)) {
        // A built-in technical dictionary ends here without a row: its branch is taken, so the
        // system test below does not see it.
        if (!builtin)
          lists.technical.push_back(GetDictionaryDisplayName(prefs, reference, ui_index));
      } else if (style.IsTMADictionaryName(reference)) {
        lists.examples.push_back(GetDictionaryDisplayName(prefs, reference, ui_index));
      } else if (style.IsSystemDictionaryName(reference) && reference.starts_with(u"file:///")) {
        lists.technical.push_back(GetDictionaryDisplayName(prefs, reference, ui_index));
      }
    } catch (...) {
      // A reference the engine refuses, or one it cannot tell, is not shown.
    }
  }
  return lists;
}

}  // namespace

ComPtr<IDispatch> LegPreferences(IDispatch* style, std::string_view leg) {
  if (!style) return nullptr;
  ComPtr<ICompositeTranslationPreferences> composite;
  style->QueryInterface(IID_ICompositeTranslationPreferences,
                        reinterpret_cast<void**>(composite.GetAddressOf()));
  // The query's result code is not looked at; a null pointer alone marks a style that is not
  // composite, and then `leg` plays no part.
  if (!composite) return ComPtr<IDispatch>(style);
  Bstr input_pair;
  ComPtr<IDispatch> prefs;
  if (FAILED(composite->get_InputEngineLanguagePair(input_pair.Receive()))) return nullptr;
  // The output pair is not compared. With the input pair "ChineseS to Japanese", the leg "Japanese
  // to English" gets the output engine's preferences, and so would a leg that belongs to neither
  // engine.
  const HRESULT hr = input_pair.view() == ToUtf16(leg)
                         ? composite->get_InputEnginePrefsObject(prefs.GetAddressOf())
                         : composite->get_OutputEnginePrefsObject(prefs.GetAddressOf());
  return SUCCEEDED(hr) ? prefs : nullptr;
}

std::u16string BuildStyleSummary(std::string_view leg, IDispatch* preferences, int ui_index) {
  std::u16string text;
  if (!preferences) return text;
  ComPtr<IDictionaryNameInfo> names;
  // The query is a gate: an object without this interface gets an empty summary, and the pointer
  // is not used further on.
  preferences->QueryInterface(IID_IDictionaryNameInfo,
                              reinterpret_cast<void**>(names.GetAddressOf()));
  const PreferencesAccessor style(preferences);
  if (!names || !style.has_interface()) return text;
  try {
    const OptionTable options = OptionTable::ForPair(leg);
    if (!options.empty()) {
      text += u"o翻訳オプション\r\n";
      for (std::size_t row = 0; row < options.rows().size(); ++row) {
        // The preference holds a code, which GetValueText turns into the wording shown. `ui_index`
        // affects names and values; the headings are the same for both languages.
        const std::string code = style.GetPreferenceA(options.rows()[row].key);
        text += kSpace;
        text += ToUtf16(options.GetOptionName(row, ui_index));
        text += kColon;
        text += ToUtf16(options.GetValueText(row, code, ui_index));
        text += kEnd;
      }
    } else {
      text += u"n翻訳オプション\r\n　設定可能な翻訳オプションはありません。\r\n";
    }
    // Blank lines part the sections in the text form; SummaryRows skips them, so they make no
    // rows.
    text += kEnd;
    const DictionaryLists lists = SortDictionaries(style, ui_index);
    text += EditsUserData(leg) ? u"u使用しているユーザ辞書\r\n" : u"v使用しているユーザ辞書\r\n";
    AppendList(text, lists.user);
    if (HasTechnicalSection(leg)) {
      text += kEnd;
      text += u"t使用している専門辞書・分野辞書\r\n";
      AppendList(text, lists.technical);
    }
    // The two branches differ in the marker, hence the image. A pair in neither list, such as
    // English to French, has no examples section.
    if (OneOf(leg, {"English to Japanese", "Japanese to English"})) {
      text += kEnd;
      text += u"m使用している事例文ファイル\r\n";
      AppendList(text, lists.examples);
    } else if (OneOf(leg, {"ChineseS to Japanese", "ChineseT to Japanese", "Japanese to ChineseS",
                           "Japanese to ChineseT", "Korean to Japanese", "Japanese to Korean"})) {
      text += kEnd;
      text += u"x使用している事例文ファイル\r\n";
      AppendList(text, lists.examples);
    }
  } catch (...) {
    // The summary keeps what was built before the failure.
  }
  return text;
}

std::vector<SummaryRow> SummaryRows(std::u16string_view text) {
  std::vector<SummaryRow> rows;
  while (!text.empty()) {
    const std::size_t end = text.find(u'\n');
    std::u16string_view line = text.substr(0, end);
    text = end == std::u16string_view::npos ? std::u16string_view() : text.substr(end + 1);
    while (!line.empty() && (line.back() == u'\r' || line.back() == u'\n')) line.remove_suffix(1);
    if (line.empty()) continue;
    SummaryRow row;
    // The first character alone decides, so text handed in must not begin an ordinary line with
    // one of these letters: it would be cut off as a marker.
    switch (line.front()) {
      case u'o':
        row.image = kEditableOptionsImage;
        break;
      case u'u':
        row.image = kEditableUserDictsImage;
        break;
      case u't':
        row.image = kTechnicalDictsImage;
        break;
      case u'm':
        row.image = kEditableExamplesImage;
        break;
      case u'n':
        row.image = kOtherOptionsImage;
        break;
      case u'v':
        row.image = kOtherUserDictsImage;
        break;
      case u'x':
        row.image = kOtherExamplesImage;
        break;
      default:
        break;
    }
    // The image doubles as the sign that a marker was found. This holds while no marker maps to
    // kItemImage.
    if (row.image != kItemImage) line.remove_prefix(1);
    row.text = std::u16string(line);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace pellam::styles
