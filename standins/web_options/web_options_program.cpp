/*
 * Runs the applet as a single instance, with a local socket name as the lock. A start first tries
 * to connect to that name; success means another applet answers, and this one exits with 0.
 * Otherwise it listens on the name itself, and a connection arriving later shows and raises its
 * window.
 */
#include "standins/web_options/web_options_program.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <cstdio>

#include "platform/fs/suite_paths.h"
#include "standins/web_options/web_options_window.h"

namespace pellam::standins {

int RunWebOptionsProgram(int argc, char** argv) {
  QApplication app(argc, argv);
  QString name;
  try {
    name = QString::fromStdString((PrivateRuntimeFolder() / "web-translator-options").string());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "P21WebTranslatorOptions: %s\n", e.what());
    return 1;
  }
  {
    // One that runs already is asked to come forward.
    QLocalSocket running;
    running.connectToServer(name);
    if (running.waitForConnected(2000)) {
      running.write("raise\n");
      running.waitForBytesWritten(2000);
      running.disconnectFromServer();
      return 0;
    }
  }
  QLocalServer server;
  // Set before listen, since the option applies when the socket is created.
  server.setSocketOptions(QLocalServer::UserAccessOption);
  // A socket file left by an applet that died is taken over.
  QLocalServer::removeServer(name);
  if (!server.listen(name)) {
    std::fprintf(stderr, "P21WebTranslatorOptions: %s\n", qPrintable(server.errorString()));
    return 1;
  }
  WebOptionsWindow window;
  QObject::connect(&server, &QLocalServer::newConnection, &window, [&] {
    // The connection is itself the request: the bytes sent are not read.
    while (QLocalSocket* asking = server.nextPendingConnection()) {
      QObject::connect(asking, &QLocalSocket::disconnected, asking, &QObject::deleteLater);
      window.showNormal();
      window.raise();
      window.activateWindow();
    }
  });
  window.show();
  return app.exec();
}

}  // namespace pellam::standins
