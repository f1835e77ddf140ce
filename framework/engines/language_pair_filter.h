// LanguagePairFilter: the client of the language-pair filter component,
// which lists the translation directions a user-facing program offers, in
// its own order (the first is the default pair).
// Threading: the thread that created it. Not guaranteed: anything about the
// list beyond its order (the component decides what it holds).
#pragma once

#include <string>
#include <vector>

#include "interfaces/engine_locator.h"
#include "platform/com/com_ptr.h"

namespace pellam::framework {

class LanguagePairFilter {
 public:
  // The filter component created by its ProgID; raises HresultException
  // when its class is missing or cannot be created.
  static LanguagePairFilter Create();
  // A filter on an object already made (which answers either interface).
  explicit LanguagePairFilter(ComPtr<IUnknown> object);

  // "<source> to <target>" texts. Raises HresultException: E_NOINTERFACE
  // when the object answers neither filter interface, the call's failure,
  // or that of reading its list.
  std::vector<std::u16string> GetLanguagePairs() const;
  // The languages of the offered pairs, raising as GetLanguagePairs does.
  std::vector<std::u16string> GetLanguages() const;
  // Whether the user may choose styles; asked of the second interface
  // only (E_NOINTERFACE without it).
  bool StylesEnabled() const;

 private:
  // `call` on the second interface when the object answers it, else on the
  // first; the list it answers.
  template <typename Call>
  std::vector<std::u16string> AskList(Call call) const;

  ComPtr<IUnknown> object_;
  ComPtr<ILanguagePairFilter> first_;
  ComPtr<ILanguagePairFilter2> second_;
};

}  // namespace pellam::framework
