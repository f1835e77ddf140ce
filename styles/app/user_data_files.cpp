/*
 * Lists an engine's user-data files and creates new ones, telling the user in an alert whenever a
 * step is refused. Creation runs one way: CreateUserDataFile has CheckNewFileName turn the typed
 * name into a reference, then asks the owner, then calls the engine. An empty reference means that
 * the user has already been told, so callers stop without a second alert. No state is kept here:
 * duplicates are looked for in the entries the caller passes.
 */
#include "styles/app/user_data_files.h"

#include <QPainter>
#include <QPixmap>

#include "framework/ui/alert_dialog.h"
#include "platform/text/char_class.h"
#include "styles/app/qt_text.h"
#include "styles/app/user_data_kinds.h"

namespace pellam::styles {
namespace {

constexpr int kMessageAlert = 302;
constexpr int kErrorAlert = 304;

// The position of a kind bit (0 for 1 up to 7 for 0x80).
int KindPosition(LONG kind) {
  // Shifts until just the lowest bit is left: 0x04 >> 2 is 1, so the position is 2. With several
  // bits set the highest decides, and 0 runs on to 8, which the caller's % 8 folds back to the
  // first colour.
  int position = 0;
  while (position < 8 && (kind >> position) != 1) ++position;
  return position;
}

}  // namespace

bool UserDataFilesOwner::FixName(QString& text) {
  // The owner works on a copy. When it answers false, the copy is dropped and the text stays as
  // typed.
  std::u16string name = ToU16(text);
  if (!NormalizeName(name)) return false;
  text = Q(name);
  return true;
}

// The mode number is handed on as the kind, so the per-kind rule applies when the name dialog's
// mode is the kind bit.
bool UserDataFilesOwner::FixNameForMode(int mode, QString& text) {
  std::u16string name = ToU16(text);
  if (!NormalizeNameForKind(mode, name)) return false;
  text = Q(name);
  return true;
}

std::vector<UserDataFileEntry> ListUserDataFiles(const framework::HNDictionaryInformationHelper& files,
                                                 LONG kinds, IDispatch* preferences,
                                                 UserDataFilesOwner* owner, int ui_index) {
  std::vector<UserDataFileEntry> entries;
  for (LONG kind = 1; kind <= 0x80; kind <<= 1) {
    if (!(kinds & kind)) continue;
    for (std::u16string& reference : files.GetAvailableDictionaries(kind)) {
      UserDataFileEntry entry;
      entry.kind = kind;
      entry.display_name = GetDictionaryDisplayName(preferences, reference, ui_index);
      // Without an owner every file is shown and none is preselected.
      entry.shown = !owner || owner->IsFileShown(reference);
      entry.preselected = owner && owner->IsFilePreselected(reference);
      // Moved last, because the display name and both owner questions above still read the
      // reference.
      entry.reference = std::move(reference);
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

QIcon UserDataKindIcon(LONG kind, bool in_use) {
  // Indexed by the bit position, so the order of the colours has to follow the order of the kind
  // bits.
  static const QColor kColours[] = {Qt::darkGray,  QColor(0x2a, 0x6f, 0xc9), QColor(0x2e, 0x9d, 0x4b),
                                    Qt::darkCyan,  Qt::darkMagenta,          Qt::darkYellow,
                                    QColor(0xc9, 0x6a, 0x1e), Qt::darkRed};
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(kColours[KindPosition(kind) % 8]);
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRectF(2, 1, 11, 14), 2, 2);
  if (in_use) {
    // The page was filled without an outline; the tick is a line and needs a pen again.
    painter.setPen(QPen(Qt::white, 2));
    painter.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 11), QPointF(11.5, 4.5)}));
  }
  return QIcon(picture);
}

QString NewFileCaption(LONG kind, int ui_index) {
  // In Japanese the suffix joins the kind's name into one phrase, such as ユーザ辞書名を入力; English shows
  // the kind's name alone.
  return Q(UserDataKindName(kind, ui_index)) + (ui_index == 0 ? QString() : QStringLiteral("名を入力"));
}

void ReportEngineError(const framework::HNDictionaryInformationHelper& files, int code, int alert,
                       const QString& fallback, int ui_index, QWidget* parent) {
  if (code == 0) return;
  std::u16string message;
  if (code != -1) message = files.GetErrorMessage(code, ui_index == 0 ? u"English" : u"Japanese");
  framework::ShowAlertDialog(alert, parent, message.empty() ? ToU16(fallback) : message, {});
}

std::u16string CheckNewFileName(const framework::HNDictionaryInformationHelper& files, LONG kind,
                                std::u16string_view name,
                                const std::vector<UserDataFileEntry>& entries, int ui_index,
                                QWidget* parent) {
  const QString invalid = Texts(ui_index, "Dictionary name is invalid.", "相応しい名前ではありません。");
  const int limit = files.LimitNewFileName(kind);
  // A limit of zero or less counts as no limit. The length is in UTF-16 units, so a character
  // written as a surrogate pair counts twice.
  if (limit > 0 && name.size() > static_cast<std::size_t>(limit)) {
    framework::ShowAlertDialog(kMessageAlert, parent, ToU16(invalid), {});
    return {};
  }
  const int code = files.IsValidNewFileName(kind, name);
  if (code != 0) {
    ReportEngineError(files, code, kMessageAlert, invalid, ui_index, parent);
    return {};
  }
  std::u16string reference = files.GetDictionaryMangledName(kind, name);
  // Empty is this function's own sign of failure, so an empty reference from the engine needs its
  // alert here.
  if (reference.empty()) {
    framework::ShowAlertDialog(kMessageAlert, parent, ToU16(invalid), {});
    return {};
  }
  for (const UserDataFileEntry& entry : entries) {
    if (EqualsIgnoreCase(entry.reference, reference)) {
      framework::ShowAlertDialog(
          kMessageAlert, parent,
          ToU16(Texts(ui_index, "File already exists", "同じ名前のファイルは既に存在します。")), {});
      return {};
    }
  }
  return reference;
}

std::u16string CreateUserDataFile(const framework::HNDictionaryInformationHelper& files,
                                  UserDataFilesOwner* owner, LONG kind, std::u16string_view name,
                                  const std::vector<UserDataFileEntry>& entries, int ui_index,
                                  QWidget* parent) {
  std::u16string reference = CheckNewFileName(files, kind, name, entries, ui_index, parent);
  if (reference.empty()) return {};
  std::u16string reason;
  // Asked after the name checks and before the engine creates anything, so a refusal leaves
  // nothing to undo.
  if (owner && !owner->MayCreateFile(reference, reason)) {
    framework::ShowAlertDialog(kMessageAlert, parent, reason, {});
    return {};
  }
  const int code = files.CreateDictionary(kind, reference);
  if (code != 0) {
    ReportEngineError(files, code, kErrorAlert,
                      Texts(ui_index, "Cannot create file", "ファイルの新規作成に失敗しました。"),
                      ui_index, parent);
    return {};
  }
  return reference;
}

}  // namespace pellam::styles
