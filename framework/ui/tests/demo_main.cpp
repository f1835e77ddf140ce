#include "framework/ui/tests/demo_app.h"

int main(int argc, char** argv) {
  pellam::demo::DemoApp app(argc, argv);
  return app.Run();
}
