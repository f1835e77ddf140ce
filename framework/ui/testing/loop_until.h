// Waiting in a window test: runs the Qt event loop, blocking between events
// as a program's own loop does (so that idle processing runs), until a
// condition holds. GUI thread only.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace pellam::framework::testing {

// Runs the event loop until `done` holds; false once `limit` has passed
// (the default only bounds a failing test).
template <typename Done>
bool LoopUntil(Done&& done, std::chrono::milliseconds limit = std::chrono::minutes(1)) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(20);
  QTimer::singleShot(limit, &loop, &QEventLoop::quit);
  if (!done()) loop.exec();
  return done();
}

}  // namespace pellam::framework::testing
