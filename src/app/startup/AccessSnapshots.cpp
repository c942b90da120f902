/*
 * Sets temp/ below the program folder as the folder for Access snapshots, then walks the leftovers
 * that RemoveLeftovers reports, writing one level-0 line for each that says whether it went or why
 * not.
 */
#include "app/startup/AccessSnapshots.h"

#include "foundation/QALLoggerTXT.h"
#include "platform/db/access/SnapshotFile.h"

namespace AccessSnapshots {

void Prepare(const std::string& programFolder, QALLoggerTXT& log) {
  using platform::db::access::SnapshotFile;
  const std::string folder = programFolder + "/temp";
  SnapshotFile::Folder(folder);
  for (const SnapshotFile::Leftover& l : SnapshotFile::RemoveLeftovers(folder)) {
    const std::string what = l.path + ", a snapshot of an Access file left behind by a run that was cut short";
    if (l.removed)
      log.WriteLog("Removed " + what + ".", 0);
    else
      log.WriteLog("Unable to remove " + what + ": " + l.error, 0);
  }
}

}  // namespace AccessSnapshots
