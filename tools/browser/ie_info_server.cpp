#include "tools/browser/ie_info_server.h"

#include <algorithm>
#include <cstdio>

#include "common/paths/user_data_paths.h"
#include "framework/styles/style_name_converter.h"
#include "interfaces/browser_tools.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/co_runtime.h"
#include "platform/com/com_guard.h"
#include "platform/com/variant.h"
#include "platform/com/variant_to_wstring_vector.h"
#include "platform/registry/reg_key.h"
#include "platform/storage/memory_stream.h"
#include "platform/text/utf.h"
#include "tools/browser/progid_object.h"

namespace pellam::tools::browser {
namespace {

constexpr std::u16string_view kTo = u" to ";
constexpr std::u16string_view kJapanese = u"Japanese";
constexpr int kMaxStyleIds = 99;
constexpr ULONG kSizeMax = 10240;

std::u16string PairOf(const std::u16string& source, const std::u16string& target) {
  return source + std::u16string(kTo) + target;
}

template <typename T, typename U>
bool Contains(const std::vector<T>& list, const U& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The source (or target) languages of `pairs`, each once, in order.
std::vector<std::u16string> LanguagesOf(const std::vector<std::u16string>& pairs, bool sources) {
  std::vector<std::u16string> languages;
  for (const std::u16string& pair : pairs) {
    const std::size_t to = pair.find(kTo);
    if (to == std::u16string::npos) continue;
    std::u16string language = sources ? pair.substr(0, to) : pair.substr(to + kTo.size());
    if (!Contains(languages, language)) languages.push_back(std::move(language));
  }
  return languages;
}

// A call into a client that has gone: its callback is dropped.
bool ClientGone(HRESULT hr) {
  return hr == RPC_E_DISCONNECTED || hr == RPC_E_SERVER_DIED || hr == RPC_E_SERVER_DIED_DNE ||
         hr == RPC_E_TIMEOUT;
}

// The callback face of a client's object; null for none.
ComPtr<IIEInfoServerCallback> CallbackFace(IDispatch* callback) {
  ComPtr<IIEInfoServerCallback> face;
  if (callback) {
    (void)callback->QueryInterface(IID_IIEInfoServerCallback,
                                   reinterpret_cast<void**>(face.GetAddressOf()));
  }
  return face;
}

constexpr std::u16string_view kGrammar = u"P21EnglishGrammer.EnglishGrammer";

// True for a file name without any folder: not empty, not "." or "..", no
// separator of either kind, no control character.
bool IsBareFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  return std::none_of(name.begin(), name.end(),
                      [](char16_t c) { return c == u'/' || c == u'\\' || c < u' '; });
}

// `name` in `folder` when that file exists.
std::optional<std::filesystem::path> ExistingFile(const std::filesystem::path& folder,
                                                  const std::string& name) {
  if (folder.empty()) return std::nullopt;
  std::error_code error;
  const std::filesystem::path file = folder / name;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  return file;
}

// The style id of a number: "01" to "99".
std::string StyleId(int number) {
  char id[8];
  std::snprintf(id, sizeof id, "%02d", number);
  return id;
}

}  // namespace

IEInfoServer::IEInfoServer(InfoServerServices services)
    : services_(std::move(services)), launcher_(services_.desktop, services_.program_folder) {}

IEInfoServer::~IEInfoServer() = default;

ULONG IEInfoServer::AddRef() {
  const ULONG refs = ComObject::AddRef();
  if (refs > 1) CoAddRefServerProcess();
  return refs;
}

ULONG IEInfoServer::Release() {
  const ULONG left = ComObject::Release();
  // Only the creator's own reference is left (or none): a client's went.
  if (left >= 1) CoReleaseServerProcess();
  return left;
}

void IEInfoServer::Restore() {
  std::lock_guard lock(mu_);
  const std::optional<std::vector<BYTE>> image = LoadSavedAddinInfo();
  if (!image) {
    InitNew();
    return;
  }
  ComPtr<IStream> stream;
  ThrowIfFailed(CreateMemoryStream(*image, stream.GetAddressOf()));
  LoadLocked(stream.Get());
}

void IEInfoServer::Store() {
  ComPtr<IStream> stream;
  ThrowIfFailed(CreateMemoryStream(stream.GetAddressOf()));
  ThrowIfFailed(Save(stream.Get(), FALSE));
  std::vector<BYTE> image;
  ThrowIfFailed(ReadStreamBytes(stream.Get(), &image));
  StoreSavedAddinInfo(image);
}

IEInfoServer::CookieState* IEInfoServer::FindState(LONG cookie) {
  for (CookieState& state : states_) {
    if (state.cookie == cookie) return &state;
  }
  return nullptr;
}

IEInfoServer::CookieState& IEInfoServer::StateOf(LONG cookie) {
  if (CookieState* found = FindState(cookie)) return *found;
  // Bounded: a client making up cookies pushes out the oldest states.
  if (states_.size() >= kMaxCookieStates) states_.erase(states_.begin());
  CookieState& state = states_.emplace_back();
  state.cookie = cookie;
  state.source = shared_.source;
  state.target = shared_.target;
  state.view_type = shared_.view_type;
  state.properties = shared_.properties;
  state.styles = shared_.styles;
  return state;
}

void IEInfoServer::SetDefaultPair() {
  try {
    const framework::LanguagePairFilter filter =
        services_.make_filter ? services_.make_filter() : throw HresultException(E_NOTIMPL);
    const std::vector<std::u16string> pairs = filter.GetLanguagePairs();
    const std::vector<std::u16string> languages = filter.GetLanguages();
    // Without languages the pair stays as it was.
    if (languages.empty()) return;
    shared_.target = Contains(languages, kJapanese) ? std::u16string(kJapanese) : languages.back();
    for (const std::u16string& language : languages) {
      if (Contains(pairs, PairOf(language, shared_.target))) {
        shared_.source = language;
        break;
      }
    }
  } catch (...) {
    // The filter's failures leave the pair as it was.
  }
}

std::vector<IEInfoServer::Notice> IEInfoServer::SetPair(LONG cookie, BSTR pair) {
  if (pair == nullptr) {
    SetDefaultPair();
  } else {
    // A text without " to " names the source alone.
    const std::u16string_view text = BstrView(pair);
    const std::size_t to = text.find(kTo);
    shared_.source = std::u16string(text.substr(0, to));
    shared_.target = to == std::u16string_view::npos ? std::u16string()
                                                     : std::u16string(text.substr(to + kTo.size()));
  }
  CookieState& state = StateOf(cookie);
  if (state.source == shared_.source && state.target == shared_.target) return {};
  state.source = shared_.source;
  state.target = shared_.target;
  return {Notice{cookie, state.callbacks, PairOf(state.source, state.target), {}, false}};
}

HRESULT IEInfoServer::Notify(const std::vector<Notice>& notices) {
  HRESULT first_failure = S_OK;
  for (const Notice& notice : notices) {
    Callbacks gone;
    for (const ComPtr<IIEInfoServerCallback>& callback : notice.callbacks) {
      Bstr pair(notice.pair);
      const HRESULT hr = notice.style_changed ? callback->TranslationStyleChanged(
                                                    pair.Get(), Bstr(notice.style).Get())
                                              : callback->TranslationEngineChanged(pair.Get());
      if (ClientGone(hr)) {
        gone.push_back(callback);
      } else if (FAILED(hr) && SUCCEEDED(first_failure)) {
        first_failure = hr;
      }
    }
    if (gone.empty()) continue;
    std::lock_guard lock(mu_);
    if (CookieState* state = FindState(notice.cookie)) {
      std::erase_if(state->callbacks, [&](const ComPtr<IIEInfoServerCallback>& callback) {
        return Contains(gone, callback);
      });
    }
  }
  return first_failure;
}

HRESULT IEInfoServer::get_CurrentEnginePair(LONG cookie, BSTR* pair) {
  if (!pair) return E_POINTER;
  *pair = nullptr;
  return GuardComCall({}, [&] {
    std::lock_guard lock(mu_);
    const CookieState& state = StateOf(cookie);
    return AnswerBstr(PairOf(state.source, state.target), pair);
  });
}

HRESULT IEInfoServer::put_CurrentEnginePair(LONG cookie, BSTR pair) {
  return GuardComCall({}, [&] {
    std::vector<Notice> notices;
    {
      std::lock_guard lock(mu_);
      notices = SetPair(cookie, pair);
    }
    return Notify(notices);
  });
}

HRESULT IEInfoServer::IsValidCurrentEnginePair(LONG cookie, LONG* ok) {
  if (!ok) return E_POINTER;
  *ok = 0;
  return GuardComCall({}, [&] {
    std::lock_guard lock(mu_);
    const CookieState& state = StateOf(cookie);
    const std::u16string pair = PairOf(state.source, state.target);
    FillLanguageLists();
    *ok = Contains(lists_.pairs, pair) ? 1 : 0;
    return S_OK;
  });
}

HRESULT IEInfoServer::get_CurrentViewType(LONG cookie, LONG* view_type) {
  if (!view_type) return E_POINTER;
  return GuardComCall({}, [&] {
    std::lock_guard lock(mu_);
    *view_type = StateOf(cookie).view_type;
    return S_OK;
  });
}

HRESULT IEInfoServer::put_CurrentViewType(LONG cookie, LONG view_type) {
  return GuardComCall({}, [&] {
    std::lock_guard lock(mu_);
    shared_.view_type = view_type;
    StateOf(cookie).view_type = view_type;
    return S_OK;
  });
}

HRESULT IEInfoServer::IsCrossEnginePair(LONG cookie, LONG* cross) {
  if (!cross) return E_POINTER;
  *cross = 0;
  return GuardComCall({}, [&] {
    std::lock_guard lock(mu_);
    const CookieState& state = StateOf(cookie);
    const std::u16string pair = PairOf(state.source, state.target);
    try {
      // Asked afresh each time: the direct pairs, without the composite ones.
      const std::vector<std::u16string> direct = services_.language_pairs
                                                     ? services_.language_pairs(false)
                                                     : throw HresultException(E_NOTIMPL);
      *cross = !direct.empty() && !Contains(direct, pair) ? 1 : 0;
    } catch (...) {
      *cross = 0;
    }
    return S_OK;
  });
}

HRESULT IEInfoServer::get_PropertyString(LONG cookie, BSTR name, BSTR* value) {
  if (!value) return E_POINTER;
  *value = nullptr;
  return GuardComCall({}, [&] {
    std::lock_guard lock(mu_);
    const CookieState& state = StateOf(cookie);
    const auto found = state.properties.find(std::u16string(BstrView(name)));
    return AnswerBstr(found == state.properties.end() ? std::u16string_view() : found->second,
                      value);
  });
}

HRESULT IEInfoServer::put_PropertyString(LONG cookie, BSTR name, BSTR value) {
  return GuardComCall({}, [&] {
    std::lock_guard lock(mu_);
    const std::u16string key(BstrView(name));
    StateOf(cookie).properties[key] = std::u16string(BstrView(value));
    // Cookie 0 keeps its properties to itself.
    if (cookie != 0) shared_.properties[key] = std::u16string(BstrView(value));
    return S_OK;
  });
}

HRESULT IEInfoServer::get_CurrentStyleName(LONG cookie, BSTR pair, BSTR* style) {
  if (!style) return E_POINTER;
  *style = nullptr;
  return GuardComCall({}, [&] {
    std::lock_guard lock(mu_);
    const CookieState& state = StateOf(cookie);
    const std::u16string key(BstrView(pair));
    const auto found = key.empty() ? state.styles.end() : state.styles.find(key);
    return AnswerBstr(found == state.styles.end() ? std::u16string_view() : found->second, style);
  });
}

HRESULT IEInfoServer::put_CurrentStyleName(LONG cookie, BSTR pair, BSTR style) {
  return GuardComCall({}, [&] {
    std::vector<Notice> notices;
    {
      std::lock_guard lock(mu_);
      const std::u16string key(BstrView(pair));
      if (key.empty()) {
        // Re-announces the cookie's pair and style; stores nothing.
        const CookieState& state = StateOf(cookie);
        const std::u16string current = PairOf(state.source, state.target);
        const auto found = state.styles.find(current);
        notices.push_back({cookie, state.callbacks, current,
                           found == state.styles.end() ? std::u16string() : found->second, true});
      } else {
        notices = SetPair(cookie, pair);
        const std::u16string name(BstrView(style));
        shared_.styles[key] = name;
        CookieState& state = StateOf(cookie);
        auto [entry, inserted] = state.styles.try_emplace(key, name);
        if (inserted || entry->second != name) {
          entry->second = name;
          notices.push_back({cookie, state.callbacks, key, name, true});
        }
      }
    }
    return Notify(notices);
  });
}

HRESULT IEInfoServer::RegisterCallback(LONG cookie, IDispatch* callback) {
  return GuardComCall({}, [&] {
    ComPtr<IIEInfoServerCallback> face = CallbackFace(callback);
    if (!face) return S_OK;
    std::lock_guard lock(mu_);
    Callbacks& callbacks = StateOf(cookie).callbacks;
    if (!Contains(callbacks, face)) callbacks.push_back(std::move(face));
    return S_OK;
  });
}

HRESULT IEInfoServer::RevokeCallback(LONG cookie, IDispatch* callback) {
  return GuardComCall({}, [&] {
    ComPtr<IIEInfoServerCallback> face = CallbackFace(callback);
    if (!face) return S_OK;
    ComPtr<IIEInfoServerCallback> removed;  // released after the lock
    std::lock_guard lock(mu_);
    Callbacks& callbacks = StateOf(cookie).callbacks;
    if (auto found = std::find(callbacks.begin(), callbacks.end(), face);
        found != callbacks.end()) {
      removed = std::move(*found);
      callbacks.erase(found);
    }
    return S_OK;
  });
}

HRESULT IEInfoServer::ReleaseAll(LONG cookie) {
  return GuardComCall({}, [&] {
    Callbacks released;  // released after the lock
    std::lock_guard lock(mu_);
    if (auto found = std::find_if(states_.begin(), states_.end(),
                                  [&](const CookieState& state) { return state.cookie == cookie; });
        found != states_.end()) {
      released = std::move(found->callbacks);
      states_.erase(found);
    }
    return S_OK;
  });
}

bool IEInfoServer::FillLanguageLists() {
  if (!lists_.pairs.empty()) return true;
  try {
    if (!services_.language_pairs) throw HresultException(E_NOTIMPL);
    lists_.pairs = services_.language_pairs(true);
    lists_.pairs_direct = services_.language_pairs(false);
    lists_.sources = LanguagesOf(lists_.pairs, true);
    lists_.sources_direct = LanguagesOf(lists_.pairs_direct, true);
    lists_.targets = LanguagesOf(lists_.pairs, false);
    lists_.targets_direct = LanguagesOf(lists_.pairs_direct, false);
  } catch (...) {
    // The lists read so far stay; the next need asks again while the first
    // is empty.
  }
  return !lists_.pairs.empty();
}

HRESULT IEInfoServer::AnswerList(LONG wild_card, List with, List without, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  return GuardComCall({}, [&] {
    std::lock_guard lock(mu_);
    FillLanguageLists();
    // Only VARIANT_TRUE asks for the composite pairs.
    WStringVectorToVariantArray(lists_.*(wild_card == VARIANT_TRUE ? with : without), out);
    return S_OK;
  });
}

HRESULT IEInfoServer::GetAllLanguagePairs(LONG wild_card, VARIANT* pairs) {
  return AnswerList(wild_card, &LanguageLists::pairs, &LanguageLists::pairs_direct, pairs);
}

HRESULT IEInfoServer::GetAllSourceLanguages(LONG wild_card, VARIANT* languages) {
  return AnswerList(wild_card, &LanguageLists::sources, &LanguageLists::sources_direct, languages);
}

HRESULT IEInfoServer::GetAllTargetLanguages(LONG wild_card, VARIANT* languages) {
  return AnswerList(wild_card, &LanguageLists::targets, &LanguageLists::targets_direct, languages);
}

HRESULT IEInfoServer::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_IEInfoServer;
  return S_OK;
}

