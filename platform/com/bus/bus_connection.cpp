#include "platform/com/bus/bus_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <sdbus-c++/sdbus-c++.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace pellam::bus {
namespace {

constexpr char kPayloadSignature[] = "ayah";
constexpr std::uint64_t kNoTimeout = UINT64_MAX;

// The call whose reply the calling thread reads the connection for, if any.
thread_local const void* t_awaited = nullptr;

// sdbus-c++ 1.2 appends and reads byte arrays one element at a time; the raw
// message gives the single-copy sd-bus calls.
struct RawMessage : sdbus::Message {
  static sd_bus_message* Of(const sdbus::Message& message) {
    return static_cast<sd_bus_message*>(message.*(&RawMessage::msg_));
  }
};

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

void Check(int r, const char* what) {
  if (r < 0) throw BusError(std::string(what) + ": " + std::strerror(-r));
}

// A sealed memory file holding `payload`.
Fd WritePayloadFile(const Bytes& payload) {
  Fd fd(::memfd_create("pellam-payload", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd) Check(-errno, "memfd_create");
  std::size_t done = 0;
  while (done < payload.size()) {
    ssize_t n = ::write(fd.get(), payload.data() + done, payload.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Check(-errno, "write payload");
    done += static_cast<std::size_t>(n);
  }
  ::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  return fd;
}

Bytes ReadPayloadFile(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) < 0) Check(-errno, "fstat payload");
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kMaxLargePayload) {
    throw BusError("payload file refused");
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  if (size == 0) return {};
  // A file sealed against shrinking is mapped and copied once; any other is
  // read, since a peer could shrink a mapped file under us. The mapping is
  // populated at once: taking one fault per page costs more than the copy.
  const int seals = ::fcntl(fd, F_GET_SEALS);
  if (seals >= 0 && (seals & F_SEAL_SHRINK)) {
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapped != MAP_FAILED) {
      const auto* begin = static_cast<const std::uint8_t*>(mapped);
      Bytes bytes;
      try {
        bytes.assign(begin, begin + size);
      } catch (...) {
        ::munmap(mapped, size);
        throw;
      }
      ::munmap(mapped, size);
      return bytes;
    }
  }
  Bytes bytes(size);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Check(-errno, "read payload");
    if (n == 0) throw BusError("payload file shorter than announced");
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

// Appends `payload` inline, or as the file `file` when one was prepared.
void AppendPayload(sd_bus_message* m, const Bytes& payload, const Fd& file) {
  if (file) {
    Check(sd_bus_message_append_array(m, 'y', nullptr, 0), "append payload");
  } else {
    Check(sd_bus_message_append_array(m, 'y', payload.data(), payload.size()), "append payload");
  }
  Check(sd_bus_message_open_container(m, 'a', "h"), "append payload");
  if (file) {
    const int fd = file.get();
    Check(sd_bus_message_append_basic(m, 'h', &fd), "append payload");
  }
  Check(sd_bus_message_close_container(m), "append payload");
}

// Runs events handed out of the connection's processing, in order.
void RunEvents(std::vector<std::function<void()>>& events) {
  for (auto& event : events) {
    try {
      event();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "pellam bus: handler failed: %s\n", e.what());
    }
  }
  events.clear();
}

Fd PrepareFile(const Bytes& payload) {
  return payload.size() > kInlineLimit ? WritePayloadFile(payload) : Fd();
}

// The size of a payload file, or 0 when there is none.
std::size_t PayloadFileSize(const Fd& file) {
  if (!file) return 0;
  struct stat st {};
  if (::fstat(file.get(), &st) < 0) Check(-errno, "fstat payload");
  return static_cast<std::size_t>(st.st_size);
}

