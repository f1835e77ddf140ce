/*
 * Sends a text through COM translation engines in turn, each engine's output becoming the next
 * one's input; an empty list gives the text back unchanged.
 */
#include "standins/testing/translate_through.h"

#include <gtest/gtest.h>

#include "interfaces/translation_engine.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_ptr.h"
#include "platform/com/transport/class_registration.h"

namespace pellam::testing {

std::u16string TranslateThrough(std::u16string_view text,
                                std::initializer_list<const char16_t*> progids) {
  Bstr translated(text);
  for (const char16_t* progid : progids) {
    if (!progid) break;
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progid, &clsid), S_OK);
    ComPtr<ITranslationEngine3> engine;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, ITranslationEngine3::kIid,
                               reinterpret_cast<void**>(engine.GetAddressOf())),
              S_OK);
    // The expectations above do not stop the function, so without this return the call below would
    // go through a null pointer.
    if (!engine) return u"";
    Bstr next;
    EXPECT_EQ(engine->Translate(translated.Get(), next.Receive()), S_OK);
    // Moved only after the call, which still reads the old text.
    translated = std::move(next);
  }
  return std::u16string(translated.view());
}

}  // namespace pellam::testing
