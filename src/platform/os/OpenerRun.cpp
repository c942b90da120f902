#include "platform/os/OpenerRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

extern char** environ;

namespace platform::os {

namespace {

// The watcher's end of the pipe, moved here in the watcher (0 to 2 stay the standard streams).
constexpr int kReportFd = 3;
// Reported when the opener could not be started at all, as a shell reports a missing command.
constexpr int kNotStarted = 127 << 8;

// Everything the watcher needs, made before the fork: between fork and exec of a threaded
// program only async-signal-safe calls may run, so nothing is allocated there.
struct WatcherPlan {
  const char* program;
  char* const* argv;
  const posix_spawnattr_t* attributes;
  int reportFd;
  int descriptorLimit;  // for closing one by one where close_range is missing
};

[[noreturn]] void RunWatcher(const WatcherPlan& plan) {
  // Our handlers are the parent's (they write to its pipes): back to the defaults here. A parent
  // that has gone must not end the watcher through SIGPIPE before it has reaped the opener; and
  // the opener's status must not be reaped away from it.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    struct sigaction current {};
    if (::sigaction(signalNumber, nullptr, &current) != 0) continue;
    if (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN) ::sigaction(signalNumber, &byDefault, nullptr);
  }
  ::sigaction(SIGCHLD, &byDefault, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, nullptr);

  // Keep nothing of the parent's but the standard streams and the report pipe: a copy of its
  // window system connection, database sockets or lock file held here would outlive it.
  if (plan.reportFd != kReportFd && ::dup3(plan.reportFd, kReportFd, O_CLOEXEC) < 0) ::_exit(1);
  if (::close_range(kReportFd + 1, ~0U, 0) != 0)
    for (int fd = kReportFd + 1; fd < plan.descriptorLimit; ++fd) ::close(fd);

  int status = kNotStarted;
  pid_t opener = -1;
  if (::posix_spawn(&opener, plan.program, nullptr, plan.attributes, plan.argv, environ) == 0) {
    while (::waitpid(opener, &status, 0) < 0) {
      if (errno != EINTR) ::_exit(1);  // no status to tell
    }
  }
  ssize_t written;
  do {
    written = ::write(kReportFd, &status, sizeof status);
  } while (written < 0 && errno == EINTR);
  ::_exit(0);
}

int DescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > INT_MAX)
    return 65536;
  return static_cast<int>(limit.rlim_cur);
}

// The opener's start: a session of its own (a terminal's Ctrl+C or hang-up for us is none for
// it) and the signal mask and dispositions a freshly started program expects, not ours.
class OpenerAttributes {
 public:
  OpenerAttributes() {
    ready_ = ::posix_spawnattr_init(&attributes_) == 0;
    if (!ready_) return;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    ready_ = ::posix_spawnattr_setflags(&attributes_,
                                        POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
             ::posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
             ::posix_spawnattr_setsigdefault(&attributes_, &all) == 0;
  }
  ~OpenerAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  OpenerAttributes(const OpenerAttributes&) = delete;
  OpenerAttributes& operator=(const OpenerAttributes&) = delete;

  bool Ready() const { return ready_; }
  const posix_spawnattr_t* Get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
  bool ready_ = false;
};

}  // namespace

std::unique_ptr<OpenerRun> OpenerRun::Start(const std::string& program, const std::string& target, std::string& error) {
  OpenerAttributes attributes;
  if (!attributes.Ready()) {
    error = "cannot prepare the start of " + program;
    return nullptr;
  }
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  std::string programCopy = program;
  std::string targetCopy = target;
  char* const argv[] = {programCopy.data(), targetCopy.data(), nullptr};
  const WatcherPlan plan{programCopy.c_str(), argv, attributes.Get(), writeEnd.get(), DescriptorLimit()};

  const pid_t watcher = ::fork();
  if (watcher == 0) RunWatcher(plan);
  if (watcher < 0) {
    error = std::string("cannot start a process: ") + std::strerror(errno);
    return nullptr;
  }
  writeEnd = UniqueFd();  // the watcher holds the only write end: its end is the pipe's
  // A pidfd says exactly when the watcher has ended, so that it is reaped without waiting. Where
  // the kernel has none, the pipe says it: the watcher writes its report just before it ends.
  // (The system call itself: the C library's declaration of it is not usable from C++ here.)
  UniqueFd exited(static_cast<int>(::syscall(SYS_pidfd_open, watcher, 0)));
  return std::unique_ptr<OpenerRun>(new OpenerRun(watcher, std::move(readEnd), std::move(exited)));
}

OpenerRun::OpenerRun(pid_t watcher, UniqueFd report, UniqueFd exited)
    : watcher_(watcher), report_(std::move(report)), exited_(std::move(exited)) {}

OpenerRun::~OpenerRun() {
  if (reaped_) return;
  // Only the watcher is stopped: the opener runs in a session of its own and is no child of
  // ours, so it and what it opened go on.
  ::kill(watcher_, SIGKILL);
  while (::waitpid(watcher_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

int OpenerRun::ReadyDescriptor() const { return exited_ ? exited_.get() : report_.get(); }

OpenerRun::Outcome OpenerRun::Finish() {
  if (reaped_) return outcome_;
  // With a pidfd, readiness means the watcher has ended: it is reaped without waiting. With the
  // pipe alone it has written its report and is ending; the wait is for its last steps.
  pid_t reaped;
  do {
    reaped = ::waitpid(watcher_, nullptr, exited_ ? WNOHANG : 0);
  } while (reaped < 0 && errno == EINTR);
  if (reaped == 0) return Outcome::Unknown;  // asked too early: still running, still ours
  reaped_ = true;                            // or reaped by someone else: it is no child of ours to wait for any more

  int status = 0;
  if (::read(report_.get(), &status, sizeof status) != static_cast<ssize_t>(sizeof status))
    outcome_ = Outcome::Unknown;
  else if (!WIFEXITED(status))
    outcome_ = Outcome::Unknown;  // killed: by someone, not refused by the desktop
  else
    outcome_ = WEXITSTATUS(status) == 0 ? Outcome::Opened : Outcome::Failed;
  return outcome_;
}

}  // namespace platform::os