// Reads a payload: inline bytes into `bytes`, or a duplicate of its file.
void ReadPayload(sd_bus_message* m, Bytes& bytes, Fd& file) {
  const void* data = nullptr;
  std::size_t size = 0;
  Check(sd_bus_message_read_array(m, 'y', &data, &size), "read payload");
  const auto* begin = static_cast<const std::uint8_t*>(data);
  bytes.assign(begin, begin + size);
  Check(sd_bus_message_enter_container(m, 'a', "h"), "read payload");
  int fd = -1;
  if (sd_bus_message_read_basic(m, 'h', &fd) > 0) {
    file = Fd(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
    if (!file) Check(-errno, "dup payload file");
  }
  sd_bus_message_exit_container(m);
}

}  // namespace

struct BusConnection::Impl {
  std::unique_ptr<sdbus::IConnection> conn;
  std::string unique_name;
  // Guards conn and everything below; recursive because sdbus objects held by
  // states may be released while the bus thread holds it.
  std::recursive_mutex mu;
  bool closed = false;
  std::map<std::uint64_t, std::shared_ptr<PendingCall::State>> pending;
  std::vector<std::function<void()>> events;  // run by the bus thread, unlocked
  std::vector<PeerHandler> peer_handlers;
  std::vector<std::function<void()>> lost_handlers;
  // The process and the user behind a calling connection, as keys of loads.
  struct Peer {
    std::string process;
    std::string user;
  };
  std::map<std::string, Peer> peers;  // by unique name, until it leaves the bus
  // What the running incoming calls hold, by process and by user, and how
  // many run in all.
  struct Load {
    int calls = 0;
    std::size_t bytes = 0;
  };
  std::map<std::string, Load> loads;
  int running_calls = 0;
  Fd wake_fd;
  // Wakes the bus thread by a reply deadline that came after it last looked
  // (a call sent while it sleeps), without waking it at the send: the time
  // armed, if any, guarded by mu; cleared once the bus thread has looked
  // again after it went off.
  Fd timer_fd;
  std::optional<std::chrono::steady_clock::time_point> timer_at;
  std::atomic<bool> stop{false};
  std::thread thread;
  // Held while a thread processes the connection and then runs the events
  // that gave: the bus thread or one thread waiting for its reply (see
  // ReadUntilDone), so that events run in the order their messages came.
  // Taken before mu.
  std::mutex dispatch_mu;
  // Set while a waiting thread reads the connection beside the bus thread.
  std::atomic<bool> reader{false};

  void Wake() {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_fd.get(), &one, sizeof one);
  }
  // Makes sure the bus thread looks at its reply deadlines again by `when`
  // (under mu): arms the timer when nothing earlier is armed, else wakes it
  // now if the timer cannot be armed.
  void WakeBy(std::chrono::steady_clock::time_point when) {
    if (timer_at && *timer_at <= when) return;
    const auto since =
        std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch());
    itimerspec at{};
    at.it_value.tv_sec = static_cast<time_t>(since.count() / 1'000'000'000);
    at.it_value.tv_nsec = static_cast<long>(since.count() % 1'000'000'000);
    if (at.it_value.tv_sec == 0 && at.it_value.tv_nsec == 0) at.it_value.tv_nsec = 1;  // 0 disarms
    if (::timerfd_settime(timer_fd.get(), TFD_TIMER_ABSTIME, &at, nullptr) != 0) {
      Wake();
      return;
    }
    timer_at = when;
  }
  // Whether the bus thread must poll anew after a send without a reply
  // timeout (under mu): only when output waits; its poll already watches for
  // input.
  bool SendNeedsPoll() {
    try {
      return (conn->getEventLoopPollData().events & POLLOUT) != 0;
    } catch (const std::exception&) {
      return true;
    }
  }
  void Loop();
  // Processes what the connection has read and runs the events that gave,
  // under dispatch_mu. Returns the poll data for the next wait; throws what
  // processing throws (a broken connection).
  sdbus::IConnection::PollData Dispatch();
  // Waits for `state` by reading the connection on the calling thread
  // instead of being handed the reply by the bus thread. False, with nothing
  // done, when another thread reads already or the connection is closed or
  // broken: the caller then waits to be woken.
  bool ReadUntilDone(PendingCall::State& state);
  void FailPending(const std::string& name, const std::string& message);
  // The peer behind `sender`; asks the bus on its first call. Bus thread.
  const Peer& PeerOf(sd_bus_message* call, const std::string& sender);
  // Charges a call of `peer` carrying `size` bytes to a counted member or
  // not, or returns the error name refusing it. Under mu.
  const char* Admit(const Peer& peer, const ExportedMember& member, std::size_t size);
  // Gives back what Admit charged. Under mu.
  void Discharge(const Peer& peer, bool counted, std::size_t size);
  static int OnReply(sd_bus_message* m, void* userdata, sd_bus_error* error);
};

