// P21TranslationStyleManager: the translation-style manager
// ("P21TranslationStyleManager.Application"; styles/app).
#include "styles/app/style_manager_app.h"

int main(int argc, char** argv) {
  pellam::styles::StyleManagerApp app(argc, argv);
  return app.Run();
}
