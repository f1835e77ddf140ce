/*
 * Keeps a list of style ids and one current style in step with the owner's language pair. A reset
 * rebuilds the list first and then looks the owner's style up in it, so the order matters. A
 * choice by the user runs the other way, to the owner first and then into the state held here.
 * Both paths end in AdoptStyle, which sets the id and then calls a virtual hook that refreshes the
 * display name.
 */
#include "framework/choosers/option_chooser.h"

#include <algorithm>
#include <utility>

#include "common/prefs/translation_engine_prefs_file.h"
#include "framework/engines/engine_config.h"
#include "framework/styles/style_store.h"
#include "framework/texts/ui_texts.h"
#include "platform/text/char_class.h"
#include "platform/text/utf.h"

namespace pellam::framework {

namespace {

constexpr std::string_view kFallbackPair = "English to Japanese";

bool SameStyle(std::string_view a, std::string_view b) {
  return EqualsIgnoreCase(ToUtf16(a), ToUtf16(b));
}

}  // namespace

std::vector<std::string> OptionChooser::StoredStyles(std::string_view pair) {
  const EngineSpecification engine_info = FindEngineForLanguagePair(pair);
  // A pair without an installed engine has no styles to offer.
  if (engine_info.empty()) return {};
  TranslationEnginePrefsFile key;
  return GetEngineStyleNames(key.key(), ToUtf8(engine_info.GetFullName()));
}

OptionChooser::OptionChooser(StyleSource source)
    : source_(source ? std::move(source) : StyleSource(StoredStyles)) {}

void OptionChooser::SetOwner(Owner* owner, bool force) {
  if (owner == owner_ && !force) return;
  owner_ = owner;
  Reset();
}

void OptionChooser::Reset() {
  RefreshStyles();
  SyncFromOwner();
}

void OptionChooser::RefreshStyles() {
  styles_.clear();
  // The placeholder differs from the default style's empty id, so the sync that follows adopts
  // that style again even if it was current before. If source_ throws, the list stays empty and
  // the placeholder stays current.
  current_style_ = kNoStyle;
  if (!owner_) return;
  styles_ = source_(owner_->GetCurrentLanguagePair());
}

void OptionChooser::SyncFromOwner() {
  std::string pair;
  std::string style;
  if (owner_) {
    try {
      pair = owner_->GetCurrentLanguagePair();
    } catch (...) {
      pair.clear();
    }
    try {
      style = owner_->GetCurrentStyle(pair);
    } catch (...) {
      style.clear();
    }
  }
  if (std::find(styles_.begin(), styles_.end(), style) == styles_.end()) style.clear();
  if (SameStyle(style, current_style_)) {
    // The same style may have been renamed since it was last shown.
    if (names_.GetStyleName(pair, current_style_) != current_display_name_) {
      OnCurrentStyleChanged();
    }
    return;
  }
  AdoptStyle(style);
}

void OptionChooser::AdoptStyle(std::string_view style) {
  current_style_ = std::string(style);
  OnCurrentStyleChanged();
}

bool OptionChooser::IsCurrent(std::string_view style) const {
  return SameStyle(style, current_style_);
}

void OptionChooser::SelectStyle(std::string_view style) {
  if (IsCurrent(style)) return;
  // The view may point into styles_ or another string that the owner's handler replaces, so
  // AdoptStyle needs a copy. The owner is told first: if it throws, the current style stays as it
  // was.
  std::string chosen(style);
  if (owner_) owner_->SetCurrentStyle(owner_->GetCurrentLanguagePair(), chosen);
  AdoptStyle(chosen);
}

void OptionChooser::EditCurrentStyle() {
  if (!owner_) return;
  // Style and engine are fixed before the editor opens, so confirmed changes are stored under the
  // style that was edited even if the current one changes meanwhile.
  const std::string style = current_style_;
  const EngineSpecification engine_info =
      FindEngineForLanguagePair(owner_->GetCurrentLanguagePair());
  const ComPtr<IDispatch> prefs = owner_->GetStylePreferences(style, engine_info);
  if (owner_->EditStylePreferences(style, engine_info, prefs.Get())) {
    owner_->StoreStylePreferences(style, engine_info, prefs.Get());
  }
}

bool OptionChooser::IsInDocumentStyle(std::string_view style) {
  return SameStyle(style, kInDocumentStyle);
}

std::string OptionChooser::OwnerPair() const {
  return owner_ ? owner_->GetCurrentLanguagePair() : std::string(kFallbackPair);
}

std::string OptionChooser::StyleDisplayName(std::string_view style) const {
  if (IsInDocumentStyle(style)) return ToUtf8(UiText(ui_text::kInDocumentStyle));
  return names_.GetStyleName(OwnerPair(), style);
}

void OptionChooser::OnCurrentStyleChanged() {
  if (owner_) current_display_name_ = names_.GetStyleName(OwnerPair(), current_style_);
}

}  // namespace pellam::framework
