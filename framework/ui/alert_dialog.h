// The suite's alert boxes: one modal dialog per alert template (300 to 311),
// built in the current UI language: caption, icon, text and buttons. Every
// control's text has its first "^0" replaced by insert 0 and then its first
// "^1" by insert 1; the caption names the program (ApplicationInfo).
// Controls carry their ids as object names: "666" icon, "667" text (1101 in
// template 311), "1" OK or Yes, "2" Cancel or No.
//
// ShowAlertDialog answers 1 for OK or Yes, 2 for Cancel or No (also when the
// box is closed otherwise), -1 for an unknown template, 2 after an exception
// while showing (with a beep); the id -1 shows nothing and answers 2. The
// keyboard focus goes back where it was.
//
// Threading: the user-interface thread. Not guaranteed: where the box
// appears (it is centred on its parent or the active window).
#pragma once

#include <string_view>

#include <QDialog>

#include "framework/app/exception_alert.h"

namespace pellam::framework {

class AlertDialog final : public QDialog {
 public:
  static bool HasTemplate(int id);

  AlertDialog(int id, QWidget* parent, std::u16string_view insert0, std::u16string_view insert1);

  int id() const { return id_; }

 private:
  int id_;
};

int ShowAlertDialog(int id, QWidget* parent, std::u16string_view insert0,
                    std::u16string_view insert1);
int ShowAlert(int id, std::u16string_view insert0 = {}, std::u16string_view insert1 = {});

// Shows a request of ExceptionAlertFor. A report (out of memory, general
// error, error codes) is not shown while another report is on screen.
void ShowAlertRequest(const AlertRequest& request);

}  // namespace pellam::framework