struct PendingCall::State {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  Reply reply;
  Fd reply_file;
  std::function<void()> on_done;
  // When set, a NoReply error after this instant is the call's timeout.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  std::weak_ptr<BusConnection::Impl> impl;
  // The wake descriptor of a thread reading the connection while it waits
  // for this reply, or -1; written to only under mu, so never once the
  // reader has let go of it.
  int reader_fd = -1;

  // Wakes a thread reading for this reply, unless it is the calling thread
  // (under mu).
  void WakeReader() {
    if (reader_fd < 0 || t_awaited == this) return;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(reader_fd, &one, sizeof one);
  }
};

struct IncomingCall::State {
  std::shared_ptr<BusConnection::Impl> impl;
  std::optional<sdbus::MethodCall> message;  // released under impl->mu
  // The exported object the call arrived at, kept until the reply is sent:
  // sd-bus checks the reply against the object's method table. Released
  // under impl->mu.
  std::shared_ptr<sdbus::IObject> object;
  std::string sender, path, member;
  BusConnection::Impl::Peer peer;
  Bytes payload;
  Fd payload_file;
  // What this call counts against its peer's loads (under impl->mu).
  bool charged_call = false;
  std::size_t charged_bytes = 0;

  void Send(const std::function<sdbus::MethodReply(const sdbus::MethodCall&)>& make);
  ~State();
};

struct BusExport::State {
  std::shared_ptr<BusConnection::Impl> impl;
  std::shared_ptr<sdbus::IObject> object;
  ~State() {
    std::lock_guard lock(impl->mu);
    object.reset();
  }
};

// ---- PendingCall ----

bool PendingCall::Done() const {
  std::lock_guard lock(state_->mu);
  return state_->done;
}

void PendingCall::Wait() {
  if (auto impl = state_->impl.lock(); impl && impl->ReadUntilDone(*state_)) return;
  std::unique_lock lock(state_->mu);
  state_->cv.wait(lock, [&] { return state_->done; });
}

Reply PendingCall::Take() {
  Wait();
  Reply reply = std::move(state_->reply);
  if (state_->reply_file) {
    try {
      reply.payload = ReadPayloadFile(state_->reply_file.get());
    } catch (const BusError& e) {
      reply = Reply{kErrorFailed, e.what(), {}};
    }
  }
  return reply;
}

// ---- IncomingCall ----

IncomingCall::IncomingCall(std::shared_ptr<State> state) : state_(std::move(state)) {}
IncomingCall::IncomingCall(IncomingCall&&) noexcept = default;
IncomingCall& IncomingCall::operator=(IncomingCall&&) noexcept = default;
IncomingCall::~IncomingCall() = default;

const std::string& IncomingCall::sender() const {
  return state_->sender;
}
const std::string& IncomingCall::process() const {
  return state_->peer.process;
}
const std::string& IncomingCall::path() const {
  return state_->path;
}
const std::string& IncomingCall::member() const {
  return state_->member;
}

const Bytes& IncomingCall::payload() {
  if (state_->payload_file) {
    state_->payload = ReadPayloadFile(state_->payload_file.get());
    state_->payload_file = Fd();
  }
  return state_->payload;
}

