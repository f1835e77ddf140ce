/*
 * Answers the guide's name from the registry on each call and keeps nothing in between, so a
 * changed value shows in the next answer. Each object counts toward the life of the server
 * process.
 */
#include "standins/browser_tools/english_grammar_object.h"

#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_guard.h"
#include "platform/registry/reg_key.h"

namespace pellam::standins {

EnglishGrammarObject::EnglishGrammarObject() {
  CoAddRefServerProcess();
}

EnglishGrammarObject::~EnglishGrammarObject() {
  CoReleaseServerProcess();
}

HRESULT EnglishGrammarObject::GetDocument(LONG kind, BSTR* document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  return GuardComCall({}, [&] {
    std::u16string guide;
    // A missing key, a missing value and a kind other than 0 all lead to the same empty string.
    if (kind == 0) {
      if (const auto key = RegKey::Open(HKEY_CURRENT_USER,
                                        u"Software\\Halvorn_Corp\\PellamV21\\EnglishGrammar")) {
        guide = key->ReadString(u"Guide").value_or(u"");
      }
    }
    return AnswerBstr(guide, document);
  });
}

}  // namespace pellam::standins
