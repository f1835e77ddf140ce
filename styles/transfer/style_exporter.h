// StyleExporter: one Export command. It asks the owner for a file name (the
// default extension from the style's direction, the style's name offered)
// and writes the style export file: the style's name, record and summary
// information, every file of the reference walk that exists here (technical
// dictionaries left out) and the manifest of the file streams. The file
// appears whole on success; on failure nothing is left and the owner shows
// alert 304.
//
// Threading: the user-interface thread, which calls the engine and
// preferences objects. The exporter serves one command.
#pragma once

#include <filesystem>
#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "styles/transfer/style_transfer_owner.h"

namespace pellam::styles {

class StyleExporter {
 public:
  // `prefs`: a copy of the style's preferences; `style_name`: its id ("" for
  // the default style).
  StyleExporter(IDispatch* engine, std::string direction, std::string style_name, IDispatch* prefs,
                StyleTransferOwner& owner);
  StyleExporter(const StyleExporter&) = delete;
  StyleExporter& operator=(const StyleExporter&) = delete;

  // False when cancelled or failed (the alert shown).
  bool Export();
  // Writes the file at `path`; raises HresultException, leaving no file.
  void WriteStyleFile(const std::filesystem::path& path);

 private:
  std::string direction_;
  std::string style_name_;
  ComPtr<IDispatch> engine_;
  ComPtr<IDispatch> prefs_;
  StyleTransferOwner& owner_;
};

}  // namespace pellam::styles
