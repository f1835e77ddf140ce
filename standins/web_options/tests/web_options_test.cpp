// The options applet's window on the offscreen platform: it shows what the
// registry holds, OK and Apply write what the user set, Cancel writes
// nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "platform/registry/reg_key.h"
#include "standins/web_options/web_options_window.h"

namespace pellam::standins {
namespace {

// Drives a real WebOptionsWindow with mouse clicks and checks both its controls and the registry
// values behind them. SetUp deletes the suite's tree under the user's key before a test, so the
// tests do not see each other's values and a missing value shows that nothing was written. Proxy
// and Engine open the two keys the window edits, creating them when absent, and Click presses a
// button of the window's button box the way a user would.
class WebOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)RegKey::Create(HKEY_CURRENT_USER, u"Software\\Halvorn_Corp")->DeleteTree(u"PellamV21");
  }
  static RegKey Proxy() { return *RegKey::Create(HKEY_CURRENT_USER, kWebProxySettingsKey); }
  static RegKey Engine() { return *RegKey::Create(HKEY_CURRENT_USER, kWebEngineSettingsKey); }
  static void Click(WebOptionsWindow& window, QDialogButtonBox::StandardButton which) {
    QTest::mouseClick(window.buttons().button(which), Qt::LeftButton);
  }
};

// With no keys to read, the controls show Load's fallbacks: mode 0x45, port 80, and the taskbar
// icon as the one box that starts ticked.
TEST_F(WebOptionsTest, AnEmptyRegistryShowsTheDefaults) {
  WebOptionsWindow window;
  window.show();
  EXPECT_EQ(window.initial_mode().currentData().toUInt(), 0x45u);
  EXPECT_FALSE(window.frames_through_proxy().isChecked());
  EXPECT_TRUE(window.taskbar_icon().isChecked());
  EXPECT_FALSE(window.use_outer_proxy().isChecked());
  EXPECT_FALSE(window.outer_proxy_name().isEnabled());
  EXPECT_EQ(window.outer_proxy_port().value(), 80);
  EXPECT_FALSE(window.local_styles().isChecked());
}

TEST_F(WebOptionsTest, TheWindowShowsTheStoredSettings) {
  // The values go in before the window is made, because its constructor does the loading.
  RegKey proxy = Proxy();
  ASSERT_EQ(proxy.WriteDword(u"InitialPageTranslation", 0x42), ERROR_SUCCESS);
  ASSERT_EQ(proxy.WriteDword(u"ProxyEnabled", 1), ERROR_SUCCESS);
  ASSERT_EQ(proxy.WriteDword(u"GoThroughOuterProxy", 1), ERROR_SUCCESS);
  ASSERT_EQ(proxy.WriteString(u"OuterProxyName", u"gate.example"), ERROR_SUCCESS);
  ASSERT_EQ(proxy.WriteDword(u"OuterProxyPort", 3128), ERROR_SUCCESS);
  ASSERT_EQ(proxy.WriteString(u"ProxyPrefs_TunnelPorts", u"8443"), ERROR_SUCCESS);
  ASSERT_EQ(Engine().WriteDword(u"StoreEngineConfigurationLocally", 1), ERROR_SUCCESS);
  // A mode the window does not know shows as the first.
  WebOptionsWindow window;
  window.show();
  EXPECT_EQ(window.initial_mode().currentData().toUInt(), 0x42u);
  EXPECT_TRUE(window.frames_through_proxy().isChecked());
  EXPECT_TRUE(window.outer_proxy_name().isEnabled());
  EXPECT_EQ(window.outer_proxy_name().text(), "gate.example");
  EXPECT_EQ(window.outer_proxy_port().value(), 3128);
  EXPECT_EQ(window.tunnel_ports().text(), "8443");
  EXPECT_TRUE(window.local_styles().isChecked());
  // The open window does not watch the registry, so a value written now shows once Load is called
  // again.
  ASSERT_EQ(proxy.WriteDword(u"InitialPageTranslation", 0x1234), ERROR_SUCCESS);
  window.Load();
  EXPECT_EQ(window.initial_mode().currentIndex(), 0);
}

TEST_F(WebOptionsTest, OkAndApplyWriteWhatTheUserSetAndCancelWritesNothing) {
  {
    WebOptionsWindow window;
    window.show();
    window.initial_mode().setCurrentIndex(window.initial_mode().findData(0x4Au));
    QTest::mouseClick(&window.frames_through_proxy(), Qt::LeftButton);
    window.home_host().setText("  start.example  ");
    Click(window, QDialogButtonBox::Cancel);
    EXPECT_FALSE(window.isVisible());
  }
  EXPECT_FALSE(Proxy().ReadDword(u"InitialPageTranslation"));
  {
    WebOptionsWindow window;
    window.show();
    window.initial_mode().setCurrentIndex(window.initial_mode().findData(0x4Au));
    QTest::mouseClick(&window.frames_through_proxy(), Qt::LeftButton);
    Click(window, QDialogButtonBox::Apply);
    EXPECT_TRUE(window.isVisible());
    // Read while the window is still open: Apply has to write at once, not on closing.
    EXPECT_EQ(Proxy().ReadDword(u"InitialPageTranslation"), 0x4Au);
    EXPECT_EQ(Proxy().ReadDword(u"ProxyEnabled"), 1u);
    QTest::mouseClick(&window.local_styles(), Qt::LeftButton);
    window.home_host().setText("  start.example  ");
    window.translation_exclude().setText("*.intra");
    Click(window, QDialogButtonBox::Ok);
    EXPECT_FALSE(window.isVisible());
  }
  EXPECT_EQ(Proxy().ReadString(u"ProxyPrefs_HomeHost"), u"start.example");
  EXPECT_EQ(Proxy().ReadString(u"WebTranslatorProxyExclude"), u"*.intra");
  // The icon box was not touched; its 1 is there because Save writes all settings, changed or not.
  EXPECT_EQ(Proxy().ReadDword(u"ProxyPrefs_TaskBarIcon"), 1u);
  EXPECT_EQ(Engine().ReadDword(u"StoreEngineConfigurationLocally"), 1u);
}

}  // namespace
}  // namespace pellam::standins

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // QApplication picks its platform plugin while it is constructed, so the variable has to be set
  // first. GoogleTest has by then taken its own flags out of argv.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
