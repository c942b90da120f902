#pragma once

#include <functional>

namespace platform::db {

// The statements whose database calls are running now, so that a stop can end them from another
// thread. The window thread is blocked inside such a call (a write that waits on a table lock
// returns only when its command timeout ends it); only a cancel sent from elsewhere (SQLCancel
// for an ODBC statement) ends it sooner. The watcher thread that a stop request wakes
// (platform/os/StopWatcher.h) calls CancelRunning.
//
// A statement is registered for the time of its calls by an InFlightCall on the stack of the
// thread that runs them, with what cancels it; what the cancel reaches (a statement handle) is
// freed only after that scope has ended. The registry's mutex is held while a cancel is sent, so
// a cancel never reaches a freed handle.
//
// Calls that began before the stop was requested are cancelled, again and again until they have
// returned: a cancel that arrives just before the driver has sent the statement finds nothing
// to cancel. A call that begins after the request is left alone (an ending program may still
// need a short call), but its timeout is cut to kSecondsAfterStop, so no call outlasts a stop
// by more than that.
class InFlightCall {
 public:
  // cancel ends the call from another thread; it must not throw, and the call's own thread
  // reports the outcome.
  explicit InFlightCall(std::function<void()> cancel);
  ~InFlightCall();
  InFlightCall(const InFlightCall&) = delete;
  InFlightCall& operator=(const InFlightCall&) = delete;

  // Whether the stop had already been requested when the call was registered.
  bool StartedAfterStop() const { return afterStop_; }

 private:
  std::function<void()> cancel_;
  bool afterStop_;
};

namespace InFlightCalls {

// The longest a statement begun after a stop request may run, in seconds.
constexpr int kSecondsAfterStop = 3;

// Sends the cancel to every registered call that began before the stop. True while such calls
// are still registered: the caller asks again shortly. Any thread; not from a signal handler.
bool CancelRunning();

// The timeout a statement is to run with: timeoutSeconds (0 = no limit) as it is, or, for a
// call begun after the stop, no more than kSecondsAfterStop.
int TimeoutFor(const InFlightCall& call, int timeoutSeconds);

}  // namespace InFlightCalls

}  // namespace platform::db
