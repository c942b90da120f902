#pragma once

// What /proc tells about a process: its state, parent and session, its signal mask and ignored
// signals, and where its descriptors lead; and the zombies among the test's own children.

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

struct ProcessFacts {
  bool exists = false;
  char state = '?';  // 'Z' for a zombie
  pid_t parent = 0;
  pid_t session = 0;
  std::string command;                     // the program's name as the kernel shows it ("sleep")
  std::string blockedSignals;              // SigBlk, hexadecimal
  std::string ignoredSignals;              // SigIgn, hexadecimal
  std::map<int, std::string> descriptors;  // number -> what it leads to ("pipe:[123]", a path)

  static ProcessFacts Of(pid_t pid) {
    ProcessFacts f;
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    std::ifstream stat(proc / "stat");
    std::string line;
    if (!std::getline(stat, line)) return f;
    // "pid (comm) state ppid pgrp session ...": the name may hold blanks and parentheses.
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return f;
    f.command = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 1));
    pid_t group = 0;
    rest >> f.state >> f.parent >> group >> f.session;
    std::ifstream status(proc / "status");
    while (std::getline(status, line)) {
      if (line.rfind("SigBlk:", 0) == 0) f.blockedSignals = line.substr(line.find_first_not_of(" \t", 7));
      if (line.rfind("SigIgn:", 0) == 0) f.ignoredSignals = line.substr(line.find_first_not_of(" \t", 7));
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(proc / "fd", ec)) {
      std::error_code linkError;
      const auto target = std::filesystem::read_symlink(entry.path(), linkError);
      f.descriptors[std::stoi(entry.path().filename().string())] = linkError ? "?" : target.string();
    }
    f.exists = true;
    return f;
  }

  // Running or sleeping: there, and not a zombie.
  bool Alive() const { return exists && state != 'Z' && state != 'X'; }
};

// The pids of this process's children that have ended and were never reaped.
inline std::vector<pid_t> ZombieChildren() {
  std::vector<pid_t> zombies;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    const ProcessFacts f = ProcessFacts::Of(pid);
    if (f.exists && f.parent == ::getpid() && f.state == 'Z') zombies.push_back(pid);
  }
  return zombies;
}

}  // namespace testsupport
