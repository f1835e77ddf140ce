/*
 * Builds a form from name and value pairs and reports which values differ at the end. Each row
 * keeps its starting value beside its control, and Changes compares the two. OK, Cancel, the
 * owner's Cancel call and closing the window all meet in Finish, which lets the first of them
 * through.
 */
#include "standins/editors/preferences_editor_window.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pellam::standins {
namespace {

QString Q(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string U(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<std::size_t>(text.size()));
}

}  // namespace

PreferencesEditorWindow::PreferencesEditorWindow(std::u16string title, Options options)
    : buttons_(QDialogButtonBox::Ok | QDialogButtonBox::Cancel) {
  setWindowTitle(Q(title));
  auto* form_widget = new QWidget;
  auto* form = new QFormLayout(form_widget);
  for (auto& [name, value] : options) {
    Row row{name, value};
    // The match is exact: "1" gives a ticked box, while "01", "true" or an empty value gets a line
    // box.
    if (value == u"0" || value == u"1") {
      row.check = new QCheckBox;
      row.check->setChecked(value == u"1");
      row.check->setObjectName(Q(name));
      // The form's widget becomes the control's parent and deletes it; the row's pointer just
      // refers to it.
      form->addRow(Q(name), row.check);
    } else {
      row.line = new QLineEdit(Q(value));
      row.line->setObjectName(Q(name));
      form->addRow(Q(name), row.line);
    }
    rows_.push_back(std::move(row));
  }
  auto* scroll = new QScrollArea;
  scroll->setWidget(form_widget);
  scroll->setWidgetResizable(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll);
  layout->addWidget(&buttons_);
  connect(&buttons_, &QDialogButtonBox::accepted, this, [this] { Finish(true); });
  connect(&buttons_, &QDialogButtonBox::rejected, this, [this] { Finish(false); });
  resize(480, 560);
}

// Null for an unknown name and also for an option shown in a line box.
QCheckBox* PreferencesEditorWindow::check_box(std::u16string_view name) const {
  for (const Row& row : rows_)
    if (row.name == name) return row.check;
  return nullptr;
}

QLineEdit* PreferencesEditorWindow::line_box(std::u16string_view name) const {
  for (const Row& row : rows_)
    if (row.name == name) return row.line;
  return nullptr;
}

void PreferencesEditorWindow::Cancel() {
  Finish(false);
}

// Compares end states, not clicks: a box that began as "1" and is now clear yields "0", but one
// toggled twice yields nothing.
PreferencesEditorWindow::Options PreferencesEditorWindow::Changes() const {
  Options changes;
  for (const Row& row : rows_) {
    const std::u16string now =
        row.check ? std::u16string(row.check->isChecked() ? u"1" : u"0") : U(row.line->text());
    if (now != row.value) changes.emplace_back(row.name, now);
  }
  return changes;
}

// After OK or Cancel has finished the dialog, the call to Finish does nothing.
void PreferencesEditorWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  Finish(false);
}

// `done_` is set before the callback, so a Cancel or close arriving from inside it returns at
// once. The callback must not destroy the window, whose code is still running here; `changes`
// lives until it returns.
void PreferencesEditorWindow::Finish(bool accepted) {
  if (done_) return;
  done_ = true;
  const Options changes = accepted ? Changes() : Options{};
  hide();
  if (finished_) finished_(accepted, changes);
}

}  // namespace pellam::standins
