/*
 * Joins the COM calls, the window and the translation helper. Translate and LookUp store the pair
 * and style, show the window and hand it the text; the window calls back into TranslateText or
 * LookUpText, which reach the helper through Helper(). A shown window holds a reference to its own
 * object in self_, and LetGo breaks that cycle when the window is closed or hidden. The instance
 * pointer holds no reference and has no lock, so calls must stay on the user-interface thread.
 */
#include "standins/browser_tools/translation_assistant_object.h"

#include <cstdio>

#include <QCoreApplication>

#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_guard.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"
#include "platform/text/utf.h"

namespace pellam::standins {
namespace {

TranslationAssistantObject* instance = nullptr;
constexpr LONG kMaxEntries = 20;

// Must be called inside a catch block, as it reads the exception being handled. E_FAIL gives "The
// text could not be translated (0x80004005)".
std::u16string Failure(const char* what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(HresultFromCurrentException()));
  return ToUtf16(std::string(what) + " (" + code + ")");
}

}  // namespace

ComPtr<IUnknown> TranslationAssistantObject::Instance() {
  if (instance) return ComPtr<IUnknown>(instance->Identity());
  const ComPtr<TranslationAssistantObject> made = MakeComObject<TranslationAssistantObject>();
  return ComPtr<IUnknown>(made->Identity());
}

// window_ is declared last, so it is destroyed first, while the members its callbacks use still
// exist.
TranslationAssistantObject::TranslationAssistantObject()
    : window_([this](const std::u16string& text) { return TranslateText(text); },
              [this](const std::u16string& text) { return LookUpText(text); }) {
  instance = this;
  CoAddRefServerProcess();
  window_.OnClosed([this] { LetGo(); });
}

TranslationAssistantObject::~TranslationAssistantObject() {
  instance = nullptr;
  // The last one gone: the program ends (unless another was made meanwhile).
  if (CoReleaseServerProcess() == 0 && QCoreApplication::instance()) {
    // Posted rather than run here, so the release that destroys the object finishes first and the
    // count is read afresh.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
          if (ServerProcessLockCount() == 0) QCoreApplication::quit();
        },
        Qt::QueuedConnection);
  }
}

void TranslationAssistantObject::KeepWhileShown() {
  window_.show();
  window_.raise();
  window_.activateWindow();
  // Showing again replaces the reference, so self_ holds just one and a single LetGo is enough.
  self_ = ComPtr<IUnknown>(Identity());
}

void TranslationAssistantObject::LetGo() {
  // A second call, such as a close after Hide, finds self_ empty and does nothing.
  if (!self_) return;
  // The reference moves into a queued call: dropping it here could destroy the window while its
  // closeEvent is still on the stack.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [keep = std::move(self_)] {}, Qt::QueuedConnection);
}

// The helper is kept across calls, and a rerun from a button does not send the pair and style
// again. helper_set_ turns true after the setting succeeds, so a failed one is tried again next
// time.
ComPtr<IXlateHelper7> TranslationAssistantObject::Helper() {
  if (!helper_) {
    CLSID clsid;
    ThrowIfFailed(CLSIDFromProgID(u"P21Helper.XlateHelper", &clsid));
    ThrowIfFailed(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IXlateHelper7,
                                   reinterpret_cast<void**>(helper_.GetAddressOf())));
    helper_set_ = false;
  }
  if (!helper_set_) {
    ThrowIfFailed(helper_->SetEnginePairAndPrefs(Bstr(pair_).Get(), Bstr(style_).Get()));
    helper_set_ = true;
  }
  return helper_;
}

std::u16string TranslationAssistantObject::TranslateText(const std::u16string& text) {
  try {
    Bstr translation;
    ThrowIfFailed(Helper()->SyncTranslate(Bstr(text).Get(), translation.Receive()));
    return std::u16string(translation.view());
  } catch (...) {
    return Failure("The text could not be translated");
  }
}

std::u16string TranslationAssistantObject::LookUpText(const std::u16string& text) {
  try {
    Variant headwords, translations, parts;
    LONG length = 0;
    ThrowIfFailed(Helper()->LookupWords(Bstr(text).Get(), 0, 0, kMaxEntries, headwords.Receive(),
                                        translations.Receive(), parts.Receive(), &length));
    const auto words = VariantToWStringVector(*headwords);
    const auto meanings = VariantToWStringVector(*translations);
    if (words.empty()) return u"No entry found.";
    std::u16string shown;
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i > 0) shown += u"\n";
      // A headword without a matching translation keeps its line, with nothing after the dash.
      shown += words[i] + u" — " + (i < meanings.size() ? meanings[i] : u"");
    }
    return shown;
  } catch (...) {
    return Failure("The text could not be looked up");
  }
}

HRESULT TranslationAssistantObject::Translate(BSTR pair, BSTR style, BSTR text) {
  return GuardComCall({}, [&] {
    pair_ = BstrView(pair);
    style_ = BstrView(style);
    // Cleared before the window runs the work, which would otherwise use the earlier pair and
    // style.
    helper_set_ = false;
    KeepWhileShown();
    window_.Translate(pair_, style_, std::u16string(BstrView(text)));
    return S_OK;
  });
}

HRESULT TranslationAssistantObject::LookUp(BSTR pair, BSTR style, BSTR text) {
  return GuardComCall({}, [&] {
    pair_ = BstrView(pair);
    style_ = BstrView(style);
    helper_set_ = false;
    KeepWhileShown();
    window_.LookUp(pair_, style_, std::u16string(BstrView(text)));
    return S_OK;
  });
}

HRESULT TranslationAssistantObject::Show() {
  return GuardComCall({}, [&] {
    KeepWhileShown();
    return S_OK;
  });
}

HRESULT TranslationAssistantObject::Hide() {
  return GuardComCall({}, [&] {
    window_.hide();
    LetGo();
    return S_OK;
  });
}

HRESULT TranslationAssistantObject::get_SourceText(BSTR* text) {
  return AnswerBstr(window_.source(), text);
}

HRESULT TranslationAssistantObject::get_TranslatedText(BSTR* text) {
  return AnswerBstr(window_.result(), text);
}

HRESULT TranslationAssistantObject::GetHwnd(LONG* hwnd) {
  if (!hwnd) return E_POINTER;
  // winId() can create a native window, so a hidden one answers 0 without asking.
  return GuardComCall({}, [&] {
    *hwnd = window_.isVisible() ? static_cast<LONG>(window_.winId()) : 0;
    return S_OK;
  });
}

HRESULT TranslationAssistantObject::Clear() {
  return GuardComCall({}, [&] {
    window_.Clear();
    return S_OK;
  });
}

}  // namespace pellam::standins