HRESULT IEInfoServer::Save(IStream* stream, BOOL) {
  if (!stream) return STG_E_INVALIDPOINTER;
  return GuardComCall({}, [&] {
    AddinInfo image;
    {
      std::lock_guard lock(mu_);
      image = shared_;
    }
    WriteAddinInfo(stream, image);
    return S_OK;
  });
}

HRESULT IEInfoServer::Load(IStream* stream) {
  if (!stream) return STG_E_INVALIDPOINTER;
  return GuardComCall({}, [&] {
    std::lock_guard lock(mu_);
    LoadLocked(stream);
    return S_OK;
  });
}

void IEInfoServer::LoadLocked(IStream* stream) {
  // Without the locator's lists nothing can be checked: what was saved is
  // kept rather than wiped by a locator that failed for a moment.
  const bool lists_known = FillLanguageLists();
  const auto offered = [&](const std::u16string& pair) {
    return !lists_known || Contains(lists_.pairs, pair);
  };
  const AddinInfoRead read = ReadAddinInfo(stream, shared_, offered);
  if (read == AddinInfoRead::kOtherVersion) {
    InitNew();
  } else if (read == AddinInfoRead::kWhole && !offered(PairOf(shared_.source, shared_.target))) {
    InitNew();
  }
}

HRESULT IEInfoServer::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return STG_E_INVALIDPOINTER;
  size->QuadPart = kSizeMax;
  return S_OK;
}

