#include "tools/browser/busy/busy_window.h"

#include <xcb/xcb.h>

#include <cstdlib>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "framework/ui/window_placement.h"

namespace pellam::tools::browser {
namespace {

// How long a shown window may take to come up on the screen: it is then
// painted whether or not it came.
constexpr qint64 kShowLimitMs = 1000;

template <typename Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

}  // namespace

BusyWindow::BusyWindow()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("Halvorn"));
  // Wide enough for the caption beside the frame's buttons.
  setMinimumWidth(160);
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(QStringLiteral("起動中・・・"), this);
  text->setAlignment(Qt::AlignCenter);
  layout->addWidget(text);
  layout->setContentsMargins(18, 12, 18, 12);
}

std::optional<QRect> BusyWindow::ShownFrameOf(std::uint32_t window) {
  if (window == 0) return std::nullopt;
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return std::nullopt;
  xcb_connection_t* connection = x11->connection();
  // A minimised window is unmapped: only a viewable one counts as shown.
  XReply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window),
                                      nullptr),
      &std::free);
  if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
  XReply<xcb_get_geometry_reply_t> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr),
      &std::free);
  if (!geometry) return std::nullopt;
  XReply<xcb_translate_coordinates_reply_t> origin(
      xcb_translate_coordinates_reply(
          connection, xcb_translate_coordinates(connection, window, geometry->root, 0, 0), nullptr),
      &std::free);
  if (!origin) return std::nullopt;
  return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

QPoint BusyWindow::CentredPosition(QSize size, const std::optional<QRect>& owner,
                                   const QRect& work_area) {
  const QRect& over = owner ? *owner : work_area;
  return {over.left() + (over.width() - size.width()) / 2,
          over.top() + (over.height() - size.height()) / 2};
}

std::unique_ptr<BusyWindow> BusyWindow::Show(std::uint32_t owner) {
  std::unique_ptr<BusyWindow> window(new BusyWindow());
  window->adjustSize();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect work_area = screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
  window->move(CentredPosition(window->frameGeometry().size(), ShownFrameOf(owner), work_area));
  framework::FitWindowToScreens(*window);
  window->show();
  // The window is painted once it is on the screen: until the window system
  // says so, only its events are handled (input is not).
  QElapsedTimer waited;
  waited.start();
  while (!(window->windowHandle() && window->windowHandle()->isExposed()) &&
         waited.elapsed() < kShowLimitMs) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  }
  // Painting happens through the window's own update, once it is exposed.
  window->update();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  return window;
}

}  // namespace pellam::tools::browser
