/*
 * Turns a job into its source and output documents, or leaves by exception when no translation is
 * to follow. CreateOutput first settles the kinds that need no reserved file, then builds the
 * name, makes the folder and reserves a file in it. The name changes in a fixed order: old
 * extension off, target tag in unless in folder mode, cut to the byte limit, new extension on. The
 * reserved stream then passes to the output document, except that reader-written kinds give it up
 * and a translation memory swaps it for a staging stream.
 */
#include "batch/documents/output_creation.h"

#include <cerrno>
#include <system_error>

#include "batch/documents/batch_texts.h"
#include "batch/documents/file_access.h"
#include "batch/documents/file_exceptions.h"
#include "batch/documents/file_job.h"
#include "batch/documents/memory_buffer_doc.h"
#include "batch/documents/memory_buffer_job.h"
#include "batch/documents/text_doc.h"
#include "platform/fs/atomic_file.h"
#include "platform/fs/file_paths.h"
#include "platform/text/utf.h"

namespace pellam::batch {
namespace {

std::string SourceNameText(const Job& job) {
  const std::optional<std::filesystem::path> source = job.GetSourceName();
  return source ? source->string() : std::string();
}

[[noreturn]] void ThrowIgnored(const Job& job) {
  IgnoreFileException ignored;
  if (auto source = job.GetSourceName()) ignored.source = *source;
  throw ignored;
}

void MakeFolders(const std::filesystem::path& folder) {
  if (!folder.empty()) CreateFolderChain(folder);
}

// Success leaves by exception too, because the run has nothing more to do. A failed copy is
// rethrown as a FileException that names the target, not the source.
[[noreturn]] void CopyOnly(const Job& job) {
  const OutputLocation location = job.GetOutputLocation();
  MakeFolders(location.folder);
  const std::optional<std::filesystem::path> source = job.GetSourceName();
  if (!source) throw FileException{};
  const std::filesystem::path target = JoinPath(location.folder, location.name);
  try {
    CopyFileAtomically(*source, target, CopyMode::kFailIfExists);
  } catch (const std::system_error& error) {
    throw FileException{FileErrorInfo(target.string(), error.code().value())};
  }
  IgnoreFileException copied;
  // A filled info tells a copied file from one that ThrowIgnored reports, where only the source is
  // set.
  copied.info = FileErrorInfo(source->string());
  copied.source = *source;
  throw copied;
}

// Where a file name's extension starts: its last dot, unless that dot leads
// the name (".bashrc" is a name, not an extension); npos when it has none.
std::size_t ExtensionStart(std::string_view name) {
  // Without a dot, rfind's npos passes through unchanged. "a.tar.gz" gives 5, so only ".gz" counts
  // as the extension.
  const std::size_t dot = name.rfind('.');
  return dot == 0 ? std::string_view::npos : dot;
}

// The extension of the file name in `path` from its last dot; none without.
std::string ExtensionOf(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const std::size_t dot = ExtensionStart(name);
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string OutputExtension(const Job& job, DocumentKind output_kind) {
  switch (output_kind) {
    case DocumentKind::kText:
      return ".txt";
    case DocumentKind::kPeldocWorkspace:
      return ".peldoc";
    case DocumentKind::kTmx:
      return ".tmx";
    case DocumentKind::kIchitaro:
      return ".jtd";
    case DocumentKind::kUnsupported:
      throw UnsupportedFileVersion{{FileErrorInfo(SourceNameText(job))}};
    default:
      break;
  }
  // The output kind does not fix an extension here, so a file keeps its own ("a.htm" gives
  // ".htm"), except that a PDF source gets ".txt".
  if (const auto* file_job = dynamic_cast<const FileJob*>(&job))
    return file_job->GetKind() == DocumentKind::kPdf ? ".txt" : ExtensionOf(file_job->source());
  if (const auto* memory_job = dynamic_cast<const MemoryBufferJob*>(&job))
    return memory_job->extension();
  return ".txt";
}

bool ReaderWritesOutput(DocumentKind kind) {
  // The range is tested on the enumerators' numeric values, so renumbering DocumentKind changes
  // which outputs lose their reserved file.
  const auto k = static_cast<std::int32_t>(kind);
  return (k >= 4 && k <= 9) || kind == DocumentKind::kIchitaro;
}

}  // namespace

RunDocuments CreateOutput(const Job& job, std::u16string_view target_tag,
                          std::vector<std::filesystem::path>& part_paths) {
  if (job.GetKind() == DocumentKind::kIgnore) ThrowIgnored(job);
  const DocumentKind output_kind = job.GetOutputKind();
  if (output_kind == DocumentKind::kIgnore) ThrowIgnored(job);
  if (output_kind == DocumentKind::kCopyOnly) CopyOnly(job);
  if (output_kind == DocumentKind::kMemoryText) {
    // The reference cast throws std::bad_cast if another job class reports this output kind.
    const auto& memory_job = dynamic_cast<const MemoryBufferJob&>(job);
    RunDocuments documents;
    documents.source = job.CreateSourceDocument();
    documents.source->set_open_after_translation(false);
    documents.output =
        std::make_unique<MemoryBufferDoc>(memory_job.output_buffer(), memory_job.extension());
    documents.output->set_kind(DocumentKind::kMemoryText);
    return documents;
  }

  const OutputLocation location = job.GetOutputLocation();
  // Called before any folder or file is made, so an unsupported kind throws without leaving
  // anything on disk.
  const std::string extension = OutputExtension(job, output_kind);
  // The name loses its extension before the pattern is filled, so that a
  // pattern ending in text of its own keeps it.
  std::string base = location.name;
  std::size_t extension_length = 0;
  if (const std::size_t dot = ExtensionStart(base); dot != std::string::npos) {
    extension_length = base.size() - dot;
    base.resize(dot);
  }
  const auto* file_job = dynamic_cast<const FileJob*>(&job);
  if (file_job != nullptr && !file_job->folder_mode())
    base = ToUtf8(TranslatedName(target_tag, ToUtf16(base)));
  // The old extension counts in the test but not in the cut. A 253-byte base that had ".htm" and
  // gets ".txt" gives 4 + 257 = 261, over 255, so the base is cut to 255 - 4 = 251 bytes. An
  // extension of 255 bytes or more leaves 0 for the base, where a plain unsigned difference could
  // wrap.
  const std::size_t uncut_length = base.size() + extension_length;
  if (extension.size() + uncut_length > kMaxOutputNameBytes)
    base = CutToBytes(
        base, kMaxOutputNameBytes > extension.size() ? kMaxOutputNameBytes - extension.size() : 0);
  MakeFolders(location.folder);
  ReservedFile reserved =
      CreateUniqueOutputFile(location.folder, base, extension, kMaxOutputNameBytes, "wb");
  part_paths.push_back(reserved.path);
  if (ReaderWritesOutput(output_kind)) {
    reserved.stream.reset();  // unchecked: the empty file goes at once
    RemoveFile(reserved.path);
    // The name lives on only in output_path, and the TextDoc below receives an empty stream.
    part_paths.clear();
  }
  // A translation memory is written to a hidden file beside its reserved
  // name, which it replaces when closed: a run killed midway leaves no
  // truncated document under the name.
  std::filesystem::path staging;
  if (output_kind == DocumentKind::kTmx) {
    // The empty file stays on disk to hold the name while the text goes elsewhere.
    CloseFileChecked(std::move(reserved.stream));
    try {
      ReservedFile hidden =
          CreateUniqueOutputFile(location.folder, "." + reserved.path.filename().string(), ".part",
                                 kMaxOutputNameBytes, "wb");
      staging = std::move(hidden.path);
      reserved.stream = std::move(hidden.stream);
    } catch (...) {
      // No document exists yet to take over the reserved file, so it is removed here before the
      // error goes on.
      RemoveFile(reserved.path);
      throw;
    }
  }
  RunDocuments documents;
  documents.source = job.CreateSourceDocument();
  documents.output_path = reserved.path;
  documents.output = std::make_unique<TextDoc>(reserved.path, std::move(reserved.stream), "");
  documents.output->set_kind(output_kind);
  if (!staging.empty()) documents.output->set_staging_path(std::move(staging));
  return documents;
}

}  // namespace pellam::batch