HRESULT IEInfoServer::InitNew() {
  std::lock_guard lock(mu_);
  SetDefaultPair();
  shared_.styles.clear();
  shared_.view_type = 1;
  return S_OK;
}

bool IEInfoServer::OpenGrammarDocument() {
  ComPtr<IEnglishGrammar> grammar;
  if (FAILED(CreateByProgId(kGrammar, CLSCTX_ALL, IID_IEnglishGrammar, &grammar))) return false;
  Bstr document;
  if (FAILED(grammar->GetDocument(0, document.Receive()))) return false;
  // Started once the component answered, whether or not it named a document.
  if (!document.view().empty() && services_.desktop.open_file) {
    (void)services_.desktop.open_file(ToUtf8(document.view()));
  }
  return true;
}

HRESULT IEInfoServer::KickAppletCommand(LONG window, BSTR progid, LONG command, BSTR text,
                                        BSTR pair, BSTR style) {
  std::lock_guard lock(mu_);
  // Gone when the command ends, whatever happened.
  std::shared_ptr<void> busy;
  try {
    if (services_.show_busy) busy = services_.show_busy(window);
  } catch (...) {
    // A window that cannot be shown does not keep the tool from starting.
  }
  bool started = false;
  try {
    const std::u16string_view name = BstrView(progid);
    if (command == 0 && name == kGrammar) {
      started = OpenGrammarDocument();
    } else {
      started = launcher_.Kick({std::u16string(name), command, std::u16string(BstrView(text)),
                                std::u16string(BstrView(pair)), std::u16string(BstrView(style))});
    }
  } catch (...) {
    started = false;  // any failure on the way: not started
  }
  return started ? S_OK : S_FALSE;
}