void IncomingCall::State::Send(
    const std::function<sdbus::MethodReply(const sdbus::MethodCall&)>& make) {
  bool wake = true;
  {
    std::lock_guard lock(impl->mu);
    if (!message) return;
    if (!impl->closed) {
      try {
        make(*message).send();
        wake = impl->SendNeedsPoll();
      } catch (const std::exception&) {
        // The caller has left the bus; nobody is waiting for this reply.
      }
    }
    message.reset();
    object.reset();
  }
  if (wake) impl->Wake();
}

IncomingCall::State::~State() {
  if (message) {
    Send([](const sdbus::MethodCall& m) {
      return m.createErrorReply(sdbus::Error(kErrorFailed, "call dropped without a reply"));
    });
  }
  std::lock_guard lock(impl->mu);
  object.reset();
  if (charged_call || charged_bytes > 0) impl->Discharge(peer, charged_call, charged_bytes);
}

void IncomingCall::Reply(const Bytes& payload) {
  Fd file;
  try {
    file = PrepareFile(payload);
  } catch (const BusError& e) {
    ReplyError(kErrorFailed, e.what());
    return;
  }
  state_->Send([&](const sdbus::MethodCall& m) {
    auto reply = m.createReply();
    AppendPayload(RawMessage::Of(reply), payload, file);
    return reply;
  });
}

void IncomingCall::ReplyError(const std::string& name, const std::string& message) {
  state_->Send(
      [&](const sdbus::MethodCall& m) { return m.createErrorReply(sdbus::Error(name, message)); });
}

// ---- BusExport ----

BusExport::BusExport(std::unique_ptr<State> state) : state_(std::move(state)) {}
BusExport::~BusExport() = default;

// ---- BusConnection ----

BusConnection::BusConnection(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::shared_ptr<BusConnection> BusConnection::OpenSession() {
  auto impl = std::make_shared<Impl>();
  try {
    impl->conn = sdbus::createSessionBusConnection();
    impl->unique_name = impl->conn->getUniqueName();
    Impl* raw = impl.get();
    impl->conn->addMatch(
        "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
        "member='NameOwnerChanged'",
        [raw](sdbus::Message& m) {
          std::string name, old_owner, new_owner;
          m >> name >> old_owner >> new_owner;
          if (name.empty() || name[0] != ':' || !new_owner.empty()) return;
          raw->peers.erase(name);
          for (const auto& handler : raw->peer_handlers) {
            raw->events.push_back([handler, name] { handler(name); });
          }
        },
        sdbus::floating_slot);
  } catch (const sdbus::Error& e) {
    throw BusError(std::string("cannot connect to the session bus: ") + e.what());
  }
  impl->wake_fd = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!impl->wake_fd) Check(-errno, "eventfd");
  // steady_clock is CLOCK_MONOTONIC: the deadlines arm the timer as they are.
  impl->timer_fd = Fd(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
  if (!impl->timer_fd) Check(-errno, "timerfd_create");
  impl->thread = std::thread([raw = impl.get()] { raw->Loop(); });
  return std::shared_ptr<BusConnection>(new BusConnection(std::move(impl)));
}

BusConnection::~BusConnection() {
  impl_->stop = true;
  impl_->Wake();
  impl_->thread.join();
  std::vector<std::function<void()>> leftover;
  {
    std::lock_guard lock(impl_->mu);
    impl_->closed = true;
    impl_->FailPending("org.freedesktop.DBus.Error.Disconnected", "connection closed");
    leftover.swap(impl_->events);
  }
  for (auto& event : leftover) event();
}

void BusConnection::Impl::Loop() {
  while (!stop) {
    sdbus::IConnection::PollData poll_data{};
    try {
      poll_data = Dispatch();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "pellam bus: %s\n", e.what());
      std::lock_guard dispatching(dispatch_mu);
      std::vector<std::function<void()>> ready;
      {
        std::lock_guard lock(mu);
        closed = true;
        FailPending("org.freedesktop.DBus.Error.Disconnected", "lost the bus connection");
        for (const auto& handler : lost_handlers) events.push_back(handler);
        ready.swap(events);
      }
      RunEvents(ready);
      return;
    }
    pollfd fds[3] = {{poll_data.fd, poll_data.events, 0},
                     {wake_fd.get(), POLLIN, 0},
                     {timer_fd.get(), POLLIN, 0}};
    ::poll(fds, 3, poll_data.getPollTimeout());
    for (const int i : {1, 2}) {
      if (fds[i].revents & POLLIN) {
        std::uint64_t count;
        [[maybe_unused]] ssize_t n = ::read(fds[i].fd, &count, sizeof count);
      }
    }
    // Every deadline sent so far is in what the loop asks of the connection
    // next: a call sent from now on arms the timer afresh.
    if (fds[2].revents & POLLIN) {
      std::lock_guard lock(mu);
      timer_at.reset();
    }
  }
}

