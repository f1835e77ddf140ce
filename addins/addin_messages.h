// The add-in manager's messages to the user: the string table of its texts
// and the three forms every registration step uses (a plain message, an
// error with the system's text and status, and the restriction notice of a
// refused access check). Each message goes to a sink: the main window shows
// it; without one it is written to standard error.
//
// The show-messages flag silences the plain messages and the restriction
// notices while a removal of everything runs; errors are always passed on.
// One thread (the document's). Not guaranteed: that anyone reads a logged
// message.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"

namespace pellam::addins {

enum class MessageIcon { kError, kWarning, kQuestion, kInformation };

struct AddinMessage {
  int id = 0;  // the string-table id of its text (0 for a restriction notice)
  MessageIcon icon = MessageIcon::kWarning;
  std::string caption;
  std::string text;
};

// The text of a string-table id; empty for an unknown id.
std::string_view AddinText(int id);

// Ids of the texts the registration steps show.
inline constexpr int kCaptionAddinSettings = 57346;
inline constexpr int kCannotSearchWindows = 20001;
inline constexpr int kRegistrationFailed = 20008;
inline constexpr int kRegistrationFailedUpdate = 20009;
inline constexpr int kAcrobatPluginFolderRights = 20010;
inline constexpr int kReaderPluginFolderRights = 20011;
inline constexpr int kStandardUserRightsNeeded = 20036;

enum class RestrictionForm { kFolder = 0, kRegistry = 1 };

class AddinMessages {
 public:
  using Sink = std::function<void(const AddinMessage&)>;
  // An empty sink writes each message to standard error.
  explicit AddinMessages(Sink sink = nullptr);

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }

  // The text of `id` with the program's caption.
  void ShowMessage(int id, MessageIcon icon) const;
  // "<text of id>\n<system text>\nstatus = <error, eight hex digits>".
  void ShowErrorMessage(DWORD error, int id, MessageIcon icon) const;
  // The restriction notice: a heading (the given one or the severity's
  // default), then the folder (form kFolder; the install folder when no
  // detail is given) or the detail (form kRegistry) and the form's closing
  // text. Severity 0 is an error, 1 a warning.
  void ShowRestrictionMessage(RestrictionForm form, int severity,
                              std::optional<std::string> heading, std::optional<std::string> detail,
                              const std::string& install_folder) const;

 private:
  void Show(AddinMessage message) const;

  Sink sink_;
  bool enabled_ = true;
};

}  // namespace pellam::addins
