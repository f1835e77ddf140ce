// RunOutput: where the engine run puts each finished request. A text output
// gets the engine's text; a workspace output collects the engine's
// sentences into numbered parts; a TMX output gets its header before the
// first request, the units of each request and its closing lines at the
// end (also when a kept partial output is closed). Workspace and TMX write
// the job's own languages, pair, engine and style, taken when the output is
// made, not whatever engine is current later.
//
// The run's thread. Failures throw what the documents and writers throw.
// Not guaranteed: anything of a TMX output whose process is killed between
// Begin and Close but its empty reserved file (the text is in a hidden file
// beside it, which only Close renames over it).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/documents/app_doc.h"
#include "batch/documents/engine_callbacks.h"
#include "batch/documents/engine_choice.h"
#include "batch/documents/tmx_writer.h"
#include "platform/com/com_ptr.h"

namespace pellam::batch {

class TextDoc;

class RunOutput {
 public:
  // `output` and `part_paths` outlive the object; `engine` and
  // `preferences` are the job's.
  RunOutput(AppDoc& output, std::vector<std::filesystem::path>& part_paths,
            const EngineChoice& engine, ComPtr<IDispatch> preferences);
  RunOutput(const RunOutput&) = delete;
  RunOutput& operator=(const RunOutput&) = delete;

  // Workspace and TMX outputs take sentences, not text.
  static bool CollectsSentences(DocumentKind kind) {
    return kind == DocumentKind::kPeldocWorkspace || kind == DocumentKind::kTmx;
  }

  // Before the first request.
  void Begin();
  // The sink of a request over `request`.
  ComPtr<IDispatch> NewSink(std::u16string_view request);
  // The last sink's results, once its request is done.
  void TakeResults();
  // Whether a request's translation may come back as text, without a sink
  // (the output collects no sentences).
  bool TakesText() const { return sentence_output_ == nullptr; }
  // A request's translation as text (TakesText only).
  void TakeText(std::u16string_view text);
  // After the last request of a run that was not stopped: the closing lines,
  // the parts still collected.
  void End();
  // The closing lines of a TMX output not closed yet (a kept partial output).
  void CloseTmx();

 private:
  AppDoc& output_;
  TextDoc* sentence_output_ = nullptr;  // workspace and TMX outputs
  std::vector<std::filesystem::path>& part_paths_;
  std::optional<TmxWriter> tmx_;
  bool tmx_open_ = false;
  ComPtr<RunTextSink> text_sink_;
  ComPtr<RunSentenceSink> sentence_sink_;
};

}  // namespace pellam::batch
