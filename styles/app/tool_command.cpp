/*
 * Looks a command up in the registry and launches its program. The lookup returns either a
 * complete entry or the default one with type -1, so a caller has one value to test. Launching
 * repeats that lookup on each call and keeps the started processes in a list that outlives the
 * call.
 */
#include "styles/app/tool_command.h"

#include <sys/wait.h>

#include <system_error>
#include <vector>

#include "common/prefs/product_key.h"
#include "platform/registry/reg_key.h"
#include "platform/sys/process.h"
#include "platform/text/utf.h"

namespace pellam::styles {
namespace {

constexpr std::size_t kMaxTextBytes = 260;  // with the terminating zero

std::optional<std::string> ReadText(const RegKey& key, std::u16string_view name) {
  const std::optional<std::u16string> text = key.ReadString(name);
  if (!text) return std::nullopt;
  std::string narrow = ToUtf8(*text);
  // The terminating zero counts, so 259 bytes of UTF-8 pass and 260 do not; the length is taken
  // after conversion.
  if (narrow.size() + 1 > kMaxTextBytes) return std::nullopt;
  return narrow;
}

}  // namespace

ToolCommand ReadToolCommand(std::u16string_view command) {
  ToolCommand entry;
  const std::u16string path =
      u"SOFTWARE\\" PELLAM_PRODUCT_PATH u"\\HNToolsCall\\" + std::u16string(command);
  std::optional<RegKey> key = RegKey::Open(HKEY_LOCAL_MACHINE, path, KEY_READ);
  if (!key) return entry;
  std::optional<std::string> program = ReadText(*key, u"FileInfo");
  std::optional<std::string> window = ReadText(*key, u"AppInfo");
  const std::optional<DWORD> type = key->ReadDword(u"AppType");
  if (!program || !window || !type) return entry;
  entry.type = static_cast<int>(*type);
  entry.program = std::move(*program);
  entry.window = std::move(*window);
  return entry;
}

bool RunToolCommand(std::u16string_view command, const std::string& argument) {
  const ToolCommand entry = ReadToolCommand(command);
  // A missing command arrives here as -1 and is refused together with the types other than 2 and
  // 3.
  if (entry.type != 2 && entry.type != 3) return false;
  // Tools started earlier are reaped once they have ended; running ones
  // are left alone.
  static std::vector<Process> started;
  std::erase_if(started, [](Process& tool) { return tool.Wait(0).has_value(); });
  try {
    started.push_back(Process::Start(entry.program, {argument}));
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

}  // namespace pellam::styles
