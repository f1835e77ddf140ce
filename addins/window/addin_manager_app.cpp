/*
 * Builds the document and, when one is needed, the window, and ties them to COM objects, message
 * boxes and one shared wait. StartApplication sets the hooks and makes the document first, then
 * takes one of three roads: stay for a client, show the window, or clear the settings and quit.
 * The client's activate hook and the start-menu road meet in ActivateMainWindow.
 */
#include "addins/window/addin_manager_app.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "addins/addin_removal.h"
#include "framework/app/application_info.h"
#include "platform/com/class_factory.h"

namespace pellam::addins {
namespace {

constexpr const char* kCaption = "アドイン設定";
constexpr const char* kClearQuestion = "アドイン設定で設定した情報をクリアします。";

std::vector<LocalServerClass> Classes() {
  LocalServerClass manager;
  manager.info = {CLSID_HnxAddinManager, kAddinManagerProgId, u"Pellam2020 AddinManagerExe Class"};
  manager.make_factory = [] {
    return ComPtr<IClassFactory>(MakeClassFactory<AddinManagerObject>());
  };
  return {manager};
}

QMessageBox::Icon IconOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kError:
      return QMessageBox::Critical;
    case MessageIcon::kQuestion:
      return QMessageBox::Question;
    case MessageIcon::kInformation:
      return QMessageBox::Information;
    case MessageIcon::kWarning:
      // Leaves the switch for the return below, which also covers a value outside the enum.
      break;
  }
  return QMessageBox::Warning;
}

}  // namespace

AddinManagerApp::AddinManagerApp(int& argc, char** argv)
    : AppBase(argc, argv,
              framework::ApplicationInfo(u"AddinManager",
                                         {u"アドイン設定", u"アドイン設定", u"アドイン設定"}),
              Classes()),
      switches_(AddinSwitchesOf(argc, argv)) {
  // Closing the window gives up the user's control; the locks decide.
  setQuitOnLastWindowClosed(false);
}

AddinManagerApp::~AddinManagerApp() = default;

void AddinManagerApp::ShowMessageBox(const AddinMessage& message, QWidget* parent) {
  QMessageBox box(IconOf(message.icon), QString::fromStdString(message.caption),
                  QString::fromStdString(message.text), QMessageBox::Ok,
                  parent && parent->isVisible() ? parent : nullptr);
  box.exec();
}

bool AddinManagerApp::ClearAllSettings(AddinDocument& document, bool silence, QWidget* parent) {
  if (!silence) {
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(kCaption),
                    QString::fromUtf8(kClearQuestion), QMessageBox::Ok | QMessageBox::Cancel,
                    parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.button(QMessageBox::Cancel)->setText(QString::fromUtf8("キャンセル"));
    // Closing the box or pressing Escape counts as Cancel, and nothing is removed.
    if (box.exec() != QMessageBox::Ok) return false;
  }
  (void)RemoveAllAddins(document, false, true, true);
  return true;
}

bool AddinManagerApp::StartApplication() {
  AddinManagerHooks hooks;
  hooks.activate = [this] { ActivateMainWindow(); };
  hooks.open_file = [](const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  };
  hooks.lock = [this] { module().Lock(); };
  hooks.unlock = [this] { module().Unlock(); };
  // The hooks belong to the class, not to one object, and go in before ActivateMainWindow below
  // can make an object.
  AddinManagerObject::SetHooks(std::move(hooks));

  AddinDocumentOptions options;
  options.screenshot = switches_.screenshot;
  options.messages = [this](const AddinMessage& message) {
    // window_ is read at each message, so one raised before the window exists gets a null parent.
    ShowMessageBox(message, window_.get());
  };
  options.limits.keep_waiting = [this] { return wait_.KeepWaiting(); };
  document_ = std::make_unique<AddinDocument>(std::move(options));
  // The document is ready by now, as a client may bring the window forward later.
  if (IsEmbedding()) return true;
  if (switches_.start_menu) {
    ActivateMainWindow();
    return true;
  }
  (void)ClearAllSettings(*document_, switches_.silence, nullptr);
  // No view command surrounds this road, so the wait's dialog has to be closed here.
  wait_.Finish();
  // Posted for the event loop to handle: quit() called directly before the loop runs would have no
  // effect.
  QMetaObject::invokeMethod(this, &QCoreApplication::quit, Qt::QueuedConnection);
  return true;
}

void AddinManagerApp::ActivateMainWindow() {
  if (!window_) {
    // Closing hides the window but keeps this object, so the position is restored once, at
    // creation, and later activations reuse the window.
    window_ = std::make_unique<MainWindow>(*document_, wait_, [this] { user_control_.reset(); });
    window_->RestoreWindowPosition();
  }
  if (window_->isMinimized()) {
    window_->showNormal();
  } else {
    // show() does nothing on a window already visible; hiding it first makes it appear anew.
    window_->hide();
    window_->show();
  }
  window_->raise();
  window_->activateWindow();
  // Closing the window stopped the timer; a reopened window refreshes at once and starts it again.
  // A new window's timer already runs.
  if (!window_->view()->IsRefreshing()) window_->view()->RefreshStates();
  if (!user_control_) user_control_ = MakeComObject<AddinManagerObject>();
}

int AddinManagerApp::OnExitApplication() {
  // The window goes first, because its view holds references to the document.
  window_.reset();
  document_.reset();
  return 0;
}

}  // namespace pellam::addins
