/*
 * Ties a form of Qt controls to values in two registry keys. The constructor fills the mode list,
 * lays the controls out, connects the signals and then calls Load, which copies the registry into
 * the controls with a fallback for whatever is missing. Save goes the other way and writes all the
 * controls' values, and the buttons decide whether it runs and whether the window closes. A new
 * setting needs a line in both Load and Save.
 */
#include "standins/web_options/web_options_window.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QMessageBox>
#include <QVBoxLayout>
#include <cstdint>
#include <optional>

#include "platform/registry/reg_key.h"

namespace pellam::standins {
namespace {

struct Mode {
  const char* caption;
  std::uint32_t code;
};
// The order here is the order in the list. Load falls back to index 0 for a code it cannot find,
// so the first row also decides what an unknown code shows as.
constexpr Mode kModes[] = {
    {"Untranslated", 0x45},
    {"Whole page translated", 0x4A},
    {"Interlinear", 0x42},
    {"Headings and anchors translated", 0x486E41},
    {"The mode last used", 0x4C415354},
};

QString Text(const std::optional<RegKey>& key, std::u16string_view name) {
  if (!key) return {};
  const std::optional<std::u16string> value = key->ReadString(name);
  return value ? QString::fromStdU16String(*value) : QString();
}

DWORD Number(const std::optional<RegKey>& key, std::u16string_view name, DWORD fallback) {
  if (!key) return fallback;
  return key->ReadDword(name).value_or(fallback);
}

}  // namespace

WebOptionsWindow::WebOptionsWindow() {
  setWindowTitle("Pellam Web Translator Options");
  setObjectName("WebTranslatorOptions");
  for (const Mode& mode : kModes) initial_mode_.addItem(mode.caption, QVariant::fromValue(mode.code));
  frames_through_proxy_.setText("Translate frames through the proxy as well");
  taskbar_icon_.setText("Show the icon while the proxy runs");
  use_outer_proxy_.setText("Fetch pages through another proxy");
  outer_proxy_port_.setRange(1, 65535);
  local_styles_.setText("Keep translation styles of the web translator's own");
  translation_exclude_.setPlaceholderText("hosts never translated, e.g. *.example.org; intranet");
  tunnel_ports_.setPlaceholderText("HTTPS ports besides 443, e.g. 8443");
  buttons_.setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Apply |
                              QDialogButtonBox::Cancel);

  // The group boxes are heap children of the window, while the controls are members that the
  // layouts give a parent. Members are destroyed before the QWidget base and leave their parent as
  // they go, so the base does not delete them a second time.
  auto* pages = new QGroupBox("Pages", this);
  auto* pages_form = new QFormLayout(pages);
  pages_form->addRow("Pages opened without a command:", &initial_mode_);
  pages_form->addRow(&frames_through_proxy_);
  pages_form->addRow("Never translate:", &translation_exclude_);
  pages_form->addRow("Home host of the toolbar:", &home_host_);
  pages_form->addRow(&local_styles_);
  auto* network = new QGroupBox("Network", this);
  auto* network_form = new QFormLayout(network);
  network_form->addRow(&use_outer_proxy_);
  network_form->addRow("Proxy host:", &outer_proxy_name_);
  network_form->addRow("Proxy port:", &outer_proxy_port_);
  network_form->addRow("Not through it:", &outer_proxy_exclude_);
  network_form->addRow("HTTPS ports:", &tunnel_ports_);
  network_form->addRow(&taskbar_icon_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages);
  layout->addWidget(network);
  layout->addWidget(&buttons_);
  const auto outer = [this](bool on) {
    outer_proxy_name_.setEnabled(on);
    outer_proxy_port_.setEnabled(on);
    outer_proxy_exclude_.setEnabled(on);
  };
  connect(&use_outer_proxy_, &QCheckBox::toggled, this, outer);
  // Save stands left of && so that it runs for Apply as well as OK. When it fails, OK leaves the
  // window open with the user's values still in it.
  connect(&buttons_, &QDialogButtonBox::clicked, this, [this](QAbstractButton* button) {
    const auto role = buttons_.standardButton(button);
    if (role == QDialogButtonBox::Cancel) {
      close();
    } else if (Save() && role == QDialogButtonBox::Ok) {
      close();
    }
  });
  Load();
  // toggled fires on a change alone: if Load leaves the box unticked as it was created, no signal
  // comes, and without this call the three fields would stay enabled.
  outer(use_outer_proxy_.isChecked());
}

