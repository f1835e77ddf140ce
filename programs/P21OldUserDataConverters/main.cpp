// The converter components of earlier versions' user data, one class per
// kind of old file, each answering IUserDataConverter.
#include "platform/com/class_factory.h"
#include "platform/com/transport/local_server.h"
#include "standins/old_versions/user_data_converter_object.h"

namespace {

using pellam::standins::OldDataKind;

// Turns a fixed table of old-data kinds into class registrations and serves them from one local
// server process. main walks the table once; a row's kind selects both the ProgID and the argument
// its factory passes to the converter object, so the one converter type answers for every row.
struct ConverterClass {
  OldDataKind kind;
  CLSID clsid;
  std::u16string_view description;
};

// The order of rows carries no meaning, but each kind needs its own CLSID, because clients and the
// registry tell the classes apart by it.
const ConverterClass kClasses[] = {
    {OldDataKind::kEnglishJapaneseDictionary,
     pellam::MakeGuid("6E0B7B3A-52D4-4C61-9F0E-3A8D2B71C5E4"),
     u"English to Japanese user dictionaries of earlier versions"},
    {OldDataKind::kJapaneseEnglishDictionary,
     pellam::MakeGuid("A4C91F27-0B3E-4D85-B6A2-7E15D9C04F83"),
     u"Japanese to English user dictionaries of earlier versions"},
    {OldDataKind::kExampleSentences, pellam::MakeGuid("3F8D2E61-C7A4-4B09-8E53-D12B6A97F0C5"),
     u"Japanese to English example-sentence files of earlier versions"},
    {OldDataKind::kExampleBrowserData, pellam::MakeGuid("D27A5C94-1E6B-4F38-A0D9-85C3E4B71F26"),
     u"Example-browser data of earlier versions"},
};

}  // namespace

int main(int argc, char** argv) {
  using namespace pellam;
  RegisterTranslationEngineIdl();
  RegisterUserDataConverterIdl();
  LocalServerOptions options;
  for (const ConverterClass& c : kClasses) {
    // The lambda keeps its own copy of the kind, so the stored factory maker does not depend on
    // the loop variable.
    options.classes.push_back({{c.clsid, std::u16string(standins::ConverterProgId(c.kind)),
                                std::u16string(c.description)},
                               [kind = c.kind] {
                                 return ComPtr<IClassFactory>(
                                     MakeClassFactory<standins::UserDataConverterObject>(kind));
                               }});
  }
  return RunLocalServer(argc, argv, options);
}
