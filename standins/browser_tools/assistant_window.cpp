/*
 * Shows a text, passes it to one of two owner functions and shows what comes back. Calls from the
 * owner and button clicks meet in Run, which reads the source box, so the user's edits count on
 * the next click. The work runs inside the call, so the result is in place when Translate or
 * LookUp returns.
 */
#include "standins/browser_tools/assistant_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pellam::standins {
namespace {

QString Q(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string U(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<std::size_t>(text.size()));
}

}  // namespace

AssistantWindow::AssistantWindow(Work translate, Work look_up)
    : translate_work_(std::move(translate)),
      look_up_work_(std::move(look_up)),
      translate_(QStringLiteral("&Translate")),
      look_up_(QStringLiteral("&Look Up")) {
  setWindowTitle(Q(kTitle));
  result_.setReadOnly(true);
  source_.setPlaceholderText(QStringLiteral("Text to translate"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(&translate_);
  buttons->addWidget(&look_up_);
  auto* layout = new QVBoxLayout(this);
  // The widgets are members, so they are gone before QWidget's own destructor looks for children
  // to delete.
  layout->addWidget(&setting_);
  layout->addWidget(&source_);
  layout->addLayout(buttons);
  layout->addWidget(&result_);
  ShowSetting({}, {});
  connect(&translate_, &QPushButton::clicked, this, [this] { Run(translate_work_); });
  connect(&look_up_, &QPushButton::clicked, this, [this] { Run(look_up_work_); });
  resize(520, 360);
}

void AssistantWindow::ShowSetting(const std::u16string& pair, const std::u16string& style) {
  // Both values go in through one arg call, so a "%2" inside the pair stays plain text.
  setting_.setText(QStringLiteral("Language pair: %1    Style: %2")
                       .arg(pair.empty() ? QStringLiteral("(none)") : Q(pair),
                            style.empty() ? QStringLiteral("(default)") : Q(style)));
}

void AssistantWindow::Run(const Work& work) {
  // An unset function gives an empty result instead of raising std::bad_function_call.
  result_.setPlainText(Q(work ? work(source()) : std::u16string()));
}

void AssistantWindow::Translate(const std::u16string& pair, const std::u16string& style,
                                const std::u16string& text) {
  ShowSetting(pair, style);
  // The box is filled before Run, which takes its text from there.
  source_.setPlainText(Q(text));
  Run(translate_work_);
}

void AssistantWindow::LookUp(const std::u16string& pair, const std::u16string& style,
                             const std::u16string& text) {
  ShowSetting(pair, style);
  source_.setPlainText(Q(text));
  Run(look_up_work_);
}

void AssistantWindow::Clear() {
  source_.clear();
  result_.clear();
}

std::u16string AssistantWindow::source() const {
  return U(source_.toPlainText());
}

std::u16string AssistantWindow::result() const {
  return U(result_.toPlainText());
}

void AssistantWindow::closeEvent(QCloseEvent* event) {
  // The window belongs to its owner as a member, so closing only hides it. closed_ comes last
  // because it may start the owner's release.
  event->ignore();
  hide();
  if (closed_) closed_();
}

}  // namespace pellam::standins