HRESULT IEInfoServer::KickHelpCommand(LONG, BSTR help_file) {
  std::lock_guard lock(mu_);
  try {
    const std::u16string_view name = BstrView(help_file);
    // Only a file of the help folder: a path could name any file.
    if (!IsBareFileName(name)) return S_OK;
    const std::string file = ToUtf8(name);
    std::optional<std::filesystem::path> help;
    if (const std::optional<RegKey> key = RegKey::Open(HKEY_LOCAL_MACHINE, kProductInfoKey)) {
      if (const std::optional<std::u16string> folder = key->ReadString(u"HelpFiles")) {
        help = ExistingFile(ToUtf8(*folder), file);
      }
    }
    if (!help) help = ExistingFile(services_.program_folder, file);
    if (help && services_.desktop.open_file) (void)services_.desktop.open_file(help->string());
  } catch (...) {
    // Help that cannot be shown shows nothing.
  }
  return S_OK;
}

HRESULT IEInfoServer::SyncTranslate(BSTR source, BSTR* translation) {
  if (!translation) return E_POINTER;
  *translation = nullptr;
  if (!helper_) return S_OK;
  return helper_->SyncTranslate(source, translation);
}

HRESULT IEInfoServer::SetEnginePairAndPrefs(BSTR pair, BSTR style) {
  if (!helper_) {
    try {
      if (!services_.make_helper) return S_OK;
      helper_ = services_.make_helper();
    } catch (...) {
      // A helper that cannot be made is no error: nothing is held.
      return S_OK;
    }
  }
  return helper_->SetEnginePairAndPrefs(pair, style);
}

