/*
 * Builds the texts shown to the user and hands each finished message to one outlet. The public
 * methods only differ in how they put the text together from table entries, system text or fixed
 * notices; all of them end in Show, which calls the sink or, without one, writes a line to
 * standard error.
 */
#include "addins/addin_messages.h"

#include <cstdio>
#include <system_error>

namespace pellam::addins {
namespace {

// The views point to string literals, so what AddinText returns stays valid for the whole run.
struct TextEntry {
  int id;
  std::string_view text;
};

constexpr std::string_view kOfficeRunning =
    "Microsoft Office アプリケーションをすべて終了してください。";

// The string table. Every running-host message of an Office version reads
// the same text.
constexpr TextEntry kTexts[] = {
    {57346, "アドイン設定"},
    {20001, "動作中のウィンドウを検索できません。"},
    {20002, "一太郎が見つかりません。"},
    {20003, "一太郎の起動に失敗しました。"},
    {20008, "アドインの登録に失敗しました。"},
    {20009,
     "アドインの登録に失敗しました。\nペラムアップデートで最新版のアップデートを実行するか、ペラム"
     "本体を"
     "再インストールしてください。"},
    {20010, "Adobe Acrobat の plug_ins フォルダへの書き込み権限が必要です。"},
    {20011, "Adobe Reader の plug_ins フォルダへの書き込み権限が必要です。"},
    {20012,
     "Adobe "
     "Readerの保護モードが有効です。アドインできません。\n\n保護モードを無効にするには、Adobe "
     "Readerの「編集」メニュー「環境設定」を選択して、分類「一般」の「起動時に保護モードを有効にす"
     "る」"
     "のチェックを外す必要があります。"},
    {20036, "標準ユーザまたは同等以上の権限が必要です。"},
    {20044, "一太郎が動作している場合は終了させてください。"},
    {20045, "Adobe Acrobatが動作している場合は終了させてください。"},
    {20046, "Adobe Readerが動作している場合は終了させてください。"},
    {20101, "Internet Explorerが動作している場合は終了させてください。"},
};

// Ids that share the one Office text. They are searched after the table, so an id entered in both
// places would read the table's text.
constexpr int kOfficeRunningIds[] = {20037, 20038, 20040, 20043, 20050, 20051, 20052, 20053,
                                     20060, 20061, 20062, 20063, 20070, 20071, 20072, 20073,
                                     20080, 20081, 20082, 20083, 20102, 20103, 20104, 20105};

constexpr std::string_view kRestrictionCaption = "ペラム2020";
constexpr std::string_view kErrorHeading = "この機能は実行できません。";
constexpr std::string_view kWarningHeading = "機能制限がされています。";
constexpr std::string_view kFolderClosing =
    "このフォルダ以下に書き込むためのアクセス権がありません。\r\n\r\nアクセス権の取得については、"
    "管理者に相談してください。";
constexpr std::string_view kRegistryClosing =
    "レジストリへの書き込みができません。\r\n\r\n管理者に相談してください。";

void LogMessage(const AddinMessage& message) {
  std::fprintf(stderr, "P21AddinManager: %s: %s\n", message.caption.c_str(), message.text.c_str());
}

}  // namespace

// Two linear searches: 20002 is found in the table, 20037 only in the Office list, and 1 in
// neither, which gives an empty view.
std::string_view AddinText(int id) {
  for (const TextEntry& entry : kTexts) {
    if (entry.id == id) return entry.text;
  }
  for (int office : kOfficeRunningIds) {
    if (office == id) return kOfficeRunning;
  }
  return {};
}

AddinMessages::AddinMessages(Sink sink) : sink_(std::move(sink)) {}

void AddinMessages::Show(AddinMessage message) const {
  if (sink_) {
    sink_(message);
  } else {
    LogMessage(message);
  }
}

void AddinMessages::ShowMessage(int id, MessageIcon icon) const {
  Show({id, icon, std::string(AddinText(kCaptionAddinSettings)), std::string(AddinText(id))});
}

// The number is read as an errno value for the text and printed in hex for the status. Error 13
// ends in "status = 0000000d"; error 0 leaves the middle line empty and ends in "status =
// 00000000".
void AddinMessages::ShowErrorMessage(DWORD error, int id, MessageIcon icon) const {
  // The system's text of an errno value; none for 0.
  const std::string system =
      error == 0 ? std::string() : std::generic_category().message(static_cast<int>(error));
  // The prefix takes 9 characters, a 32-bit value at most 8 digits, and the terminator one more:
  // 18 of the 32 bytes.
  char status[32];
  std::snprintf(status, sizeof status, "status = %08lx", static_cast<unsigned long>(error));
  Show({id, icon, std::string(AddinText(kCaptionAddinSettings)),
        std::string(AddinText(id)) + "\n" + system + "\n" + status});
}

void AddinMessages::ShowRestrictionMessage(RestrictionForm form, int severity,
                                           std::optional<std::string> heading,
                                           std::optional<std::string> detail,
                                           const std::string& install_folder) const {
  // Other severities have no heading or icon here and show nothing.
  if (severity != 0 && severity != 1) return;
  // Presence decides, not content: a heading that is given but empty is used as it is and does not
  // bring back the default.
  std::string text =
      heading ? *heading : std::string(severity == 0 ? kErrorHeading : kWarningHeading);
  text += "\r\n\r\n";
  if (form == RestrictionForm::kFolder) {
    text += (detail ? *detail : install_folder) + "\r\n" + std::string(kFolderClosing);
  } else {
    // This form does not use the install folder. Without a detail the closing text follows the
    // heading directly after the blank line.
    if (detail) text += *detail + "\r\n";
    text += kRegistryClosing;
  }
  // The id is 0 because the text is composed here and has no table entry.
  Show({0, severity == 0 ? MessageIcon::kError : MessageIcon::kWarning,
        std::string(kRestrictionCaption), std::move(text)});
}

}  // namespace pellam::addins
