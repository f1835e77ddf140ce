/*
 * Talks to a COM search server about one file of example sentences. Open settles the path, creates
 * the server object and opens the file on it; the searches and Close then ask the kept object for
 * the interface they need. SearchMany tries the batch interface first and falls back to one Search
 * per sentence.
 */
#include "engine/server/binding/user_tma.h"

#include <filesystem>
#include <fstream>
#include <span>

#include "common/languages/code_page_conversion.h"
#include "common/paths/file_url.h"
#include "common/paths/user_data_paths.h"
#include "platform/base/hresult_exception.h"
#include "platform/com/co_runtime.h"
#include "platform/com/safearray.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/variant_to_wstring_vector.h"
#include "platform/fs/file_paths.h"

namespace pellam::engine {
namespace {

constexpr std::string_view kFilePrefix = "file:///";

// The HRESULT of As is dropped; callers test the returned pointer, which stays null when the
// server lacks the interface.
ComPtr<IExampleSentenceSearch> SearchInterface(const ComPtr<IUnknown>& server) {
  ComPtr<IExampleSentenceSearch> search;
  server.As(&search);
  return search;
}

}  // namespace

bool UserTMA::Open(std::string_view language_pair, std::string_view reference) {
  if (folder_.empty()) return false;
  std::string name(reference);
  if (IsFileURL(name.c_str())) name.erase(0, kFilePrefix.size());
  // The file may be on disk under another mix of case (start-up copies the
  // shipped file under the name it ships with).
  const std::string path =
      ResolvePathIgnoringCase(std::filesystem::path(GetUserDataFolder(folder_)) / name).string();
  // Checks that the file can be read before any server is created; the temporary stream is closed
  // again before the server opens the file.
  if (!std::ifstream(path, std::ios::binary).is_open()) return false;
  language_pair_ = language_pair;
  path_ = path;
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(u"P21MultiTMASearch.Application", &clsid))) return false;
  ComPtr<IUnknown> server;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown,
                              reinterpret_cast<void**>(server.GetAddressOf()))) ||
      !server) {
    return false;
  }
  server_ = std::move(server);
  ComPtr<IExampleSentenceSearch> search = SearchInterface(server_);
  if (!search) return false;
  const Bstr file(AnsiToWide(path_, 0));
  LONG result = -1;
  // Needs both a successful HRESULT and the server's own answer of 1; a result left at -1 counts
  // as failure.
  return SUCCEEDED(search->Open(file.Get(), &result)) && result == 1;
}

long UserTMA::Search(std::string_view language_pair, std::u16string_view sentence,
                     std::u16string_view further_text, std::u16string& translation) const {
  ComPtr<IExampleSentenceSearch> search = SearchInterface(server_);
  if (!search) return -1;
  const Bstr pair(AnsiToWide(language_pair, 0));
  const Bstr source = Bstr(sentence);
  const Bstr further = Bstr(further_text);
  Bstr found(translation);
  LONG score = -1;
  // The string goes in and out: Detach gives up ownership because the server may free and replace
  // it, and Adopt takes back whichever pointer is left.
  BSTR found_raw = found.Detach();
  const HRESULT hr = search->Search(pair.Get(), source.Get(), further.Get(), &found_raw, &score);
  found = Bstr::Adopt(found_raw);
  // Returns before the assignment, so a failed call leaves the caller's translation as it was.
  if (FAILED(hr)) return -1;
  translation = found.str();
  return translation.empty() ? -1 : score;
}

std::vector<UserTMA::Found> UserTMA::SearchMany(
    std::string_view language_pair, const std::vector<std::u16string>& sentences) const {
  std::vector<Found> found(sentences.size());
  ComPtr<IExampleSentenceSearch2> many;
  if (server_ && SUCCEEDED(server_.As(&many)) && many) {
    try {
      const Bstr pair(AnsiToWide(language_pair, 0));
      Variant asked;
      Variant translations;
      Variant scores;
      WStringVectorToBstrArray(sentences, asked.get());
      ThrowIfFailed(many->SearchMany(pair.Get(), *asked, translations.Receive(), scores.Receive()));
      const std::vector<std::u16string> texts = VariantToWStringVector(*translations);
      if (scores.vt() != (VT_ARRAY | VT_I4) || scores->parray == nullptr)
        throw HresultException(RPC_E_INVALID_DATA);
      SafeArrayDataLock data(scores->parray);
      ThrowIfFailed(data.hr());
      const std::span<const LONG> values = data.Elements<LONG>();
      // Index i pairs question, text and score, so the counts must agree: three sentences answered
      // by two scores go to the fallback.
      if (texts.size() != sentences.size() || values.size() != sentences.size())
        throw HresultException(RPC_E_INVALID_DATA);
      for (std::size_t i = 0; i < sentences.size(); ++i) {
        if (!texts[i].empty()) found[i] = {values[i], texts[i]};
      }
      return found;
    } catch (const std::exception&) {
      // Searched again below, sentence by sentence.
    }
  }
  // A server without the batch search, or one whose batch failed: sentence
  // by sentence, each failure no match for its own sentence only.
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    found[i].score = Search(language_pair, sentences[i], {}, found[i].translation);
    // A found text can come with a negative score; clearing it keeps negative scores paired with
    // an empty translation.
    if (found[i].score < 0) found[i].translation.clear();
  }
  return found;
}

void UserTMA::Close() {
  if (ComPtr<IExampleSentenceSearch> search = SearchInterface(server_)) search->Close();
}

}  // namespace pellam::engine
