/*
 * Runs one numbered entry of a registry table, dispatching on its type to an applet started
 * through COM or a program handled through the desktop callbacks. Run and NamesApplet both go
 * through ReadToolCommand, which reads the registry afresh on each call; nothing is cached, so an
 * edited entry takes effect on the next call. An entry is accepted whole or not at all, so the Run
 * helpers need no checks of their own on its values.
 */
#include "tools/browser/tool_command_table.h"

#include <cstdio>

#include "common/prefs/product_key.h"
#include "interfaces/applet.h"
#include "platform/com/bstr.h"
#include "platform/registry/reg_key.h"
#include "platform/text/utf.h"
#include "tools/browser/progid_object.h"

namespace pellam::tools::browser {
namespace {

// PELLAM_PRODUCT_PATH must expand to a string literal, since it is joined to its neighbours at
// compile time. The trailing backslash lets ToolCommandKey append the entry name directly.
constexpr std::u16string_view kTableKey = u"SOFTWARE\\" PELLAM_PRODUCT_PATH "\\HNToolsCall\\";
// Each value is read into a 260-byte field; a longer one is not read.
constexpr std::size_t kValueBytes = 260;
// A failed look is followed by a pause, the last one too, so a full search takes about 10 x 300 ms
// = 3 seconds.
constexpr int kLooks = 10;
constexpr std::chrono::milliseconds kLookInterval{300};
// In-process, local and remote servers.
constexpr DWORD kAppletContext = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// The companion tool's window titles: its current edition's last.
constexpr const char* kCompanionTitles[] = {"Pellam 2018 Translation Assistant",
                                            "Pellam 2019 Translation Assistant",
                                            "Pellam 2020 Translation Assistant"};

// The limit counts UTF-8 bytes after conversion, not characters: 259 bytes pass and 260 do not, so
// 130 two-byte letters are already too long.
std::optional<std::string> ReadText(const RegKey& key, std::u16string_view name) {
  const std::optional<std::u16string> value = key.ReadString(name);
  if (!value) return std::nullopt;
  std::string text = ToUtf8(*value);
  if (text.size() >= kValueBytes) return std::nullopt;
  return text;
}

}  // namespace

// Pads to at least two digits: 7 gives "Command_07", 11 gives "Command_11".
std::u16string ToolCommandKey(LONG number) {
  char name[16];
  std::snprintf(name, sizeof name, "Command_%02d", static_cast<int>(number));
  return std::u16string(kTableKey) + ToUtf16(name);
}

// `entries` is an exclusive bound: with 12, numbers 0 to 11 are read.
std::optional<ToolCommand> ReadToolCommand(LONG number, LONG entries) {
  if (number < 0 || number >= entries) return std::nullopt;
  const std::optional<RegKey> key = RegKey::Open(HKEY_LOCAL_MACHINE, ToolCommandKey(number));
  if (!key) return std::nullopt;
  ToolCommand entry;
  std::optional<std::string> file = ReadText(*key, u"FileInfo");
  if (!file) return std::nullopt;
  std::optional<std::string> app = ReadText(*key, u"AppInfo");
  if (!app) return std::nullopt;
  const std::optional<DWORD> type = key->ReadDword(u"AppType");
  // The DWORD is unsigned, so an upper bound is enough to keep the cast within the enum. A type
  // added after kProgramByTitle needs this bound moved, and a case in Run.
  if (!type || *type > static_cast<DWORD>(ToolAppType::kProgramByTitle)) return std::nullopt;
  entry.file_info = std::move(*file);
  entry.app_info = std::move(*app);
  entry.app_type = static_cast<ToolAppType>(*type);
  return entry;
}

ToolCommandTable::ToolCommandTable(ToolDesktop desktop, Options options)
    : desktop_(std::move(desktop)), options_(options) {}

std::vector<std::string> ToolCommandTable::TitlesFor(const std::string& title) {
  // Only the last title in the array expands to the whole list; "Pellam 2019 Translation
  // Assistant" yields just itself. Appending an edition therefore changes which table entry
  // matches the others.
  if (title != kCompanionTitles[std::size(kCompanionTitles) - 1]) return {title};
  return {std::begin(kCompanionTitles), std::end(kCompanionTitles)};
}

bool ToolCommandTable::NamesApplet(std::u16string_view progid) const {
  const std::string wanted = ToUtf8(progid);
  for (LONG number = 0; number < options_.entries; ++number) {
    const std::optional<ToolCommand> entry = ReadToolCommand(number, options_.entries);
    // An unreadable entry is skipped rather than ending the scan, so gaps in the numbering are
    // allowed. The comparison is exact, including case.
    if (entry && entry->app_type == ToolAppType::kApplet && entry->file_info == wanted) return true;
  }
  return false;
}

// `text` and `pair` reach applet entries only.
void ToolCommandTable::Run(LONG number, std::u16string_view text, std::u16string_view pair) const {
  const std::optional<ToolCommand> entry = ReadToolCommand(number, options_.entries);
  if (!entry) return;
  switch (entry->app_type) {
    case ToolAppType::kApplet:
      RunApplet(*entry, text, pair);
      break;
    case ToolAppType::kNothing:
      break;
    case ToolAppType::kProgramByName:
      RunProgramByName(*entry);
      break;
    case ToolAppType::kProgramByTitle:
      RunProgramByTitle(*entry);
      break;
  }
}

void ToolCommandTable::RunApplet(const ToolCommand& entry, std::u16string_view text,
                                 std::u16string_view pair) const {
  ComPtr<IPellamAppletInterface> applet;
  if (FAILED(CreateByProgId(ToUtf16(entry.file_info), kAppletContext, IID_IPellamAppletInterface,
                            &applet))) {
    return;
  }
  // Named locals keep both strings alive until Command returns.
  const Bstr command(text);
  const Bstr language_pair(pair);
  if (FAILED(applet->Command(0, command.Get(), language_pair.Get()))) return;
  LONG window = 0;
  // A window of 0 counts as none, even when GetHwnd succeeds.
  if (SUCCEEDED(applet->GetHwnd(&window)) && window != 0 && desktop_.bring_forward) {
    desktop_.bring_forward(static_cast<std::uint32_t>(window));
  }
}

void ToolCommandTable::RunProgramByName(const ToolCommand& entry) const {
  if (!desktop_.program_running || !desktop_.start_program) return;
  // A program of the skeleton comes forward when started again: its second
  // start hands the command line to the running instance and ends.
  const bool running = desktop_.program_running(entry.app_info);
  if (!desktop_.start_program(entry.file_info, {})) return;
  // `running` was sampled before the start, so it tells an earlier instance from the new one; with
  // an earlier one there is nothing to wait for.
  if (running || !options_.look_for_started) return;
  for (int look = 0; look < kLooks; ++look) {
    if (desktop_.program_running(entry.app_info)) return;
    if (desktop_.pause) desktop_.pause(kLookInterval);
  }
}

void ToolCommandTable::RunProgramByTitle(const ToolCommand& entry) const {
  if (!desktop_.window_by_title || !desktop_.start_program) return;
  std::uint32_t window = 0;
  // The first title with a window wins, and then no program is started.
  for (const std::string& title : TitlesFor(entry.app_info)) {
    window = desktop_.window_by_title(title);
    if (window != 0) break;
  }
  if (window == 0) {
    if (!desktop_.start_program(entry.file_info, {}) || !options_.look_for_started) return;
    for (int look = 0; look < kLooks && window == 0; ++look) {
      // After a start, only the entry's own title is sought, not the older editions'.
      window = desktop_.window_by_title(entry.app_info);
      if (window == 0 && desktop_.pause) desktop_.pause(kLookInterval);
    }
  }
  if (window != 0 && desktop_.bring_forward) desktop_.bring_forward(window);
}

}  // namespace pellam::tools::browser
