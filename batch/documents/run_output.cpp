/*
 * Passes each request's result to the output document by one of three routes fixed in the
 * constructor: plain text, translation units or collected sentences. Both sentence kinds set
 * sentence_output_ and only TMX sets tmx_, so the methods test tmx_ first. Begin comes first, then
 * NewSink before each TakeResults, or TakeText alone, and End last.
 */
#include "batch/documents/run_output.h"

#include <ctime>
#include <memory>

#include "batch/documents/text_doc.h"
#include "batch/documents/workspace_part_writer.h"

namespace pellam::batch {

RunOutput::RunOutput(AppDoc& output, std::vector<std::filesystem::path>& part_paths,
                     const EngineChoice& engine, ComPtr<IDispatch> preferences)
    : output_(output), part_paths_(part_paths) {
  if (!CollectsSentences(output.kind())) return;
  sentence_output_ = dynamic_cast<TextDoc*>(&output);
  // A sentence kind whose document is no TextDoc falls back to the plain text route.
  if (sentence_output_ == nullptr) return;
  if (output.kind() == DocumentKind::kTmx) {
    tmx_.emplace(engine.source_language, engine.target_language);
    return;
  }
  // Read at the first part, once for every part of the job.
  auto writer = std::make_shared<WorkspacePartWriter>(
      [pair = engine.language_pair, specification = engine.engine, preferences] {
        return WorkspacePartWriter::ReadEngineRecords(pair, specification, preferences.Get());
      });
  // The callback shares ownership of the writer, which therefore lives on after the constructor
  // and serves all parts.
  sentence_output_->set_workspace_writer(
      [writer](const std::vector<TranslatedSentence>& sentences,
               const std::filesystem::path& path) { writer->Write(sentences, path); });
}

void RunOutput::Begin() {
  if (!tmx_) return;
  output_.AppendTranslatedText(tmx_->Header(std::time(nullptr)), false);
  tmx_open_ = true;
}

ComPtr<IDispatch> RunOutput::NewSink(std::u16string_view request) {
  if (sentence_output_ != nullptr) {
    sentence_sink_ = MakeComObject<RunSentenceSink>(std::u16string(request));
    return sentence_sink_;
  }
  text_sink_ = MakeComObject<RunTextSink>();
  return text_sink_;
}

void RunOutput::TakeResults() {
  if (tmx_)
    output_.AppendTranslatedText(tmx_->Units(sentence_sink_->TakeSentences()), false);
  else if (sentence_output_ != nullptr)
    sentence_output_->CollectSentences(sentence_sink_->TakeSentences(), part_paths_);
  else
    TakeText(text_sink_->TakeText());
}

void RunOutput::TakeText(std::u16string_view text) {
  // Asks for a blank after the text, which the TMX calls decline with false.
  output_.AppendTranslatedText(text, true);
}

void RunOutput::End() {
  if (tmx_)
    CloseTmx();
  else if (sentence_output_ != nullptr)
    sentence_output_->FlushSentences(part_paths_);
}

void RunOutput::CloseTmx() {
  if (!tmx_open_) return;
  // Cleared before writing, so a later call adds no second closing even if this append throws.
  tmx_open_ = false;
  output_.AppendTranslatedText(TmxWriter::kClosing, false);
  output_.FlushText();
}

}  // namespace pellam::batch
