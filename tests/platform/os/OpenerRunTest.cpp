// A run of the desktop's opener: its exit status heard through the watcher, nothing of ours
// handed to what it opens, nothing of ours left behind, and what it opened never stopped by us.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/os/OpenerRun.h"
#include "support/FakeXdgOpen.h"
#include "support/ProcessFacts.h"

namespace {

using platform::os::OpenerRun;
using testsupport::FakeXdgOpen;
using testsupport::ProcessFacts;

// Waits (a minute at most, for a busy machine) for the descriptor to become readable.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 60000) == 1;
}

// Waits (a minute at most) for done() to hold, looking again every few milliseconds.
template <typename Done>
bool Eventually(Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(OpenerRun, TheOpenersEndIsHeardAndTheWatcherReaped) {
  struct Case {
    const char* what;
    const char* script;
    OpenerRun::Outcome outcome;
  };
  for (const Case& c : {
           Case{"opened", "exit 0", OpenerRun::Outcome::Opened},
           Case{"no program for the file", "echo 'xdg-open: no method available' >&2; exit 3",
                OpenerRun::Outcome::Failed},
           Case{"the action failed", "exit 4", OpenerRun::Outcome::Failed},
           Case{"killed", "kill -KILL $$", OpenerRun::Outcome::Unknown},
       }) {
    FakeXdgOpen opener(std::string("printf '%s' \"$1\" > \"$DIR/argument\"\n") + c.script);
    ASSERT_TRUE(opener.Ok());
    std::string error;
    auto run = OpenerRun::Start(opener.Program().string(), "file:///tmp/a%20log.txt", error);
    ASSERT_TRUE(run) << error;
    ASSERT_TRUE(Readable(run->ReadyDescriptor())) << c.what;
    EXPECT_EQ(run->Finish(), c.outcome) << c.what;
    EXPECT_EQ(run->Finish(), c.outcome) << c.what << ": asked again";
    EXPECT_EQ(opener.Note("argument"), "file:///tmp/a%20log.txt") << c.what;
    EXPECT_EQ(testsupport::ZombieChildren(), std::vector<pid_t>{}) << c.what;
  }
}

TEST(OpenerRun, AnOpenerThatCannotBeStartedIsAFailure) {
  std::string error;
  auto run = OpenerRun::Start("/nonexistent/xdg-open", "file:///tmp/x.txt", error);
  ASSERT_TRUE(run) << error;
  ASSERT_TRUE(Readable(run->ReadyDescriptor()));
  EXPECT_EQ(run->Finish(), OpenerRun::Outcome::Failed);
  EXPECT_EQ(testsupport::ZombieChildren(), std::vector<pid_t>{});
}

// The opener keeps running (it stands for xdg-open running the editor in the foreground): it is
// in a session of its own with default signals, it and the watcher hold none of our
// descriptors, and when the run goes only the watcher goes with it.
TEST(OpenerRun, WhatWasOpenedOutlivesTheRunAndHoldsNothingOfOurs) {
  FakeXdgOpen opener("echo $$ > \"$DIR/pid.tmp\"; mv \"$DIR/pid.tmp\" \"$DIR/pid\"; exec sleep 600");
  ASSERT_TRUE(opener.Ok());
  // Descriptors of ours that must reach neither: one inherited on exec, one closed on exec.
  const int inherited = ::open(opener.Program().c_str(), O_RDONLY);
  const int closedOnExec = ::open(opener.Folder().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(inherited, 0);
  ASSERT_GE(closedOnExec, 0);
  // Ignored and blocked here; the opener must start with neither.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &previous), 0);
  sigset_t blocked;
  sigset_t oldMask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &oldMask), 0);

  std::string error;
  auto run = OpenerRun::Start(opener.Program().string(), "file:///tmp/x.txt", error);
  ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  ::sigaction(SIGHUP, &previous, nullptr);
  ::close(inherited);
  ::close(closedOnExec);
  ASSERT_TRUE(run) << error;

  pid_t pid = 0;
  ASSERT_TRUE(Eventually([&] { return opener.Note("pid").has_value(); }));
  pid = static_cast<pid_t>(std::stol(*opener.Note("pid")));
  struct Killer {  // whatever the test finds, the sleeping opener does not stay
    pid_t pid;
    ~Killer() { ::kill(pid, SIGKILL); }
  } killer{pid};
  ASSERT_TRUE(Eventually([&] { return ProcessFacts::Of(pid).command == "sleep"; }));

  const ProcessFacts opened = ProcessFacts::Of(pid);
  EXPECT_EQ(opened.parent, run->WatcherPid());
  EXPECT_EQ(opened.session, pid) << "a session of its own";
  EXPECT_EQ(opened.blockedSignals, "0000000000000000");
  // Neither our ignored SIGHUP nor the watcher's ignored SIGPIPE. (The C library's start of a
  // program leaves its own two internal signals ignored, whoever starts it.)
  const unsigned long long ignored = std::stoull(opened.ignoredSignals, nullptr, 16);
  EXPECT_EQ(ignored & (1ULL << (SIGHUP - 1)), 0u) << opened.ignoredSignals;
  EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u) << opened.ignoredSignals;
  for (const auto& [fd, target] : opened.descriptors) EXPECT_LT(fd, 3) << fd << " -> " << target;

  const ProcessFacts watcher = ProcessFacts::Of(run->WatcherPid());
  ASSERT_TRUE(watcher.Alive());
  for (const auto& [fd, target] : watcher.descriptors) {
    if (fd < 3) continue;
    EXPECT_EQ(fd, 3) << fd << " -> " << target;
    EXPECT_EQ(target.rfind("pipe:", 0), 0u) << fd << " -> " << target;
  }

  EXPECT_EQ(run->Finish(), OpenerRun::Outcome::Unknown) << "asked while it runs";
  const pid_t watcherPid = run->WatcherPid();
  run.reset();
  EXPECT_FALSE(ProcessFacts::Of(watcherPid).exists) << "the watcher is stopped and reaped";
  EXPECT_TRUE(ProcessFacts::Of(pid).Alive()) << "what was opened runs on";
  EXPECT_EQ(testsupport::ZombieChildren(), std::vector<pid_t>{});
}

}  // namespace
