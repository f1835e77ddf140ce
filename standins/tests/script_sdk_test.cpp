/*
 * Drives the two script conversion libraries, one per direction, through function pointers looked
 * up at run time, and checks their exports, conversions, phrase option, buffer limits and session
 * rules. ScriptSdk loads a library and resolves the pointers; OpenConverter then starts the
 * session, opens an instance under kScriptKey and sets its dictionary path and options, after
 * which Convert can be called. Instances are told apart by numeric key within one session per
 * loaded library. Tests that open a converter therefore end its session before they return.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fs/library.h"
#include "standins/common/sdk_exports.h"
#include "standins/testing/test_folders.h"

namespace pellam::standins::testing {
namespace {

constexpr uint32_t kScriptKey = 0xC0FFEE;
// Counts UTF-16 units, not bytes, and includes the terminator: the longest text that fits is 4095
// units.
constexpr int32_t kScriptOutputUnits = 4096;

struct ScriptSdk {
  ScriptSdk(const std::string& folder, const std::string& dll)
      : library(std::make_unique<Library>(BinFolder() / folder / dll)),
        StartSession(library->Get<sdk::StartSessionFn>("StartSession")),
        EndSession(library->Get<sdk::EndSessionFn>("EndSession")),
        OpenEngine(library->Get<sdk::OpenEngineFn>("OpenEngine")),
        CloseEngineM(library->Get<sdk::CloseEngineMFn>("CloseEngineM")),
        SetBasicDictPathM(library->Get<sdk::SetBasicDictPathMFn>("SetBasicDictPathM")),
        SetTranslationOption3(library->Get<sdk::SetTranslationOption3Fn>("SetTranslationOption3")),
        SimpleTransSentM(library->Get<sdk::SimpleTransSentMFn>("SimpleTransSentM")),
        ExtractSentenceWM(library->Get<sdk::ExtractSentenceWMFn>("ExtractSentenceWM")) {}

  // The conversion of `text`, or the error code as text.
  std::u16string Convert(const std::u16string& text, uint32_t key = kScriptKey) {
    // Filled with a non-zero unit so that a call reporting success without writing anything cannot
    // pass for an empty result, which the empty row of the conversion test relies on.
    std::vector<char16_t> output(kScriptOutputUnits, u'\xFFFF');
    int32_t code = SimpleTransSentM(key, text.c_str(), output.data(), kScriptOutputUnits, 0);
    // The code becomes a single unit, so only 1 to 9 read as numbers: code 3 gives "error 3".
    return code == 0 ? std::u16string(output.data()) : u"error " + std::u16string(1, u'0' + code);
  }

  // Declared before the pointers because members are initialised in declaration order and their
  // initialisers read it. The pointers are usable only while the library stays loaded.
  std::unique_ptr<Library> library;
  sdk::StartSessionFn StartSession;
  sdk::EndSessionFn EndSession;
  sdk::OpenEngineFn OpenEngine;
  sdk::CloseEngineMFn CloseEngineM;
  sdk::SetBasicDictPathMFn SetBasicDictPathM;
  sdk::SetTranslationOption3Fn SetTranslationOption3;
  sdk::SimpleTransSentMFn SimpleTransSentM;
  sdk::ExtractSentenceWMFn ExtractSentenceWM;
};

// Opens a library as the engine server's converter does.
std::unique_ptr<ScriptSdk> OpenConverter(const std::string& folder, const std::string& dll) {
  // The checks are EXPECT, not ASSERT, because ASSERT needs a function returning void. A failed
  // step is reported and the later ones still run.
  auto sdk = std::make_unique<ScriptSdk>(folder, dll);
  std::u16string dct = u"/nowhere/DCT";
  EXPECT_EQ(sdk->StartSession(dct.c_str(), u"", u"/nowhere/TChJpnSDK.DLL", dct.c_str()), 0);
  EXPECT_EQ(sdk->OpenEngine(kScriptKey), 0);
  EXPECT_EQ(sdk->SetBasicDictPathM(kScriptKey, "/nowhere/DCT"), 0);
  // The last argument is the phrase switch. It is off here, so text converts character by
  // character unless a test turns it on.
  EXPECT_EQ(sdk->SetTranslationOption3(kScriptKey, 1, 0, 0, 0, 0, 0, 0, 0, 0), 0);
  return sdk;
}

TEST(ScriptSdkTest, LibrariesHaveTheirExports) {
  const char* shared[] = {"StartSession",     "EndSession",        "OpenEngine",
                          "CloseEngineM",     "SetBasicDictPathM", "SetTranslationOption3",
                          "SimpleTransSentM", "ExtractSentenceWM"};
  Library to_traditional(BinFolder() / "SChineseTChinese" / "SChTChSDK.dll");
  Library to_simplified(BinFolder() / "TChineseSChinese" / "TChSChSDK.dll");
  for (const char* name : shared) {
    EXPECT_NE(to_traditional.Find(name), nullptr) << name;
    EXPECT_NE(to_simplified.Find(name), nullptr) << name;
  }
  // ScriptSdk does not resolve this export, since it looks up the same names in both libraries and
  // this one exists in only one of them.
  EXPECT_NE(to_traditional.Find("LoadCooperateEngine"), nullptr);
  EXPECT_EQ(to_simplified.Find("LoadCooperateEngine"), nullptr);
}

TEST(ScriptSdkTest, ConvertsBetweenScriptsInTaiwanForms) {
  auto to_traditional = OpenConverter("SChineseTChinese", "SChTChSDK.dll");
  auto to_simplified = OpenConverter("TChineseSChinese", "TChSChSDK.dll");
  auto load = to_traditional->library->Get<sdk::LoadCooperateEngineFn>("LoadCooperateEngine");
  EXPECT_EQ(load(u"/nowhere/TChineseJapanese/TChJpnSDK.DLL", u"/nowhere/TChineseJapanese/DCT"), 0);
  EXPECT_NE(load(nullptr, u"/nowhere"), 0);

  struct Case {
    std::u16string simplified, traditional;
  };
  // One character at a time, as the engine server converts; 为 and 里 take
  // the forms code page 950 holds (為, 裡), not 爲 and 裏.
  const Case cases[] = {{u"汉", u"漢"},
                        {u"为", u"為"},
                        {u"里", u"裡"},
                        {u"发", u"發"},
                        {u"汉语翻译", u"漢語翻譯"},
                        {u"A1 ,", u"A1 ,"},
                        {u"", u""}};
  // Each row is checked in both directions, so a new row must be reversible: 里 gives 裡, and 裡 must
  // give 里 again.
  for (const auto& c : cases) {
    EXPECT_EQ(to_traditional->Convert(c.simplified), c.traditional);
    EXPECT_EQ(to_simplified->Convert(c.traditional), c.simplified);
  }
  // Kana, and characters with no different traditional form, pass through unchanged instead of
  // making the call fail.
  EXPECT_EQ(to_traditional->Convert(u"日本語のテキスト"), u"日本語のテキスト");

  EXPECT_EQ(to_traditional->EndSession(), 0);
  EXPECT_EQ(to_simplified->EndSession(), 0);
}

TEST(ScriptSdkTest, ThePhraseSwitchReplacesPhrasesPerInstance) {
  auto to_traditional = OpenConverter("SChineseTChinese", "SChTChSDK.dll");
  auto to_simplified = OpenConverter("TChineseSChinese", "TChSChSDK.dll");
  constexpr uint32_t kOther = kScriptKey + 1;
  // Only the second key gets the phrase switch; kScriptKey keeps the setting from OpenConverter,
  // so the same text under both keys shows that the option belongs to the instance.
  for (ScriptSdk* sdk : {to_traditional.get(), to_simplified.get()}) {
    ASSERT_EQ(sdk->OpenEngine(kOther), 0);
    ASSERT_EQ(sdk->SetTranslationOption3(kOther, 1, 0, 0, 0, 0, 0, 0, 0, 1), 0);
  }
  // Characters alone under the first key, the Taiwan phrase under the other.
  EXPECT_EQ(to_traditional->Convert(u"软件和鼠标"), u"軟件和鼠標");
  EXPECT_EQ(to_traditional->Convert(u"软件和鼠标", kOther), u"軟體和滑鼠");
  // By characters 體 becomes 体, giving 软体, while 滑鼠 is written alike in both scripts and stays. The
  // phrase switch turns them into the different words 软件 and 鼠标.
  EXPECT_EQ(to_simplified->Convert(u"軟體和滑鼠"), u"软体和滑鼠");
  EXPECT_EQ(to_simplified->Convert(u"軟體和滑鼠", kOther), u"软件和鼠标");

  // Switching off again, and closing the instance, forget the switch.
  ASSERT_EQ(to_traditional->SetTranslationOption3(kOther, 1, 0, 0, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(to_traditional->Convert(u"软件", kOther), u"軟件");
  ASSERT_EQ(to_simplified->CloseEngineM(kOther), 0);
  ASSERT_EQ(to_simplified->OpenEngine(kOther), 0);
  EXPECT_EQ(to_simplified->Convert(u"軟體", kOther), u"软体");
  EXPECT_EQ(to_traditional->EndSession(), 0);
  EXPECT_EQ(to_simplified->EndSession(), 0);
}

TEST(ScriptSdkTest, RespectsBuffersKeysAndSession) {
  auto sdk = OpenConverter("SChineseTChinese", "SChTChSDK.dll");
  // With its terminator this fills input and output exactly: 4095 + 1 = 4096 units.
  std::u16string longest(4095, u'汉');
  EXPECT_EQ(sdk->Convert(longest), std::u16string(4095, u'漢'));
  // No terminator within the limit: the call has to give up after 4096 units, as reading further
  // would leave the vector.
  std::vector<char16_t> unterminated(4096, u'汉');
  std::vector<char16_t> output(kScriptOutputUnits);
  EXPECT_NE(sdk->SimpleTransSentM(kScriptKey, unterminated.data(), output.data(), kScriptOutputUnits, 0), 0);
  // A marker, so that the zero found after the failed call must have been written by that call.
  // Two characters need three units with the terminator, and only two are offered.
  output[0] = u'x';
  EXPECT_NE(sdk->SimpleTransSentM(kScriptKey, u"汉语", output.data(), 2, 0), 0) << "too small";
  EXPECT_EQ(output[0], 0);
  EXPECT_NE(sdk->SimpleTransSentM(kScriptKey, u"汉语", nullptr, kScriptOutputUnits, 0), 0);
  EXPECT_NE(sdk->SimpleTransSentM(kScriptKey, nullptr, output.data(), kScriptOutputUnits, 0), 0);
  EXPECT_NE(sdk->Convert(u"汉", 42), u"漢") << "unknown key";

  int32_t used = 0;
  // The count covers the source units consumed, full stop included: 第一句。 is 4, which is where the
  // second sentence begins.
  ASSERT_EQ(sdk->ExtractSentenceWM(kScriptKey, u"第一句。第二句。", output.data(), kScriptOutputUnits, &used),
            0);
  EXPECT_EQ(std::u16string(output.data()), u"第一句。");
  EXPECT_EQ(used, 4);

  // Opening an open key returns 3 but still counts. With the open in OpenConverter that makes two,
  // so the first close leaves the instance usable, the second ends it and a third is refused.
  EXPECT_EQ(sdk->OpenEngine(kScriptKey), 3);
  EXPECT_EQ(sdk->CloseEngineM(kScriptKey), 0);
  EXPECT_EQ(sdk->Convert(u"汉"), u"漢") << "still open once";
  EXPECT_EQ(sdk->CloseEngineM(kScriptKey), 0);
  EXPECT_NE(sdk->CloseEngineM(kScriptKey), 0);
  EXPECT_NE(sdk->Convert(u"汉"), u"漢");

  EXPECT_NE(sdk->StartSession(u"", u"", u"", u""), 0) << "second session";
  // Ending works once; after that neither another end nor a new instance is accepted.
  EXPECT_EQ(sdk->EndSession(), 0);
  EXPECT_NE(sdk->EndSession(), 0);
  EXPECT_NE(sdk->OpenEngine(kScriptKey), 0);
}

}  // namespace
}  // namespace pellam::standins::testing
