#pragma once

#include <string>

class QALLoggerTXT;

// The Access source's part of start-up: the snapshots of Access files go to the program
// folder's temp/, and those a process left there when it was killed are removed. The desktop
// program and the service may share the folder: a snapshot another running process uses is
// locked and stays. The logger is borrowed for the call.
namespace AccessSnapshots {

// Sets the snapshots' folder and removes the leftovers in it, one log line (level 0) for each.
void Prepare(const std::string& programFolder, QALLoggerTXT& log);

}  // namespace AccessSnapshots
