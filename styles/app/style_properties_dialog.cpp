/*
 * Reads two time stamps and two texts from a style's preferences object into a small form, and
 * writes the two texts back on OK. The constructor does the reading and OnOk the writing, each
 * through its own short-lived PreferencesAccessor over the same object, which preferences_ keeps
 * referenced in between. Until OK is clicked the edits live in the two input widgets alone.
 */
#include "styles/app/style_properties_dialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/style/preferences_accessor.h"
#include "framework/styles/file_time_text.h"
#include "framework/styles/style_store.h"
#include "framework/ui/alert_dialog.h"
#include "platform/text/utf.h"
#include "styles/app/dialog_buttons.h"
#include "styles/app/qt_text.h"
#include "styles/app/style_model.h"

namespace pellam::styles {
namespace {

// A stamp of the style as local date and time; empty when missing or 0.
QString StampText(const PreferencesAccessor& prefs, std::u16string_view name) {
  return QString::fromStdString(
      FileTimeText(framework::StringToFileTime(ToUtf8(prefs.GetPreferenceNoThrow(name)))));
}

}  // namespace

StylePropertiesDialog::StylePropertiesDialog(QWidget* parent, int ui_index, const QString& title,
                                             IDispatch* preferences)
    : QDialog(parent), preferences_(preferences) {
  setObjectName(QStringLiteral("104"));
  setWindowTitle(ui_index == 0 ? title + " properties" : title + "のプロパティ");
  const PreferencesAccessor prefs(preferences);
  auto* created = new QLabel(StampText(prefs, framework::kCreatedStamp), this);
  created->setObjectName(QStringLiteral("1012"));
  auto* saved = new QLabel(StampText(prefs, framework::kLastSavedStamp), this);
  saved->setObjectName(QStringLiteral("1013"));
  author_ = new QLineEdit(Q(prefs.GetPreferenceNoThrow(u"PreferencesAuthor")), this);
  author_->setObjectName(QStringLiteral("1014"));
  comments_ = new QPlainTextEdit(Q(prefs.GetPreferenceNoThrow(u"PreferencesComments")), this);
  comments_->setObjectName(QStringLiteral("1015"));
  comments_->setMinimumSize(300, 100);
  // Tab moves the focus on instead of typing a tab character, so the keyboard can leave this box
  // for the buttons.
  comments_->setTabChangesFocus(true);

  auto* form = new QFormLayout;
  form->addRow(Texts(ui_index, "Created:", "作成日時:"), created);
  form->addRow(Texts(ui_index, "Last saved:", "更新日時:"), saved);
  // The form layout makes each label the buddy of its field, so the "&A" mnemonic puts the focus
  // into author_.
  form->addRow(Texts(ui_index, "&Author:", "作成者(&A):"), author_);
  form->addRow(Texts(ui_index, "&Comments:", "コメント(&C):"), comments_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  // The click goes to OnOk and not straight to accept(), because the dialog may close only after
  // both writes have succeeded.
  connect(AddOkCancelButtons(this, layout), &QPushButton::clicked, this, [this] { OnOk(); });
}

void StylePropertiesDialog::OnOk() {
  try {
    PreferencesAccessor prefs(preferences_.Get());
    // The writes are separate and are not rolled back: when the author's write throws, the new
    // comments are already in the object. Another OK writes both again.
    prefs.SetPreference(u"PreferencesComments", ToU16(comments_->toPlainText()));
    prefs.SetPreference(u"PreferencesAuthor", ToU16(author_->text()));
  } catch (...) {
    // The texts stay in the dialog; the user may try again or cancel.
    framework::ShowAlertRequest(framework::ExceptionAlertFor(std::current_exception()));
    return;
  }
  accept();
}

}  // namespace pellam::styles
