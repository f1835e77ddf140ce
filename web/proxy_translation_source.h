// ProxyTranslationSource: the page the engine server translates, read from
// the fetched response through its decoder, one piece per ReadCharacters
// (first the text read ahead, if any); an empty piece ends it. A failure to
// read the page reaches the engine as the failure's HRESULT, or
// STG_E_READFAULT for one that carries none, after the text read before it.
//
// Threading: the engine's calls arrive on threads of the call pool, one at
// a time (a lock orders them); the decoder is not used elsewhere meanwhile.
// Detach, from the owner of the decoder, waits for a read in progress and
// lets later reads fail, so that the decoder may go while an engine server
// that left still holds the source. For an interlinear page the source also
// keeps what the engine read, for the connection thread to read the page a
// second time (TakeRead, then ReadRest once the engine is done). Not
// guaranteed: anything after a failed read.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/dispatch_impl.h"
#include "platform/sys/event.h"

namespace pellam::web {

class PageDecoder;

class ProxyTranslationSource final
    : public ComObject<ProxyTranslationSource, DispatchImpl<ITranslationSource>> {
 public:
  // `decoder` must outlive every call.
  explicit ProxyTranslationSource(PageDecoder& decoder) : decoder_(&decoder) {}
  HRESULT ReadCharacters(BSTR* data) override;
  // Reads the page ahead until it ends or `units` UTF-16 units came, before
  // the source is handed to the engine; true when the page ended there
  // (and read well). A failure stops it and reaches the engine's read after
  // the text read ahead.
  bool ReadAhead(std::size_t units);
  // The text read ahead (until the engine reads it).
  const std::u16string& ahead() const { return ahead_; }
  // Reads from now on fail with E_ABORT.
  void Detach();

  // From now on the source keeps a copy of each piece the engine reads and
  // signals `notify` after it. Before the run starts.
  void KeepCopy(HANDLE notify);
  // Moves the copy kept so far to `text` (replacing it); true once the
  // engine has read the end of the page.
  bool TakeRead(std::u16string& text);
  // What the engine did not read (after the copy not yet taken, the text
  // read ahead included): for when it is done. Raises what reading the page
  // raises, and the read ahead's failure again.
  std::u16string ReadRest();

 private:
  std::mutex mutex_;
  PageDecoder* decoder_;  // guarded by mutex_; null once detached
  std::u16string ahead_;  // guarded by mutex_; given by the first read
  HRESULT failure_ = S_OK;  // of the read ahead; guarded by mutex_
  HANDLE notify_ = nullptr;
  std::u16string copy_;  // guarded by mutex_
  bool ended_ = false;   // guarded by mutex_: the end was read
};

}  // namespace pellam::web
