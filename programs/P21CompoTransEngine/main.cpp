// P21CompoTransEngine: the composite engine server, which chains two
// installed engines through a pivot language.
#include "composite/composite_server.h"

int main(int argc, char** argv) {
  // The locator class joins the served classes once it is built.
  return pellam::composite::RunCompositeServer(argc, argv, {});
}
