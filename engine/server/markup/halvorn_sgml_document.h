// HalvornSGMLDocument: the document object the file analyzer hands out for an
// SGML file, which reports the public identifier of the file's document type
// so that a client can choose the style's "SGMLPublicDocTypeID". The client's
// source is looked at on the first GetDocType only and read up to the
// declaration; the answer (or the failure of that read, also that there is
// no source) is kept for every later call.
//
// Any thread: calls are serialised, so a second first call waits for the
// first one's answer. A source that calls back into its own document while
// being read would wait for itself. Holds one server lock.
#pragma once

#include <mutex>
#include <string>

#include "common/server/server_lock.h"
#include "engine/chain/token_allocator.h"
#include "interfaces/translation_engine.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch_impl.h"

namespace pellam::engine {

class HalvornSGMLDocument final
    : public ComObject<HalvornSGMLDocument, DispatchImpl<IHalvornSGMLDocument>> {
 public:
  // A document over a client's source, which may be null or no source at
  // all: GetDocType then fails.
  explicit HalvornSGMLDocument(IDispatch* source);
  // The same, as the IDispatch the file analyzer hands out.
  static ComPtr<IDispatch> Create(IDispatch* source);

  // The public identifier, or empty when the file declares none. A failing
  // read of the source gives its HRESULT, now and on every later call:
  // E_INVALIDARG without a source, E_NOINTERFACE for an object that is none.
  HRESULT GetDocType(BSTR* public_doc_type_id) override;

 private:
  ServerLock server_lock_;
  std::mutex mu_;
  ComPtr<IDispatch> source_;
  chain::TokenAllocator allocator_;
  std::u16string doc_type_;
  bool computed_ = false;
  HRESULT failure_ = S_OK;
};

}  // namespace pellam::engine