sdbus::IConnection::PollData BusConnection::Impl::Dispatch() {
  std::lock_guard dispatching(dispatch_mu);
  sdbus::IConnection::PollData poll_data{};
  std::vector<std::function<void()>> ready;
  {
    std::lock_guard lock(mu);
    while (conn->processPendingRequest()) {
    }
    poll_data = conn->getEventLoopPollData();
    ready.swap(events);
  }
  RunEvents(ready);
  return poll_data;
}

bool BusConnection::Impl::ReadUntilDone(PendingCall::State& state) {
  // Woken when another thread handled the reply (or failed the call).
  thread_local const Fd woken(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!woken || reader.exchange(true)) return false;
  // Lets go of the reader's place however the wait ends.
  struct Reading {
    std::atomic<bool>& place;
    Reading(std::atomic<bool>& taken, const PendingCall::State& awaited) : place(taken) {
      t_awaited = &awaited;
    }
    ~Reading() {
      t_awaited = nullptr;
      place = false;
    }
  } reading(reader, state);
  {
    std::lock_guard lock(state.mu);
    if (state.done) return true;
    state.reader_fd = woken.get();
  }
  bool done = false;
  while (!done) {
    {
      std::lock_guard lock(mu);
      if (closed) break;
    }
    sdbus::IConnection::PollData poll_data{};
    try {
      poll_data = Dispatch();
    } catch (const std::exception&) {
      // The bus thread finds the loss too, and fails every call.
      Wake();
      break;
    }
    {
      std::lock_guard lock(state.mu);
      done = state.done;
    }
    if (done) break;
    // Input only: the bus thread sends output left waiting (woken here when
    // this thread's processing left some) and keeps the reply deadlines.
    if (poll_data.events & POLLOUT) Wake();
    pollfd fds[2] = {{poll_data.fd, POLLIN, 0}, {woken.get(), POLLIN, 0}};
    ::poll(fds, 2, -1);
    if (fds[1].revents & POLLIN) {
      std::uint64_t count;
      [[maybe_unused]] ssize_t n = ::read(woken.get(), &count, sizeof count);
    }
  }
  std::lock_guard lock(state.mu);
  state.reader_fd = -1;
  return state.done;
}

void BusConnection::Impl::FailPending(const std::string& name, const std::string& message) {
  for (auto& [cookie, state] : pending) {
    {
      std::lock_guard lock(state->mu);
      state->reply = Reply{name, message, {}};
      state->done = true;
      state->WakeReader();
    }
    state->cv.notify_all();
    if (state->on_done) events.push_back(std::move(state->on_done));
  }
  pending.clear();
}

