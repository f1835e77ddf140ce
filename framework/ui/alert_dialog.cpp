/*
 * Builds and runs modal alert boxes from a table that gives each alert id its icon and button set.
 * ShowAlertRequest passes through ShowAlert to ShowAlertDialog, which checks the id, constructs an
 * AlertDialog and runs its modal loop. Each button closes the dialog with its own control number,
 * and that number becomes the answer. Reports share one flag that keeps a second from opening over
 * the first.
 */
#include "framework/ui/alert_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "framework/app/application_info.h"
#include "framework/texts/ui_texts.h"

namespace pellam::framework {
namespace {

enum class Icon { kNone, kError, kWarning, kInformation, kQuestion };
enum class Buttons { kOk, kYesNoMnemonic, kYesNo, kCancel };

struct Template {
  int id;
  Icon icon;
  Buttons buttons;
};

// The texts are found by adding the id to kAlertCaption and kAlertBody, so alert 305 uses texts
// 1305 and 2305. A new alert needs a row here as well as those texts, because an id without a row
// is not shown.
constexpr Template kTemplates[] = {
    {kAlertOutOfMemory, Icon::kError, Buttons::kOk},
    {kAlertGeneralError, Icon::kError, Buttons::kOk},
    {kAlertInformation, Icon::kInformation, Buttons::kOk},
    {kAlertWarning, Icon::kWarning, Buttons::kOk},
    {kAlertError, Icon::kError, Buttons::kOk},
    {kAlertFileLocked, Icon::kError, Buttons::kOk},
    {kAlertBadSuffix, Icon::kError, Buttons::kOk},
    {kAlertCannotDelete, Icon::kInformation, Buttons::kOk},
    {kAlertReplaceFile, Icon::kQuestion, Buttons::kYesNoMnemonic},
    {kAlertFileMissing, Icon::kWarning, Buttons::kOk},
    {kAlertQuestion, Icon::kQuestion, Buttons::kYesNo},
    {kAlertProgress, Icon::kNone, Buttons::kCancel},
};

const Template* FindTemplate(int id) {
  for (const Template& t : kTemplates) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

QString Q(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString Text(int id) {
  return Q(UiText(id));
}

// The first "^0" becomes insert 0, then the first "^1" of the result insert 1.
QString Insert(QString text, const QString& insert0, const QString& insert1) {
  if (qsizetype at = text.indexOf(u"^0"); at >= 0) text.replace(at, 2, insert0);
  if (qsizetype at = text.indexOf(u"^1"); at >= 0) text.replace(at, 2, insert1);
  return text;
}

QStyle::StandardPixmap PixmapOf(Icon icon) {
  switch (icon) {
    case Icon::kError:
      return QStyle::SP_MessageBoxCritical;
    case Icon::kWarning:
      return QStyle::SP_MessageBoxWarning;
    case Icon::kInformation:
      return QStyle::SP_MessageBoxInformation;
    // The constructor skips the icon for kNone, so in practice this case serves kQuestion.
    default:
      return QStyle::SP_MessageBoxQuestion;
  }
}

// True while a report is on screen. It is a plain bool because alerts belong to the user-interface
// thread.
bool g_reporting = false;

}  // namespace

bool AlertDialog::HasTemplate(int id) {
  return FindTemplate(id) != nullptr;
}

AlertDialog::AlertDialog(int id, QWidget* parent, std::u16string_view insert0,
                         std::u16string_view insert1)
    : QDialog(parent), id_(id) {
  // The id must have a template, since t is read below without another check; ShowAlertDialog asks
  // HasTemplate before constructing.
  const Template* t = FindTemplate(id);
  Q_ASSERT(t);
  const QString first = Q(insert0), second = Q(insert1);
  setModal(true);
  if (id != kAlertProgress) {
    setWindowTitle(
        Q(FormatUiText(UiText(ui_text::kAlertCaption + id), GetApplicationInfo().GetTitle())));
  }

  auto* body = new QHBoxLayout;
  body->setSpacing(14);
  if (t->icon != Icon::kNone) {
    auto* icon = new QLabel(this);
    icon->setObjectName("666");
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(PixmapOf(t->icon), nullptr, this).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);
    body->addWidget(icon);
  }
  QString message = Text(ui_text::kAlertBody + id);
  // The locked-file text names the program holding the file: insert 0.
  if (id == kAlertFileLocked) message.replace(QStringLiteral("%s"), first);
  auto* label = new QLabel(Insert(message, first, second), this);
  label->setObjectName(id == kAlertProgress ? "1101" : id == kAlertOutOfMemory ? "" : "667");
  label->setWordWrap(true);
  // Inserts can hold file names or other outside text, so the label must show angle brackets
  // literally instead of reading them as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setMinimumWidth(360);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  body->addWidget(label, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // The inserts are captured by reference, which holds because this lambda runs only inside the
  // constructor. The click handler runs much later and therefore copies the control number.
  auto add_button = [&](int control, int text_id) {
    auto* button = new QPushButton(Insert(Text(text_id), first, second), this);
    button->setObjectName(QString::number(control));
    connect(button, &QPushButton::clicked, this, [this, control] { done(control); });
    buttons->addWidget(button);
    return button;
  };
  switch (t->buttons) {
    case Buttons::kOk:
      add_button(1, ui_text::kButtonOk)->setDefault(true);
      break;
    case Buttons::kYesNoMnemonic:
      add_button(1, ui_text::kButtonYesMnemonic)->setDefault(true);
      add_button(2, ui_text::kButtonNoMnemonic);
      break;
    case Buttons::kYesNo:
      add_button(1, ui_text::kButtonYes)->setDefault(true);
      add_button(2, ui_text::kButtonNo);
      break;
    case Buttons::kCancel:
      add_button(2, ui_text::kButtonCancel)->setDefault(true);
      break;
  }

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addLayout(buttons);
  // The dialog stays at the size its contents ask for, and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

int ShowAlertDialog(int id, QWidget* parent, std::u16string_view insert0,
                    std::u16string_view insert1) {
  if (id == -1) return 2;
  // The modal loop may destroy the widget that had the focus; the QPointer then becomes null and
  // the restore at the end is skipped.
  QPointer<QWidget> focus = QApplication::focusWidget();
  // Stays -1 when the id has no template, which tells the caller that no box was shown.
  int result = -1;
  try {
    if (AlertDialog::HasTemplate(id)) {
      AlertDialog dialog(id, parent ? parent : QApplication::activeWindow(), insert0, insert1);
      result = dialog.exec();
      // Escape or the window's close button makes exec return Rejected, which is 0. It is turned
      // into 2, so closing a yes/no box counts as No.
      if (result == QDialog::Rejected) result = 2;
    }
  } catch (...) {
    QApplication::beep();
    result = 2;
  }
  if (focus) focus->setFocus();
  return result;
}

int ShowAlert(int id, std::u16string_view insert0, std::u16string_view insert1) {
  return ShowAlertDialog(id, nullptr, insert0, insert1);
}

void ShowAlertRequest(const AlertRequest& request) {
  if (request.id == -1) return;
  if (!request.report) {
    ShowAlert(request.id, request.insert0, request.insert1);
    return;
  }
  // The modal loop of a report goes on handling events, and a handler that fails there can ask for
  // another report. That one is dropped, not queued, so a repeating failure cannot stack boxes.
  // Requests that are not reports returned above and neither test nor set the flag.
  if (g_reporting) return;
  g_reporting = true;
  ShowAlert(request.id, request.insert0, request.insert1);
  g_reporting = false;
}

}  // namespace pellam::framework
