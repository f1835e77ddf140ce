// The stand-in translation assistant's window, "Pellam 2020 Translation
// Assistant": the language pair and style at the top, the text to translate
// in an editable box, a Translate and a Look Up button, and the result
// below. The buttons hand the box's text to the owner's functions, which
// answer the result to show (or a message saying what went wrong).
//
// Threading: the user-interface thread. Not guaranteed: that the owner's
// functions return quickly (the window waits for them).
#pragma once

#include <functional>
#include <string>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace pellam::standins {

class AssistantWindow final : public QWidget {
 public:
  static constexpr char16_t kTitle[] = u"Pellam 2020 Translation Assistant";
  using Work = std::function<std::u16string(const std::u16string& text)>;

  AssistantWindow(Work translate, Work look_up);

  // Shows the pair and style, puts `text` in the box and runs the work.
  void Translate(const std::u16string& pair, const std::u16string& style,
                 const std::u16string& text);
  void LookUp(const std::u16string& pair, const std::u16string& style, const std::u16string& text);
  void Clear();

  std::u16string source() const;
  std::u16string result() const;
  // Runs when the user closes the window (it is only hidden).
  void OnClosed(std::function<void()> closed) { closed_ = std::move(closed); }

  QPushButton& translate_button() { return translate_; }
  QPushButton& look_up_button() { return look_up_; }
  QPlainTextEdit& source_box() { return source_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowSetting(const std::u16string& pair, const std::u16string& style);
  void Run(const Work& work);

  Work translate_work_;
  Work look_up_work_;
  QLabel setting_;
  QPlainTextEdit source_;
  QPushButton translate_;
  QPushButton look_up_;
  QPlainTextEdit result_;
  std::function<void()> closed_;
};

}  // namespace pellam::standins
