/*
 * Fills the ToolDesktop functions with X server requests, bus name lookups and child processes.
 * Each window request opens its own X connection and drops it on return, so no X state outlives a
 * call. Programs and file openers are started through one shared list of children, whichever of
 * the two functions was called. A missing display, a failed bus lookup or a start that throws
 * system_error comes back as 0, false or no action.
 */
#include "tools/browser/tool_desktop.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/com/bus/bus_connection.h"
#include "platform/com/transport/class_registration.h"
#include "platform/com/transport/com_transport.h"
#include "platform/sys/process.h"

namespace pellam::tools::browser {
namespace {

// A connection to the X server named by DISPLAY; null without one.
struct XDisplay {
  struct Closer {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
  };
  std::unique_ptr<xcb_connection_t, Closer> connection;
  xcb_window_t root = 0;

  static XDisplay Open() {
    XDisplay display;
    if (std::getenv("DISPLAY") == nullptr) return display;
    int screen_number = 0;
    display.connection.reset(xcb_connect(nullptr, &screen_number));
    // xcb_connect returns an object even when the connection fails, so this test decides. The
    // failed object must still be disconnected, which reset does.
    if (xcb_connection_has_error(display.connection.get())) {
      display.connection.reset();
      return display;
    }
    xcb_screen_iterator_t screens =
        xcb_setup_roots_iterator(xcb_get_setup(display.connection.get()));
    // Screens can only be stepped through: for DISPLAY ":0.1" screen_number is 1 and one step
    // reaches the second screen. When the list ends too early, root stays 0 and the display tests
    // as false.
    for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem > 0) display.root = screens.data->root;
    return display;
  }

  explicit operator bool() const { return connection && root != 0; }

  // Sends the request and waits for its reply at once, so each name costs a round trip. The 0 lets
  // the server create an atom that does not exist yet; XCB_ATOM_NONE therefore means that the
  // request failed.
  xcb_atom_t Atom(const char* name) const {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection.get(), 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection.get(), cookie, nullptr), &std::free);
    return reply ? reply->atom : XCB_ATOM_NONE;
  }

  // The bytes of a window's property; empty when it has none.
  std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const {
    // The length counts 32-bit units, so 1u << 16 asks for at most 256 KiB and a longer value is
    // cut there. A property of another type than the one asked for arrives without bytes and reads
    // as empty.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection.get(), 0, window, property, type, 0, 1u << 16);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection.get(), cookie, nullptr), &std::free);
    if (!reply) return {};
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return std::string(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
  }
};

std::uint32_t WindowByTitle(const std::string& title) {
  const XDisplay display = XDisplay::Open();
  if (!display) return 0;
  const std::string clients =
      display.Property(display.root, display.Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
  const xcb_atom_t net_name = display.Atom("_NET_WM_NAME");
  const xcb_atom_t utf8 = display.Atom("UTF8_STRING");
  // The property is an array of 32-bit ids: 12 bytes hold ids at offsets 0, 4 and 8. The sum in
  // the condition keeps a partial id at the end from being read, and memcpy avoids relying on the
  // alignment of the string's bytes.
  for (std::size_t at = 0; at + sizeof(xcb_window_t) <= clients.size();
       at += sizeof(xcb_window_t)) {
    xcb_window_t window;
    std::memcpy(&window, clients.data() + at, sizeof window);
    std::string name = display.Property(window, net_name, utf8);
    // Windows without a UTF-8 name are compared by the older WM_NAME. The first window in the list
    // whose name equals the title byte for byte wins.
    if (name.empty()) name = display.Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    if (name == title) return window;
  }
  return 0;
}

void BringForward(std::uint32_t window) {
  const XDisplay display = XDisplay::Open();
  if (!display) return;
  // Asking the window manager to activate the window also restores it when
  // it is minimised; the source 2 says a tool of the user asks.
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = display.Atom("_NET_ACTIVE_WINDOW");
  message.data.data32[0] = 2;
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_map_window(display.connection.get(), window);
  // The event goes to the root window with these masks because that is where a window manager
  // listens for requests of clients; the window meant is named inside the message.
  xcb_send_event(display.connection.get(), 0, display.root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  // xcb queues requests locally, so they must be sent before `display` closes the connection on
  // return.
  xcb_flush(display.connection.get());
}

// The programs started so far: the tools run on their own, and those that
// have ended are reaped at the next start.
class Children {
 public:
  bool Start(const std::string& program, const std::vector<std::string>& args) {
    std::erase_if(started_, [](Process& child) { return child.Wait(0).has_value(); });
    try {
      started_.push_back(Process::Start(program, args));
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }

 private:
  std::vector<Process> started_;
};

// A program on the PATH; empty when there is none.
std::filesystem::path OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin:/bin";
  while (!rest.empty()) {
    // For "/usr/bin:/bin" the colon is at 8, which gives "/usr/bin"; removing 9 characters leaves
    // "/bin", where find returns npos, substr takes the whole rest and the loop ends. An empty
    // entry between two colons yields the bare name, looked up in the current directory.
    const std::size_t colon = rest.find(':');
    const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

}  // namespace

ToolDesktop DefaultToolDesktop() {
  ToolDesktop desktop;
  desktop.program_running = [](const std::string& program) {
    try {
      // A program counts as running when its bus name has an owner.
      return !ComTransport::Get().bus().NameOwner(BusNameForProgram(program)).empty();
    } catch (const std::exception&) {
      return false;
    }
  };
  desktop.window_by_title = WindowByTitle;
  desktop.bring_forward = BringForward;
  // std::function copies what it holds, so both lambdas share the list by pointer. It lives until
  // the last copy of either function is gone.
  auto children = std::make_shared<Children>();
  desktop.start_program = [children](const std::string& program,
                                     const std::vector<std::string>& args) {
    return children->Start(program, args);
  };
  desktop.open_file = [children](const std::string& file) {
    // The search is repeated on each call, so nothing is remembered when xdg-open is absent. A
    // true result says that xdg-open was started, not that the file was opened.
    const std::filesystem::path opener = OnPath("xdg-open");
    return !opener.empty() && children->Start(opener.string(), {file});
  };
  desktop.pause = [](std::chrono::milliseconds length) { std::this_thread::sleep_for(length); };
  return desktop;
}

}  // namespace pellam::tools::browser
