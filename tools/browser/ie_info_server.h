// IEInfoServer: the one object of the browser add-in information server.
// Each client names itself with a cookie of its own choosing and gets a
// state of its own (language pair, view type, properties, a style per pair,
// its callbacks), seeded from the shared state, which holds what any client
// set last and is what the server saves between runs (AddinInfo). It lists
// the installed language pairs and languages, tells whether a pair is served
// only through the composite engine, and answers the translation helper's
// face (IXlateHelper7) by forwarding to the helper component. It starts the
// suite's tools for the add-ins (KickAppletCommand, through its
// ToolLauncher, with a busy window shown meanwhile) and opens help files
// (KickHelpCommand: a bare file name, looked for in the machine's help
// folder, then beside the program).
//
// Callbacks are called outside the object's lock, on a copy of the cookie's
// list, so a client that calls back meanwhile is served; a callback whose
// client has gone (its call fails as disconnected or timed out) is dropped
// and the others are still told. A client that makes up cookies cannot grow
// the object without bound: past kMaxCookieStates the oldest state goes.
//
// Threading: the members run on the server's thread (a single-threaded
// apartment); the lock guards the state across the calls a callback makes
// back into it. Every client reference locks the server process (the
// creator's own reference does not). Not guaranteed: that a save reflects
// calls made after Store began.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "interfaces/info_store.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/com/error_info.h"
#include "platform/storage/storage.h"
#include "tools/browser/addin_info.h"
#include "tools/browser/info_server_services.h"
#include "tools/browser/tool_launcher.h"

