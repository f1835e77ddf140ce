// The window of the stand-in options applet of the web-page translator: the
// proxy's settings ("Web Translator\Proxy Server Preferences") and whether
// the proxy keeps translation styles of its own ("Translation Engine
// Preferences"), read from the user's registry when the window opens. OK
// writes every setting and closes, Apply writes and stays, Cancel closes
// without writing. The proxy reads its settings at each use, so its next
// request follows.
//
// Threading: the user-interface thread. Not guaranteed: settings another
// program writes while the window is open are shown (Apply writes the
// window's values over them).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>
#include <string_view>

namespace pellam::standins {

// The keys the window edits, under HKEY_CURRENT_USER.
inline constexpr std::u16string_view kWebProxySettingsKey =
    u"Software\\Halvorn_Corp\\PellamV21\\Web Translator\\Proxy Server Preferences";
inline constexpr std::u16string_view kWebEngineSettingsKey =
    u"Software\\Halvorn_Corp\\PellamV21\\Web Translator\\Translation Engine Preferences";

class WebOptionsWindow final : public QWidget {
 public:
  WebOptionsWindow();

  // Reads the settings into the controls.
  void Load();
  // Writes the controls' values; false (with a message box unless
  // `quiet`) when the registry refused a write.
  bool Save(bool quiet = false);

  QComboBox& initial_mode() { return initial_mode_; }
  QCheckBox& frames_through_proxy() { return frames_through_proxy_; }
  QCheckBox& taskbar_icon() { return taskbar_icon_; }
  QLineEdit& translation_exclude() { return translation_exclude_; }
  QCheckBox& use_outer_proxy() { return use_outer_proxy_; }
  QLineEdit& outer_proxy_name() { return outer_proxy_name_; }
  QSpinBox& outer_proxy_port() { return outer_proxy_port_; }
  QLineEdit& outer_proxy_exclude() { return outer_proxy_exclude_; }
  QLineEdit& home_host() { return home_host_; }
  QLineEdit& tunnel_ports() { return tunnel_ports_; }
  QCheckBox& local_styles() { return local_styles_; }
  QDialogButtonBox& buttons() { return buttons_; }

 private:
  QComboBox initial_mode_;
  QCheckBox frames_through_proxy_;
  QCheckBox taskbar_icon_;
  QLineEdit translation_exclude_;
  QCheckBox use_outer_proxy_;
  QLineEdit outer_proxy_name_;
  QSpinBox outer_proxy_port_;
  QLineEdit outer_proxy_exclude_;
  QLineEdit home_host_;
  QLineEdit tunnel_ports_;
  QCheckBox local_styles_;
  QDialogButtonBox buttons_;
};

}  // namespace pellam::standins
