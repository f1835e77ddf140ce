#include "standins/editors/editor_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace pellam::standins {

namespace {

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

EditorWindow::EditorWindow(std::u16string title) : title_(std::move(title)) {
  auto* layout = new QVBoxLayout(this);
  file_label_.setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(&file_label_);
  layout->addWidget(&lines_);
  setWindowTitle(ToQString(title_));
  resize(480, 320);
}

void EditorWindow::ShowFile(const std::u16string& file, const std::vector<std::u16string>& lines) {
  file_label_.setText(ToQString(file));
  lines_.clear();
  for (const auto& line : lines) lines_.addItem(ToQString(line));
  setWindowTitle(ToQString(title_) + QStringLiteral(" - ") + ToQString(file));
}

void EditorWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
  if (closed_) closed_();
}

}  // namespace pellam::standins
