// The proxy's options applet: a program of its own
// ("P21WebTranslatorOptions", beside the proxy's program) where the user
// edits the proxy's settings. Opening it while it runs brings its window
// forward instead (the applet itself sees to that).
// Threading: any thread. Not guaranteed: that the applet shows (a failure
// to start it is ignored, as the page is served either way).
#pragma once

namespace pellam::web {

void OpenOptionsApplet();

}  // namespace pellam::web
