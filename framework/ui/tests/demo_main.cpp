#include <chrono>

#include "framework/ui/tests/demo_app.h"

int main(int argc, char** argv) {
  pellam::framework::demo::DemoApp app(argc, argv);
  // "-StartupLimitMs=<n>" shortens the wait of a COM start for the tests.
  const QString limit = QStringLiteral("-StartupLimitMs=");
  for (const QString& arg : app.arguments()) {
    if (arg.startsWith(limit))
      app.SetStartupLimit(std::chrono::milliseconds(arg.mid(limit.size()).toInt()));
  }
  return app.Run();
}