const BusConnection::Impl::Peer& BusConnection::Impl::PeerOf(sd_bus_message* call,
                                                             const std::string& sender) {
  if (auto found = peers.find(sender); found != peers.end()) return found->second;
  // Unknown to the bus (the connection left meanwhile): the connection
  // stands for its process, and for a user of its own.
  Peer peer{"process of " + sender, "user of " + sender};
  sd_bus_creds* creds = nullptr;
  if (sd_bus_get_name_creds(sd_bus_message_get_bus(call), sender.c_str(),
                            SD_BUS_CREDS_PID | SD_BUS_CREDS_EUID, &creds) >= 0) {
    pid_t pid = 0;
    uid_t uid = 0;
    if (sd_bus_creds_get_pid(creds, &pid) >= 0) peer.process = "process " + std::to_string(pid);
    if (sd_bus_creds_get_euid(creds, &uid) >= 0) peer.user = "user " + std::to_string(uid);
    sd_bus_creds_unref(creds);
  }
  return peers.emplace(sender, std::move(peer)).first->second;
}

const char* BusConnection::Impl::Admit(const Peer& peer, const ExportedMember& member,
                                       std::size_t size) {
  Load& process = loads[peer.process];
  Load& user = loads[peer.user];
  const char* refused = nullptr;
  if (size > member.max_payload || process.bytes + size > kMaxPayloadBytesPerPeer) {
    refused = kErrorTooLarge;
  } else if (member.counted &&
             (process.calls >= kMaxCallsPerPeer || user.calls >= kMaxCallsPerUser ||
              running_calls >= kMaxCallsRunning)) {
    refused = kErrorBusy;
  }
  if (refused) {
    Discharge(peer, false, 0);  // forgets loads made empty by the look-up
    return refused;
  }
  const int counted = member.counted ? 1 : 0;
  process.calls += counted;
  process.bytes += size;
  user.calls += counted;
  running_calls += counted;
  return nullptr;
}

void BusConnection::Impl::Discharge(const Peer& peer, bool counted, std::size_t size) {
  for (const std::string* key : {&peer.process, &peer.user}) {
    auto found = loads.find(*key);
    if (found == loads.end()) continue;
    found->second.calls -= counted ? 1 : 0;
    if (key == &peer.process) found->second.bytes -= size;
    if (found->second.calls == 0 && found->second.bytes == 0) loads.erase(found);
  }
  running_calls -= counted ? 1 : 0;
}

int BusConnection::Impl::OnReply(sd_bus_message* m, void* userdata, sd_bus_error*) {
  auto* impl = static_cast<Impl*>(userdata);
  std::uint64_t cookie = 0;
  sd_bus_message_get_reply_cookie(m, &cookie);
  auto it = impl->pending.find(cookie);
  if (it == impl->pending.end()) return 0;
  auto state = std::move(it->second);
  impl->pending.erase(it);
  {
    std::lock_guard lock(state->mu);
    if (sd_bus_message_is_method_error(m, nullptr)) {
      const sd_bus_error* error = sd_bus_message_get_error(m);
      state->reply.error_name = error->name ? error->name : kErrorFailed;
      state->reply.error_message = error->message ? error->message : "";
      // sd-bus answers a call it gave up waiting for with NoReply, as the bus
      // does for a callee that left without replying: the time tells them apart.
      if (state->deadline && std::chrono::steady_clock::now() >= *state->deadline &&
          sd_bus_error_has_name(error, SD_BUS_ERROR_NO_REPLY)) {
        state->reply.error_name = kErrorTimeout;
      }
    } else if (!sd_bus_message_has_signature(m, kPayloadSignature)) {
      state->reply.error_name = kErrorFailed;
      state->reply.error_message = "reply of an unexpected shape";
    } else {
      try {
        ReadPayload(m, state->reply.payload, state->reply_file);
      } catch (const BusError& e) {
        state->reply = Reply{kErrorFailed, e.what(), {}};
      }
    }
    state->done = true;
  }
  // The waiter is woken once the bus thread has let go of the connection's
  // lock, which a caller sending its next call would otherwise block on.
  impl->events.push_back([state] {
    {
      std::lock_guard lock(state->mu);
      state->WakeReader();
    }
    state->cv.notify_all();
    if (state->on_done) std::exchange(state->on_done, nullptr)();
  });
  return 1;
}