void WebOptionsWindow::Load() {
  const std::optional<RegKey> proxy = RegKey::Open(HKEY_CURRENT_USER, kWebProxySettingsKey, KEY_READ);
  const std::optional<RegKey> engine = RegKey::Open(HKEY_CURRENT_USER, kWebEngineSettingsKey, KEY_READ);
  const DWORD mode = Number(proxy, u"InitialPageTranslation", 0x45);
  const int index = initial_mode_.findData(QVariant::fromValue(static_cast<std::uint32_t>(mode)));
  // An unknown code is not kept: with 0x1234 stored, findData gives -1, the first item is shown,
  // and the next Save writes 0x45.
  initial_mode_.setCurrentIndex(index < 0 ? 0 : index);
  frames_through_proxy_.setChecked(Number(proxy, u"ProxyEnabled", 0) != 0);
  taskbar_icon_.setChecked(Number(proxy, u"ProxyPrefs_TaskBarIcon", 1) != 0);
  translation_exclude_.setText(Text(proxy, u"WebTranslatorProxyExclude"));
  use_outer_proxy_.setChecked(Number(proxy, u"GoThroughOuterProxy", 0) != 0);
  outer_proxy_name_.setText(Text(proxy, u"OuterProxyName"));
  // The spin box clamps to its range of 1 to 65535, so a stored 0 shows as 1 and 70000 as 65535.
  outer_proxy_port_.setValue(static_cast<int>(Number(proxy, u"OuterProxyPort", 80)));
  outer_proxy_exclude_.setText(Text(proxy, u"OuterProxyExclude"));
  home_host_.setText(Text(proxy, u"ProxyPrefs_HomeHost"));
  tunnel_ports_.setText(Text(proxy, u"ProxyPrefs_TunnelPorts"));
  local_styles_.setChecked(Number(engine, u"StoreEngineConfigurationLocally", 0) != 0);
}

bool WebOptionsWindow::Save(bool quiet) {
  LSTATUS status = ERROR_SUCCESS;
  std::optional<RegKey> proxy = RegKey::Create(HKEY_CURRENT_USER, kWebProxySettingsKey, KEY_ALL_ACCESS, &status);
  std::optional<RegKey> engine =
      RegKey::Create(HKEY_CURRENT_USER, kWebEngineSettingsKey, KEY_ALL_ACCESS, &status);
  // Keeps the first failure: if one write gives 5 and a later one 6, status stays 5. The remaining
  // writes are still tried, and those that succeed stay in the registry.
  const auto keep = [&](LSTATUS result) {
    if (result != ERROR_SUCCESS && status == ERROR_SUCCESS) status = result;
  };
  if (proxy && engine) {
    keep(proxy->WriteDword(u"InitialPageTranslation", initial_mode_.currentData().toUInt()));
    keep(proxy->WriteDword(u"ProxyEnabled", frames_through_proxy_.isChecked() ? 1 : 0));
    keep(proxy->WriteDword(u"ProxyPrefs_TaskBarIcon", taskbar_icon_.isChecked() ? 1 : 0));
    keep(proxy->WriteString(u"WebTranslatorProxyExclude",
                            translation_exclude_.text().trimmed().toStdU16String()));
    keep(proxy->WriteDword(u"GoThroughOuterProxy", use_outer_proxy_.isChecked() ? 1 : 0));
    // Written even while the outer proxy is off, so its host, port and exclusions are there when
    // it is turned on again.
    keep(proxy->WriteString(u"OuterProxyName", outer_proxy_name_.text().trimmed().toStdU16String()));
    keep(proxy->WriteDword(u"OuterProxyPort", static_cast<DWORD>(outer_proxy_port_.value())));
    keep(proxy->WriteString(u"OuterProxyExclude",
                            outer_proxy_exclude_.text().trimmed().toStdU16String()));
    keep(proxy->WriteString(u"ProxyPrefs_HomeHost", home_host_.text().trimmed().toStdU16String()));
    keep(proxy->WriteString(u"ProxyPrefs_TunnelPorts",
                            tunnel_ports_.text().trimmed().toStdU16String()));
    keep(engine->WriteDword(u"StoreEngineConfigurationLocally", local_styles_.isChecked() ? 1 : 0));
  }
  if (status == ERROR_SUCCESS && proxy && engine) return true;
  if (!quiet) {
    QMessageBox::warning(this, windowTitle(),
                         QString("The settings could not be saved (error %1).").arg(status));
  }
  return false;
}

}  // namespace pellam::standins
