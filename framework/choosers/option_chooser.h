// OptionChooser: the logic of the style chooser. It lists the translation
// styles of the owner's current pair (from the per-user style store of the
// pair's engine), keeps the current style and its display name, and tells
// the owner when the user chooses another style. The owner interface
// extends the language-pair chooser's with the style operations. The
// buttons and menus on top of it are in framework/ui.
//
// Style ids are UTF-8 and compare ignoring the case of ASCII letters; the
// empty id is the pair's default style. Threading: the user-interface
// thread. Not guaranteed: the list follows the owner's pair between Reset
// calls.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/choosers/engine_chooser.h"
#include "framework/engines/engine_specification.h"
#include "framework/styles/style_name_converter.h"
#include "platform/com/com_ptr.h"

namespace pellam::framework {

class OptionChooser {
 public:
  // No style chosen (also while the list is rebuilt).
  static constexpr std::string_view kNoStyle = "________";
  // The settings the document itself carries.
  static constexpr std::string_view kInDocumentStyle = "!!!!!!!!";

  class Owner : public EngineChooser::Owner {
   public:
    // The style's preferences object.
    virtual ComPtr<IDispatch> GetStylePreferences(std::string_view style,
                                                  const EngineSpecification& engine_info) = 0;
    virtual void StoreStylePreferences(std::string_view style,
                                       const EngineSpecification& engine_info,
                                       IDispatch* prefs) = 0;
    // True when the user confirmed changes to `prefs`.
    virtual bool EditStylePreferences(std::string_view style,
                                      const EngineSpecification& engine_info, IDispatch* prefs) = 0;
    // The owner's style for the pair; empty for the default style.
    virtual std::string GetCurrentStyle(std::string_view pair) = 0;
    virtual void SetCurrentStyle(std::string_view pair, std::string_view style) = 0;
  };

  // The style ids of a pair in the order to offer them; may throw.
  using StyleSource = std::function<std::vector<std::string>(std::string_view pair)>;

  // Without a source, the styles come from the style store of the engine
  // configured for the pair (StoredStyles).
  explicit OptionChooser(StyleSource source = {});

  // The style ids stored for the engine configured for the pair; none when
  // no engine is installed for it.
  static std::vector<std::string> StoredStyles(std::string_view pair);
  virtual ~OptionChooser() = default;
  OptionChooser(const OptionChooser&) = delete;
  OptionChooser& operator=(const OptionChooser&) = delete;

  // Stores the owner and resets when it differs from the stored one or when
  // forced. Failures while listing the styles reach the caller.
  void SetOwner(Owner* owner, bool force);
  Owner* owner() const { return owner_; }
  // Rebuilds the list for the owner's pair, then takes the owner's style
  // (the default style when the owner's is not listed).
  virtual void Reset();

  // Makes `style` current and tells the owner, unless it is current already
  // (ignoring ASCII case).
  void SelectStyle(std::string_view style);
  // Lets the owner edit the current style and stores it when confirmed.
  void EditCurrentStyle();

  // "in Document" (in the UI language) for the in-document style, else the
  // style's display name for the owner's pair.
  std::string StyleDisplayName(std::string_view style) const;

  const std::string& current_style() const { return current_style_; }
  const std::string& current_display_name() const { return current_display_name_; }
  const std::vector<std::string>& styles() const { return styles_; }
  bool IsCurrent(std::string_view style) const;

  static bool IsInDocumentStyle(std::string_view style);

 protected:
  // Called after the current style or its display name changed; the base
  // refreshes the cached display name.
  virtual void OnCurrentStyleChanged();
  // Makes `style` current without telling the owner.
  void AdoptStyle(std::string_view style);

 private:
  void RefreshStyles();
  void SyncFromOwner();
  // The owner's pair, or the fallback pair without an owner.
  std::string OwnerPair() const;

  StyleSource source_;
  Owner* owner_ = nullptr;
  std::string current_style_{kNoStyle};
  std::string current_display_name_;
  std::vector<std::string> styles_;
  StyleNameConverter names_;
};

}  // namespace pellam::framework
