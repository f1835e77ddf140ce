/*
 * Looks up an SGML source's public document type once, under the mutex, and answers later calls
 * from the stored string or the stored failure.
 */
#include "engine/server/markup/halvorn_sgml_document.h"

#include "engine/chain/markup/sgml_doc_type_consumer.h"
#include "engine/chain/source/producer_from_translation_source.h"
#include "platform/com/bstr.h"
#include "platform/com/com_guard.h"

namespace pellam::engine {
HalvornSGMLDocument::HalvornSGMLDocument(IDispatch* source) : source_(source) {}

ComPtr<IDispatch> HalvornSGMLDocument::Create(IDispatch* source) {
  auto document = MakeComObject<HalvornSGMLDocument>(source);
  return ComPtr<IDispatch>(static_cast<IHalvornSGMLDocument*>(document.Get()));
}

HRESULT HalvornSGMLDocument::GetDocType(BSTR* public_doc_type_id) {
  // Once this check passes the answer is set to null first, so a call that fails later leaves the
  // client no stale pointer.
  if (!public_doc_type_id) return E_POINTER;
  *public_doc_type_id = nullptr;
  std::lock_guard lock(mu_);
  if (!computed_) {
    // The source is read once: a read that failed part-way cannot be repeated.
    computed_ = true;
    failure_ = GuardComCall(E_FAIL, [&] {
      chain::ProducerFromITranslationSource producer(source_.Get(), &allocator_, false);
      doc_type_ = chain::ReadSGMLPublicDocType(producer, allocator_);
      return S_OK;
    });
  }
  // A kept failure is answered before doc_type_ is looked at, which a failed read leaves without
  // an answer.
  if (FAILED(failure_)) return failure_;
  return AnswerBstr(doc_type_, public_doc_type_id);
}

}  // namespace pellam::engine
