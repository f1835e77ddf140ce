/*
 * Starts an engine and its preferences when first asked for, and opens the editors that belong to
 * the engine. GetEngine is the centre: GetPreferences and GetPreferencesEditor go through it when
 * preferences are missing, and its failure path clears the held objects together. The two file
 * editors need only the specification and the file, not a started engine. For them the ProgID
 * gives a class, the running objects are searched for that class and path, and a new editor is
 * created when the search finds none.
 */
#include "framework/engines/translation_engine_object_suite.h"

#include <utility>

#include "framework/app/app_exceptions.h"
#include "interfaces/applet.h"
#include "interfaces/applet_editors.h"
#include "interfaces/translation_engine.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/running_object_table.h"
#include "platform/text/char_class.h"

namespace pellam::framework {

namespace {

ComPtr<ITranslationEngine3> EngineInterface(const ComPtr<IDispatch>& engine) {
  ComPtr<ITranslationEngine3> typed;
  ThrowIfFailed(engine.As(&typed));
  return typed;
}

// Lets the class registration decide between a server inside this process and one in its own local
// process; servers on other machines are left out.
constexpr DWORD kAnyServer = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;
constexpr std::u16string_view kUserDictionaryEditorName = u"User Dictionary Editor";
constexpr std::u16string_view kTmaEditorName = u"TMA Browser";
constexpr std::u16string_view kFileUrlPrefix = u"file:///";

// An empty ProgID and one that names no class raise the same exception, which carries the editor's
// display name and not the ProgID.
CLSID ClassOf(const std::u16string& progid, std::u16string_view applet) {
  CLSID clsid{};
  if (progid.empty() || FAILED(CLSIDFromProgID(progid.c_str(), &clsid))) {
    throw AppletCreationErrorCannotBeFound(std::u16string(applet));
  }
  return clsid;
}

// The object registered as open on `file`, or null.
ComPtr<IDispatch> FindRunningObject(REFCLSID clsid, const std::filesystem::path& file) {
  ComPtr<IUnknown> found;
  const HRESULT hr = GetActiveFileObject(clsid, file, found.GetAddressOf());
  // Nothing being open on the file is an ordinary answer and not an error; it tells the caller to
  // create an editor. Other failures are raised.
  if (hr == MK_E_UNAVAILABLE) return {};
  ThrowIfFailed(hr);
  ComPtr<IDispatch> object;
  (void)found.As(&object);
  // Null as well when the running object has no IDispatch, in which case the caller starts a new
  // editor.
  return object;
}

// Asks for IUnknown only, so that a class that cannot start gets its own exception, while an
// unsupported editor interface shows up later in the caller's As().
ComPtr<IUnknown> CreateApplet(REFCLSID clsid, std::u16string_view applet) {
  ComPtr<IUnknown> object;
  const HRESULT hr = CoCreateInstance(clsid, nullptr, kAnyServer, IID_IUnknown,
                                      reinterpret_cast<void**>(object.GetAddressOf()));
  if (FAILED(hr) || !object) throw AppletCreationErrorCannotBeStarted(std::u16string(applet));
  return object;
}

bool EndsWith(std::u16string_view text, std::u16string_view suffix) {
  // The length test must come first: the unsigned subtraction would wrap for a text shorter than
  // the suffix. Case is ignored, so "A.ZDMEJ" ends with ".zdmej".
  return text.size() >= suffix.size() &&
         EqualsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

TranslationEngineObjectSuite::TranslationEngineObjectSuite(EngineSpecification specification)
    : specification_(std::move(specification)) {}

TranslationEngineObjectSuite::TranslationEngineObjectSuite(ComPtr<IDispatch> engine,
                                                           ComPtr<IDispatch> preferences,
                                                           ComPtr<IDispatch> specification)
    : engine_(std::move(engine)), preferences_(std::move(preferences)) {
  // The engine is asked only when the caller gave no specification. An error here is swallowed, so
  // the constructor still succeeds with an empty specification_.
  if (!specification && engine_) {
    ComPtr<ITranslationEngine3> typed;
    if (SUCCEEDED(engine_.As(&typed))) {
      (void)typed->get_TranslationEngineSpecification(specification.GetAddressOf());
    }
  }
  if (specification) specification_ = EngineSpecification(std::move(specification));
}

ComPtr<IDispatch> TranslationEngineObjectSuite::GetEngine() {
  if (HasEngineObjects()) return engine_;
  try {
    if (!engine_) {
      // Preferences held without an engine are dropped, so that the new engine gets its own
      // defaults below.
      preferences_.reset();
      engine_ = specification_.GetRemoteTranslationEngine();
      if (!engine_) throw TranslationEngineCreationErrorCannotBeStarted(-1);
    }
    const ComPtr<ITranslationEngine3> typed = EngineInterface(engine_);
    // Reached with an engine but no preferences after DropPreferences, for example. The running
    // engine is then kept and only new defaults are fetched.
    if (!preferences_) {
      ThrowIfFailed(typed->GetDefaultPreferences(preferences_.GetAddressOf()));
      if (!preferences_) throw TranslationPreferencesCreationErrorCannotBeStarted();
    }
    // The engine does its work with the object set here, so held preferences count only after this
    // call has succeeded.
    ThrowIfFailed(typed->put_Preferences(preferences_.Get()));
  } catch (...) {
    // Clears everything before rethrowing. Otherwise a failed put_Preferences would leave both
    // pointers set, and the next call would take the early return with an engine that never got
    // its preferences.
    ResetEngineObjects();
    throw;
  }
  return engine_;
}

ComPtr<IDispatch> TranslationEngineObjectSuite::GetPreferences() {
  // Preferences that are already held come back without starting an engine, even when engine_ is
  // null.
  if (!preferences_) (void)GetEngine();
  return preferences_;
}

ComPtr<IDispatch> TranslationEngineObjectSuite::GetPreferencesEditor() {
  if (preferences_editor_) return preferences_editor_;
  const std::u16string progid = specification_.GetPreferencesEditorProgID();
  // An engine registered without an editor names only the version suffix (".1").
  if (progid.empty() || progid.front() == u'.')
    throw TranslationPreferencesCreationErrorNotSupported();
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(progid.c_str(), &clsid))) {
    throw TranslationPreferencesCreationErrorCannotBeFound();
  }
  ComPtr<IUnknown> created;
  const HRESULT hr = CoCreateInstance(clsid, nullptr, kAnyServer, IID_IUnknown,
                                      reinterpret_cast<void**>(created.GetAddressOf()));
  if (FAILED(hr) || !created) throw TranslationPreferencesCreationErrorCannotBeStarted();
  ComPtr<IPreferencesEditor> editor;
  ThrowIfFailed(created.As(&editor));
  // GetPreferences may start the engine at this point. If that or the hand-over throws, the new
  // editor is held only by locals and is released on the way out.
  ThrowIfFailed(editor->put_Preferences(GetPreferences().Get()));
  // Kept only once it holds the preferences, so a failed start is retried.
  ThrowIfFailed(created.As(&preferences_editor_));
  return preferences_editor_;
}

ComPtr<IDispatch> TranslationEngineObjectSuite::StartUserDictionaryEditor(
    const std::filesystem::path& file) {
  // The class is needed before anything else, because the search for a running editor goes by
  // class and path together.
  const CLSID clsid =
      ClassOf(specification_.GetUserDictionaryEditorProgID(), kUserDictionaryEditorName);
  // The editor runs in its own process and folder: it is handed the whole
  // path, and a file it cannot open fails the start instead of leaving an
  // empty editor that no later start would find.
  const std::filesystem::path path = std::filesystem::absolute(file);
  ComPtr<IDispatch> editor = FindRunningObject(clsid, path);
  if (!editor) {
    const ComPtr<IUnknown> created = CreateApplet(clsid, kUserDictionaryEditorName);
    ComPtr<IUserDictionaryEditor> typed;
    if (SUCCEEDED(created.As(&typed))) ThrowIfFailed(typed->OpenFile(Bstr(path.u16string()).Get()));
    ThrowIfFailed(created.As(&editor));
  }
  // Found and newly created editors both pass here. A failing Show is ignored because the editor
  // is already open, whereas a failing Command is raised. An object with neither interface is
  // returned as it is.
  ComPtr<IUserDictionaryEditor> typed;
  ComPtr<IPellamAppletInterface> applet;
  if (SUCCEEDED(editor.As(&typed))) {
    (void)typed->Show(VARIANT_TRUE);
  } else if (SUCCEEDED(editor.As(&applet))) {
    ThrowIfFailed(applet->Command(0, nullptr, Bstr(specification_.GetLanguagePair()).Get()));
  }
  return editor;
}

ComPtr<IDispatch> TranslationEngineObjectSuite::StartTmaEditor(const std::filesystem::path& file) {
  const std::u16string name = file.u16string();
  std::u16string progid;
  // The suffix wins over the specification, so a ".zdmej" file opens in the same editor whichever
  // engine this suite holds. Other suffixes use the engine's own editor.
  if (EndsWith(name, u".zdmej")) {
    progid = u"P21EJTMAEditor.Application";
  } else if (EndsWith(name, u".zdmje")) {
    progid = u"P21JETMAEditor.Application";
  } else {
    progid = specification_.GetTMAEditorProgID();
  }
  const CLSID clsid = ClassOf(progid, kTmaEditorName);
  // The editor is registered under the file it has open; it is handed the
  // file as a URL.
  const bool is_url = name.starts_with(kFileUrlPrefix);
  const std::filesystem::path path = is_url ? std::filesystem::path(name.substr(7)) : file;
  const std::u16string url =
      is_url ? name : u"file://" + std::filesystem::absolute(file).u16string();
  ComPtr<IDispatch> editor = FindRunningObject(clsid, path);
  ComPtr<ITmaEditor> typed;
  // An editor that is already open gets no second OpenUrl; it is only brought into view. One
  // without ITmaEditor is returned without being shown.
  if (editor) {
    if (SUCCEEDED(editor.As(&typed))) ThrowIfFailed(typed->Show(VARIANT_TRUE));
    return editor;
  }
  const ComPtr<IUnknown> created = CreateApplet(clsid, kTmaEditorName);
  ThrowIfFailed(created.As(&typed));
  // Opening comes before showing, so a file that cannot be opened raises before the editor is
  // asked to appear.
  ThrowIfFailed(typed->OpenUrl(Bstr(url).Get()));
  ThrowIfFailed(typed->Show(VARIANT_TRUE));
  ThrowIfFailed(created.As(&editor));
  return editor;
}

// The preferences editor goes too, because it was handed the preferences object that is being
// dropped. The next request builds a new editor on new preferences.
void TranslationEngineObjectSuite::ResetEngineObjects() {
  preferences_editor_.reset();
  preferences_.reset();
  engine_.reset();
}

}  // namespace pellam::framework
