// Chinese script conversion of UTF-16 text through one OpenCC configuration.
//
// The stand-in script libraries use "s2tw.json" (Simplified to Traditional,
// Taiwan forms) and "tw2s.json" (back): their callers classify characters by
// whether they fit code page 950 (Big5) or 936 (GBK), and the Taiwan forms are
// the ones Big5 holds. Const methods may be called from several threads.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace opencc {
class SimpleConverter;
}

namespace pellam::standins {

class ScriptConverter {
 public:
  // `config` is an OpenCC configuration name or path. Throws
  // SdkError(kFileError) when it cannot be loaded.
  explicit ScriptConverter(const std::string& config);
  ~ScriptConverter();
  ScriptConverter(const ScriptConverter&) = delete;
  ScriptConverter& operator=(const ScriptConverter&) = delete;

  // Lone surrogates, which have no UTF-8 form, come back as U+FFFD.
  std::u16string Convert(std::u16string_view text) const;

 private:
  std::unique_ptr<opencc::SimpleConverter> converter_;
};

}  // namespace pellam::standins