namespace pellam::tools::browser {

inline constexpr CLSID CLSID_IEInfoServer = MakeGuid("5EEA98C5-F194-4F88-A98E-C63D3DBCBF74");

class IEInfoServer final
    : public ComObject<IEInfoServer, DispatchImpl<IIEInfoServer3>, DispatchImpl<IIEInfoServer2>,
                       IPersistStreamInit, SupportErrorInfoFor<IIEInfoServer>,
                       DispatchImpl<IXlateHelper7>> {
 public:
  static constexpr std::size_t kMaxCookieStates = 256;

  explicit IEInfoServer(InfoServerServices services);
  ~IEInfoServer() override;

  // Client references lock the server process.
  ULONG AddRef() override;
  ULONG Release() override;

  // The saved state from the registry (the default state without one).
  void Restore();
  // Saves the shared state into the registry; raises HresultException, and
  // then the earlier saved state stays as it was.
  void Store();

  // IIEInfoServer, IIEInfoServer2 and IIEInfoServer3.
  HRESULT get_CurrentEnginePair(LONG cookie, BSTR* pair) override;
  HRESULT put_CurrentEnginePair(LONG cookie, BSTR pair) override;
  HRESULT get_CurrentSourceLanguage(LONG, BSTR*) override { return E_NOTIMPL; }
  HRESULT put_CurrentSourceLanguage(LONG, BSTR) override { return E_NOTIMPL; }
  HRESULT get_CurrentTargetLanguage(LONG, BSTR*) override { return E_NOTIMPL; }
  HRESULT put_CurrentTargetLanguage(LONG, BSTR) override { return E_NOTIMPL; }
  HRESULT get_AutomaticTranslation(LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT put_AutomaticTranslation(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT get_AssumeSourceLanguage(LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT put_AssumeSourceLanguage(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT get_AssumedEnginePair(LONG, BSTR*) override { return E_NOTIMPL; }
  HRESULT put_AssumedEnginePair(LONG, BSTR) override { return E_NOTIMPL; }
  HRESULT IsValidCurrentEnginePair(LONG cookie, LONG* ok) override;
  HRESULT get_CurrentViewType(LONG cookie, LONG* view_type) override;
  HRESULT put_CurrentViewType(LONG cookie, LONG view_type) override;
  HRESULT IsCrossEnginePair(LONG cookie, LONG* cross) override;
  HRESULT get_PropertyString(LONG cookie, BSTR name, BSTR* value) override;
  HRESULT put_PropertyString(LONG cookie, BSTR name, BSTR value) override;
  HRESULT get_CurrentStyleName(LONG cookie, BSTR pair, BSTR* style) override;
  HRESULT put_CurrentStyleName(LONG cookie, BSTR pair, BSTR style) override;
  HRESULT RegisterCallback(LONG cookie, IDispatch* callback) override;
  HRESULT RevokeCallback(LONG cookie, IDispatch* callback) override;
  HRESULT ReleaseAll(LONG cookie) override;
  HRESULT GetAllLanguagePairs(LONG wild_card, VARIANT* pairs) override;
  HRESULT GetAllSourceLanguages(LONG wild_card, VARIANT* languages) override;
  HRESULT GetAllTargetLanguages(LONG wild_card, VARIANT* languages) override;
  // S_OK when the tool was started, S_FALSE when not (also when its ProgID
  // names no tool of the suite). Holds the lock for the whole launch.
  HRESULT KickAppletCommand(LONG window, BSTR progid, LONG command, BSTR text, BSTR pair,
                            BSTR style) override;
  // Always S_OK; a name that is not a bare file name opens nothing.
  HRESULT KickHelpCommand(LONG window, BSTR help_file) override;

  // IPersistStreamInit: the shared state as an AddinInfo image.
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(IStream* stream) override;
  // A failed write is answered (unlike the clear-dirty request, which never
  // matters: nothing sets the dirty flag).
  HRESULT Save(IStream* stream, BOOL clear_dirty) override;
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override;
  HRESULT InitNew() override;

  // IXlateHelper7.
  HRESULT SyncTranslate(BSTR source, BSTR* translation) override;
  HRESULT GetPrefsNames(BSTR pair, VARIANT* ids) override;
  HRESULT SetEnginePairAndPrefs(BSTR pair, BSTR style) override;
  HRESULT LookupWords(BSTR text, LONG start, LONG flags, LONG max_entries, VARIANT* headwords,
                      VARIANT* translations, VARIANT* parts_of_speech, LONG* length) override;
  HRESULT GetUIPrefsNames2(BSTR pair, VARIANT ids, VARIANT* names) override;

 private:
  using Callbacks = std::vector<ComPtr<IIEInfoServerCallback>>;
  struct CookieState {
    LONG cookie = 0;
    std::u16string source, target;
    std::int32_t view_type = 0;
    std::map<std::u16string, std::u16string> properties;
    std::map<std::u16string, std::u16string> styles;
    Callbacks callbacks;
  };
  // The lists the locator gives, asked for once they are needed.
  struct LanguageLists {
    std::vector<std::u16string> pairs, pairs_direct;
    std::vector<std::u16string> sources, sources_direct;
    std::vector<std::u16string> targets, targets_direct;
  };
  // One notification to the callbacks of a cookie, sent after the lock.
  struct Notice {
    LONG cookie = 0;
    Callbacks callbacks;
    std::u16string pair;
    std::u16string style;
    bool style_changed = false;  // TranslationStyleChanged, else TranslationEngineChanged
  };

  CookieState& StateOf(LONG cookie);    // lock held
  CookieState* FindState(LONG cookie);  // lock held
  // Sets the cookie's pair from the text (a null one: the default pair);
  // the notice when the cookie's pair changed. Lock held.
  std::vector<Notice> SetPair(LONG cookie, BSTR pair);
  void SetDefaultPair();  // lock held
  // Fills the lists when the first is empty; true when it is not empty
  // afterwards. Lock held; never raises.
  bool FillLanguageLists();
  using List = std::vector<std::u16string> LanguageLists::*;
  // One of the lists, with or without the composite pairs by `wild_card`.
  HRESULT AnswerList(LONG wild_card, List with, List without, VARIANT* out);
  // Calls the notices' callbacks in order, without the lock; drops the
  // callbacks of clients that have gone. The first failure of a living one.
  HRESULT Notify(const std::vector<Notice>& notices);
  void LoadLocked(IStream* stream);
  // The grammar component's document, opened; false when the component
  // cannot be made or asked.
  bool OpenGrammarDocument();

  const InfoServerServices services_;
  std::recursive_mutex mu_;
  AddinInfo shared_;
  LanguageLists lists_;
  std::vector<CookieState> states_;  // in creation order
  ComPtr<IXlateHelper7> helper_;
  ToolLauncher launcher_;
};

}  // namespace pellam::tools::browser