const std::string& BusConnection::UniqueName() const {
  return impl_->unique_name;
}

bool BusConnection::RequestName(const std::string& name) {
  std::lock_guard lock(impl_->mu);
  try {
    impl_->conn->requestName(name);
  } catch (const sdbus::Error& e) {
    if (e.getName() == "org.freedesktop.DBus.Error.FileExists" ||
        e.getName() == "System.Error.EEXIST") {
      return false;
    }
    throw BusError(e.what());
  }
  impl_->Wake();
  return true;
}

void BusConnection::ReleaseName(const std::string& name) {
  std::lock_guard lock(impl_->mu);
  try {
    impl_->conn->releaseName(name);
  } catch (const sdbus::Error&) {
    // Not ours (any more): nothing to release.
  }
  impl_->Wake();
}

std::string BusConnection::NameOwner(const std::string& name) {
  std::lock_guard lock(impl_->mu);
  std::string owner;
  try {
    auto proxy = sdbus::createProxy(*impl_->conn, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    auto call = proxy->createMethodCall("org.freedesktop.DBus", "GetNameOwner");
    call << name;
    auto reply = proxy->callMethod(call);
    reply >> owner;
  } catch (const sdbus::Error& e) {
    if (e.getName() != "org.freedesktop.DBus.Error.NameHasNoOwner") {
      impl_->Wake();
      throw BusError(e.what());
    }
  }
  impl_->Wake();
  return owner;
}

pid_t BusConnection::NameOwnerProcess(const std::string& name) {
  std::lock_guard lock(impl_->mu);
  std::uint32_t pid = 0;
  try {
    auto proxy = sdbus::createProxy(*impl_->conn, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    auto call = proxy->createMethodCall("org.freedesktop.DBus", "GetConnectionUnixProcessID");
    call << name;
    auto reply = proxy->callMethod(call);
    reply >> pid;
  } catch (const sdbus::Error&) {
    pid = 0;
  }
  impl_->Wake();
  return static_cast<pid_t>(pid);
}

std::unique_ptr<BusExport> BusConnection::Export(const std::string& path,
                                                 const std::vector<ExportedMember>& members,
                                                 CallHandler handler) {
  auto state = std::make_unique<BusExport::State>();
  state->impl = impl_;
  auto shared_handler = std::make_shared<CallHandler>(std::move(handler));
  {
    std::lock_guard lock(impl_->mu);
    try {
      state->object = sdbus::createObject(*impl_->conn, path);
      std::weak_ptr<sdbus::IObject> weak_object = state->object;
      for (const auto& member : members) {
        state->object->registerMethod(
            kInterface, member.name, kPayloadSignature, kPayloadSignature,
            [weak = std::weak_ptr<Impl>(impl_), weak_object, shared_handler,
             member](sdbus::MethodCall message) {
              auto impl = weak.lock();
              if (!impl) return;
              auto call = std::make_shared<IncomingCall::State>();
              call->impl = impl;
              call->object = weak_object.lock();
              call->sender = message.getSender();
              call->path = message.getPath();
              call->member = message.getMemberName();
              std::size_t size = 0;
              try {
                ReadPayload(RawMessage::Of(message), call->payload, call->payload_file);
                size = call->payload.size() + PayloadFileSize(call->payload_file);
              } catch (const BusError& e) {
                message.createErrorReply(sdbus::Error(kErrorFailed, e.what())).send();
                return;
              }
              // Runs on the bus thread under impl->mu: charge the sender.
              call->peer = impl->PeerOf(RawMessage::Of(message), call->sender);
              if (const char* refused = impl->Admit(call->peer, member, size)) {
                message.createErrorReply(sdbus::Error(refused, "call refused: over the caller's limits"))
                    .send();
                return;
              }
              call->charged_call = member.counted;
              call->charged_bytes = size;
              call->message.emplace(std::move(message));
              impl->events.push_back(
                  [shared_handler, call] { (*shared_handler)(IncomingCall(call)); });
            });
      }
      state->object->finishRegistration();
    } catch (const sdbus::Error& e) {
      throw BusError(e.what());
    }
  }
  impl_->Wake();
  return std::unique_ptr<BusExport>(new BusExport(std::move(state)));
}

PendingCall BusConnection::CallAsync(const std::string& destination, const std::string& path,
                                     const std::string& member, const Bytes& payload,
                                     std::function<void()> on_done, bool auto_start,
                                     std::chrono::milliseconds timeout) {
  auto state = std::make_shared<PendingCall::State>();
  state->on_done = std::move(on_done);
  state->impl = impl_;
  if (timeout.count() > 0) state->deadline = std::chrono::steady_clock::now() + timeout;
  PendingCall call(state);
  std::optional<Reply> failure;
  bool wake = true;
  Fd file;
  try {
    file = PrepareFile(payload);
  } catch (const BusError& e) {
    failure = Reply{kErrorFailed, e.what(), {}};
  }
  if (!failure) {
    std::lock_guard lock(impl_->mu);
    if (impl_->closed) {
      failure = Reply{"org.freedesktop.DBus.Error.Disconnected", "connection closed", {}};
    } else {
      sd_bus* bus = nullptr;  // the connection's, which outlives the message
      try {
        auto proxy = sdbus::createProxy(*impl_->conn, destination, path);
        auto message = proxy->createMethodCall(kInterface, member);
        sd_bus_message* raw = RawMessage::Of(message);
        bus = sd_bus_message_get_bus(raw);
        if (!auto_start) Check(sd_bus_message_set_auto_start(raw, 0), "set auto start");
        AppendPayload(raw, payload, file);
        const std::uint64_t timeout_us =
            timeout.count() > 0
                ? static_cast<std::uint64_t>(
                      std::chrono::duration_cast<std::chrono::microseconds>(timeout).count())
                : kNoTimeout;
        message.send(reinterpret_cast<void*>(&Impl::OnReply), impl_.get(), timeout_us,
                     sdbus::floating_slot);
        std::uint64_t cookie = 0;
        Check(sd_bus_message_get_cookie(raw, &cookie), "message cookie");
        impl_->pending.emplace(cookie, state);
        // A reply deadline changes when the bus thread must look again: by
        // the timer, so that a call does not wake it at once.
        wake = impl_->SendNeedsPoll();
        if (!wake && state->deadline) impl_->WakeBy(*state->deadline);
      } catch (const std::exception& e) {
        // A send that finds the connection broken fails as the calls already
        // waiting on it will, once the bus thread sees the loss.
        const bool lost = bus && sd_bus_is_open(bus) <= 0;
        failure =
            Reply{lost ? "org.freedesktop.DBus.Error.Disconnected" : kErrorFailed, e.what(), {}};
      }
    }
  }
  if (failure) {
    {
      std::lock_guard lock(state->mu);
      state->reply = std::move(*failure);
      state->done = true;
    }
    if (state->on_done) std::exchange(state->on_done, nullptr)();
    return call;
  }
  if (wake) impl_->Wake();
  return call;
}

void BusConnection::OnLost(std::function<void()> handler) {
  {
    std::lock_guard lock(impl_->mu);
    if (!impl_->closed) {
      impl_->lost_handlers.push_back(std::move(handler));
      return;
    }
  }
  handler();
}

void BusConnection::OnPeerGone(PeerHandler handler) {
  std::lock_guard lock(impl_->mu);
  impl_->peer_handlers.push_back(std::move(handler));
}

}  // namespace pellam::bus
