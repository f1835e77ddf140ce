/*
 * Shows a file's lines and turns button presses into a new list for the owner. An edit never
 * touches the list on screen: Edit builds a changed copy and hands it to the edited callback, and
 * the window shows the outcome when the owner calls ShowFile. Closing likewise only hides the
 * window and runs the closed callback.
 */
#include "standins/editors/editor_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace pellam::standins {

namespace {

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<size_t>(text.size()));
}

}  // namespace

// The layout makes the member widgets children of this window. Members are destroyed before the
// QWidget base, and each then leaves its parent, so Qt does not delete them a second time.
EditorWindow::EditorWindow(std::u16string title)
    : title_(std::move(title)),
      add_(QStringLiteral("&Add")),
      change_(QStringLiteral("&Change")),
      delete_(QStringLiteral("&Delete")) {
  auto* layout = new QVBoxLayout(this);
  file_label_.setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(&file_label_);
  layout->addWidget(&lines_);
  layout->addWidget(&line_box_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(&add_);
  buttons->addWidget(&change_);
  buttons->addWidget(&delete_);
  buttons->addStretch();
  layout->addLayout(buttons);
  layout->addWidget(&message_);
  line_box_.installEventFilter(this);
  line_box_.setPlaceholderText(QStringLiteral("A line (Tab types a TAB)"));
  // The row is -1 when nothing is current, as after the list is cleared; the box then keeps its
  // text.
  connect(&lines_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) line_box_.setText(lines_.item(row)->text());
  });
  // The row one past the last line makes the insertion an append.
  connect(&add_, &QPushButton::clicked, this, [this] { Edit(lines_.count(), false, true); });
  connect(&change_, &QPushButton::clicked, this, [this] { Edit(lines_.currentRow(), true, true); });
  connect(&delete_, &QPushButton::clicked, this,
          [this] { Edit(lines_.currentRow(), true, false); });
  setWindowTitle(ToQString(title_));
  // With no file name the box and buttons start disabled.
  ShowFile(u"", {});
  resize(480, 360);
}

void EditorWindow::ShowFile(const std::u16string& file, const std::vector<std::u16string>& lines) {
  file_label_.setText(ToQString(file));
  lines_.clear();
  for (const auto& line : lines) lines_.addItem(ToQString(line));
  setWindowTitle(ToQString(title_) + QStringLiteral(" - ") + ToQString(file));
  for (QWidget* control : std::initializer_list<QWidget*>{&line_box_, &add_, &change_, &delete_}) {
    control->setEnabled(!file.empty());
  }
}

void EditorWindow::ShowMessage(const std::u16string& message) {
  message_.setText(ToQString(message));
}

std::vector<std::u16string> EditorWindow::Lines() const {
  std::vector<std::u16string> lines;
  for (int row = 0; row < lines_.count(); ++row)
    lines.push_back(FromQString(lines_.item(row)->text()));
  return lines;
}

// Change is a removal and an insertion at the same row. With lines a, b, c and x in the box,
// Change at row 1 gives a, x, c; Delete at row 1 gives a, c; Add at row 3 gives a, b, c, x.
void EditorWindow::Edit(int row, bool remove, bool insert) {
  // Row -1 means no choice. The upper bound is tested for removals alone, because Add passes a row
  // equal to the count.
  if (row < 0 || (remove && row >= lines_.count())) {
    ShowMessage(u"Choose a line first.");
    return;
  }
  // A line holds no line break; one pasted in is cut there.
  std::u16string text = FromQString(line_box_.text());
  // Without a break find_first_of gives npos, and substr keeps the whole text.
  text = text.substr(0, text.find_first_of(u"\r\n"));
  if (insert && text.empty()) {
    ShowMessage(u"Type the line first.");
    return;
  }
  std::vector<std::u16string> lines = Lines();
  if (remove) lines.erase(lines.begin() + row);
  if (insert) lines.insert(lines.begin() + row, text);
  if (edited_) edited_(std::move(lines));
}

// Ignoring the event stops Qt's own closing, so the window has to be hidden here; the owner is
// told once it is out of sight.
void EditorWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  hide();
  if (closed_) closed_();
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event) {
  // Qt would use a plain Tab to move the focus. Returning true stops that, while a Tab with a
  // modifier passes through.
  if (watched == &line_box_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab &&
      static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
    line_box_.insert(QStringLiteral("\t"));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace pellam::standins