HRESULT IEInfoServer::LookupWords(BSTR text, LONG start, LONG flags, LONG max_entries,
                                  VARIANT* headwords, VARIANT* translations,
                                  VARIANT* parts_of_speech, LONG* length) {
  if (!helper_) return S_OK;
  return helper_->LookupWords(text, start, flags, max_entries, headwords, translations,
                              parts_of_speech, length);
}

HRESULT IEInfoServer::GetPrefsNames(BSTR pair, VARIANT* ids) {
  if (!ids) return E_POINTER;
  VariantInit(ids);
  return GuardComCall({}, [&] {
    const std::string direction = ToUtf8(BstrView(pair));
    std::vector<std::u16string> list{u""};
    bool enabled = true;
    if (direction == "English to Japanese" || direction == "Japanese to English") {
      try {
        if (services_.make_filter) enabled = services_.make_filter().StylesEnabled();
      } catch (...) {
        enabled = true;  // a filter that cannot tell does not hide the styles
      }
    }
    if (enabled) {
      const framework::StyleNameConverter names;
      std::string shown;
      for (int i = 1; i <= kMaxStyleIds; ++i) {
        const std::string id = StyleId(i);
        if (!names.ReadStyleName(direction, id, shown)) break;
        list.push_back(ToUtf16(id));
      }
    }
    WStringVectorToVariantArray(list, ids);
    return S_OK;
  });
}

HRESULT IEInfoServer::GetUIPrefsNames2(BSTR pair, VARIANT ids, VARIANT* names) {
  if (!names) return E_POINTER;
  VariantInit(names);
  return GuardComCall({}, [&] {
    std::vector<std::u16string> list;
    try {
      list = VariantToWStringVector(ids);
    } catch (const HresultException&) {
      return S_FALSE;  // not a list of texts
    }
    const std::string direction = ToUtf8(BstrView(pair));
    const framework::StyleNameConverter converter;
    for (std::u16string& id : list) id = ToUtf16(converter.GetStyleName(direction, ToUtf8(id)));
    WStringVectorToVariantArray(list, names);
    return S_OK;
  });
}

}  // namespace pellam::tools::browser
