// FetchAgent: one live fetch from an origin server (or an outer proxy): it
// connects, sends the request head and streams the request body from the
// browser's socket, then receives the response while its readers read it,
// each at its own position. While it has one reader, that reader's thread
// does the work as it reads (no thread is handed over to); once a second
// reader shares it or the recent-response table keeps it, a worker thread
// takes over and finishes it whoever reads. Every arrival, the end and a
// failure wake every reader. A failure (no connection, a reset, a time
// limit) is kept and raised to the readers at their next read, also after
// part of the response came: a cut response is never a whole one.
//
// Time limits: connecting, and each wait for the next bytes from the origin
// or from the browser's body. In streaming mode (one reader, the response
// not kept) bytes already read are dropped, so a large download does not
// pile up in memory. A kept fetch that grows past the table's size limit
// gives its slot up: with one reader it goes back to being driven by that
// reader, streaming; with none it ends, since nobody would read it.
//
// Threading: Read, Abort and the rest from any thread; the object lives as
// long as its worker or a reader holds it. Not guaranteed: an aborted
// fetch's partial bytes; bounded memory while two readers share a fetch
// (it keeps every byte for both).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "platform/base/unique_fd.h"
#include "web/response_bytes.h"

namespace pellam::web {

class RecentResponses;

struct FetchLimits {
  std::chrono::milliseconds connect{std::chrono::seconds(15)};
  std::chrono::milliseconds idle{std::chrono::seconds(60)};
};

// The request body as the worker sends it: the bytes already read with
// the head, then the rest from the browser's socket (a duplicate of it),
// up to `length` bytes, or to the end of the stream when no length is known.
struct RequestBody {
  std::string start;
  std::optional<std::uint64_t> length = 0;
  UniqueFd source;
};

struct OriginRequest {
  std::string host;  // where to connect: the origin or the outer proxy
  std::uint16_t port = 80;
  std::string head;  // request line, header lines, blank line
  RequestBody body;
};

class FetchAgent : public std::enable_shared_from_this<FetchAgent> {
 public:
  // Starts the worker. `recent` (may be null) is told when the fetch ends,
  // unless it ended first: the agent does not keep it alive.
  static std::shared_ptr<FetchAgent> Start(std::string key, OriginRequest request,
                                           FetchLimits limits,
                                           const std::shared_ptr<RecentResponses>& recent);
  ~FetchAgent();

  const std::string& key() const { return key_; }
  // Copies bytes from `position` on; waits until there are some; 0 at the
  // end. Raises the fetch's failure.
  std::size_t Read(std::uint64_t position, std::span<char> out);
  // The whole response, shared (for the recent-response table, once the
  // fetch ended well: nothing changes it any more).
  std::shared_ptr<const ResponseBytes> Bytes() const;

  // A second reader: the fetch goes on on a worker thread.
  void AddReader();
  // For the table: the fetch goes on on a worker thread, read or not, until
  // it ends or passes `limit` bytes. False, and nothing changes, when it
  // passed them already or streams.
  bool KeepUpTo(std::uint64_t limit);
  // Returns the readers left.
  int RemoveReader();
  // Drops bytes once read (only while one reader reads it).
  void SetStreaming();
  // Ends the fetch: the origin's socket is shut down and readers are woken
  // with a failure.
  void Abort();

 private:
  FetchAgent(std::string key, OriginRequest request, FetchLimits limits,
             std::weak_ptr<RecentResponses> recent);
  // One step of the fetch on the calling thread, which holds the right to
  // drive it: connecting and sending, or one receive; false at the end.
  bool Step();
  // Step, and Finish at the end or on a failure; false when finished.
  bool StepOrEnd();
  void SendRequest();
  void Finish(std::exception_ptr error);
  void ContinueInBackground();
  void RunInBackground();
  // The kept response passed its limit: the table lets it go, and the
  // readers left decide how it goes on (see above).
  void OutgrowTable();

  const std::string key_;
  const FetchLimits limits_;
  const std::weak_ptr<RecentResponses> recent_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // Shared with the table once finished; only the driver appends to it and
  // only a streaming reader drops from it.
  const std::shared_ptr<ResponseBytes> received_ = std::make_shared<ResponseBytes>();
  std::uint64_t keep_limit_ = 0;  // set while the table keeps the response
  bool done_ = false;
  bool aborted_ = false;
  std::atomic<bool> cancel_connect_{false};  // set with aborted_
  bool streaming_ = false;
  int readers_ = 0;
  std::exception_ptr error_;
  bool driving_ = false;     // a thread is in Step
  bool background_ = false;  // a worker drives, not the readers
  int origin_fd_ = -1;       // for Abort's shutdown; owned by the driver

  // Used by the driving thread only.
  OriginRequest request_;
  UniqueFd origin_;
  bool connected_ = false;
};

}  // namespace pellam::web
