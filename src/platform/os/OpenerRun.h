#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/os/UniqueFd.h"

namespace platform::os {

// One run of the desktop's opener (xdg-open) on one target, watched so that its end is heard.
//
// xdg-open starts the program for the target and, where the desktop has none, ends a moment
// later with a failure status that only its standard error tells. A small process of ours, the
// watcher, starts it, waits for it and writes its exit status to a pipe, then ends. The opener
// runs in a session of its own with the signal dispositions and mask set back to the defaults;
// it and the program it starts hold none of our descriptors, and the watcher holds none but its
// end of the pipe (our window system connection, our database links and our lock file are
// ours alone), so the opened program never depends on us: it keeps running when this object or
// the whole program ends.
//
// Start forks the watcher; ReadyDescriptor becomes readable once the watcher has ended (on a
// kernel without pidfds: once it has written its report); Finish then reaps it without waiting
// and says how the opener ended. An unfinished run that goes
// stops its watcher only (the opener and what it opened run on) and reaps it, so no process of
// ours is left behind.
class OpenerRun {
 public:
  enum class Outcome {
    Opened,   // the opener ended with status 0
    Failed,   // it ended with another status, or could not be started
    Unknown,  // no status came (the watcher or the opener was killed)
  };

  // program: the opener's path (it is not looked up on the PATH); target: its one argument.
  // Null with the reason in error when no pipe or process could be made.
  static std::unique_ptr<OpenerRun> Start(const std::string& program, const std::string& target, std::string& error);
  ~OpenerRun();
  OpenerRun(const OpenerRun&) = delete;
  OpenerRun& operator=(const OpenerRun&) = delete;

  // Readable once the watcher has ended; owned by this object.
  int ReadyDescriptor() const;
  // Once ReadyDescriptor is readable: reaps the watcher and reads the opener's status; called
  // again it answers the same. Called while the watcher still runs it says Unknown and changes
  // nothing.
  Outcome Finish();
  pid_t WatcherPid() const { return watcher_; }

 private:
  OpenerRun(pid_t watcher, UniqueFd report, UniqueFd exited);

  pid_t watcher_;
  UniqueFd report_;  // the pipe's read end: the opener's wait status, as an int
  UniqueFd exited_;  // the watcher's pidfd, readable when it has ended; none on an old kernel
  bool reaped_ = false;
  Outcome outcome_ = Outcome::Unknown;
};

}  // namespace platform::os
