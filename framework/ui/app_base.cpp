#include "framework/ui/app_base.h"

#include <filesystem>

#include <QAbstractEventDispatcher>
#include <QDesktopServices>
#include <QThread>
#include <QUrl>

#include "common/prefs/common_prefs_file.h"
#include "framework/app/exception_alert.h"
#include "framework/texts/ui_language_loader.h"
#include "framework/ui/alert_dialog.h"
#include "platform/com/com_guard.h"
#include "platform/com/transport/apartment_context.h"
#include "platform/storage/storage.h"
#include "platform/text/utf.h"

namespace pellam::framework {

// Events of objects on other threads reach notify too; only the
// user-interface thread's handlers count.
class AppBase::HandlerScope {
 public:
  explicit HandlerScope(AppBase& app)
      : app_(QThread::currentThread() == app.thread() ? &app : nullptr) {
    if (app_) ++app_->handlers_running_;
  }
  ~HandlerScope() {
    if (app_ && --app_->handlers_running_ == 0) app_->PostUnwoundWork();
  }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

 private:
  AppBase* app_;
};

AppBase::AppBase(int& argc, char** argv, ApplicationInfo info,
                 std::vector<LocalServerClass> classes)
    : QApplication(argc, argv), argc_(argc), argv_(argv), module_(std::move(classes), [this] {
        QMetaObject::invokeMethod(this, &QCoreApplication::quit, Qt::QueuedConnection);
      }) {
  SetApplicationInfo(std::move(info));
  // Style records cross to the engines as streams: every program can pass them.
  RegisterStorageIdl();
  idle_again_.setSingleShot(true);
  idle_again_.setInterval(0);
  connect(&idle_timer_, &QTimer::timeout, this, [] {});  // only wakes the loop
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          [this] { RunIdle(); });
}

AppBase::~AppBase() = default;

int AppBase::Run() {
  if (auto status = module_.HandleRegistration(argc_, argv_)) return *status;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ApartmentContext::Current()->SetPostHook([this] {
    QMetaObject::invokeMethod(
        this, [] { ApartmentContext::Current()->RunPending(); }, Qt::QueuedConnection);
  });
  int status = 0;
  try {
    if (!module_.Begin()) {
      const HRESULT hr = module_.HandOverCommand(CommandLineText());
      if (FAILED(hr)) status = ExitWithHresult(hr);
    } else {
      CommonPrefsFile prefs;
      LoadUiLanguage(prefs, UserLocaleName());
      if (StartApplication()) {
        if (IsEmbedding()) {
          QTimer::singleShot(startup_limit_, this, [this] {
            if (!module_.ever_locked()) quit();
          });
        }
        status = exec();
      } else {
        status = 1;
      }
      if (OnExitApplication() != 0 && status == 0) status = 1;
      unwound_work_.clear();
    }
  } catch (...) {
    // A start that fails ends the run; it never leaves the program half up.
    status = ExitWithHresult(HresultFromCurrentException());
  }
  module_.End();
  SetIdleTimer(false, 0);
  ApartmentContext::Current()->SetPostHook(nullptr);
  CoUninitialize();
  return status;
}

bool AppBase::notify(QObject* receiver, QEvent* event) {
  const HandlerScope scope(*this);
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ReportException(std::current_exception());
    return true;
  }
}

void AppBase::ReportException(std::exception_ptr exception) {
  ShowAlertRequest(ExceptionAlertFor(exception));
}

void AppBase::SetIdleTimer(bool on, int period_ms) {
  if (on == IsIdleTimerOn()) return;
  if (on) {
    idle_timer_.start(period_ms);
  } else {
    idle_timer_.stop();
  }
}

bool AppBase::IsEmbedding() const {
  return HasWholeSwitch(argc_, argv_, "Embedding") || HasWholeSwitch(argc_, argv_, "Automation");
}

std::u16string AppBase::CommandLineText() const {
  std::u16string text;
  for (int i = 1; i < argc_; ++i) {
    const std::string_view arg = argv_[i];
    if (arg.empty() || IsWholeSwitch(arg, "Embedding") || IsWholeSwitch(arg, "Automation")) {
      continue;
    }
    if (!text.empty()) text += u'|';
    // A relative name of an existing file or folder is made whole: the
    // running instance that may take it works in another folder.
    std::error_code error;
    const std::filesystem::path name(arg);
    if (name.is_relative() && std::filesystem::exists(name, error)) {
      text += ToUtf16(std::filesystem::absolute(name, error).lexically_normal().string());
    } else {
      text += ToUtf16(arg);
    }
  }
  return text;
}

bool AppBase::ShowHelp() const {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return false;
  const std::filesystem::path page = GetApplicationInfo().GetHelpPage(program.parent_path());
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page.string())));
}

void AppBase::RunWhenUnwound(std::function<void()> work) {
  unwound_work_.push_back(std::move(work));
  if (handlers_running_ == 0) PostUnwoundWork();
}

void AppBase::PostUnwoundWork() {
  if (unwound_work_.empty() || unwound_posted_) return;
  unwound_posted_ = true;
  QMetaObject::invokeMethod(
      this, [this] { RunUnwoundWork(); }, Qt::QueuedConnection);
}

void AppBase::RunUnwoundWork() {
  unwound_posted_ = false;
  // Posted from a nested loop, another handler still runs below this call:
  // the work waits until that one returns, which posts it again.
  if (handlers_running_ > 1) return;
  while (!unwound_work_.empty()) {
    const std::function<void()> work = std::move(unwound_work_.front());
    unwound_work_.pop_front();
    work();
  }
}

void AppBase::RunIdle() {
  // Idlers wait on calls as handlers do.
  const HandlerScope scope(*this);
  bool more = true;
  try {
    more = OnIdle();
  } catch (...) {
    // An idler's failure never ends idle processing.
  }
  // While an idler wants more, come back as soon as the loop is idle again.
  if (more && !idle_again_.isActive()) idle_again_.start();
}

}  // namespace pellam::framework
