/*
 * Keeps each facility's refused writes open until their fate is known. A refusal joins its
 * procedure's pending list and streak, and a change of code closes the streak first. WroteThrough
 * rejects everything pending for its procedure. Reaching kSystemicVariables distinct names with
 * one code holds the streak's ids. Settle closes what is left when the facility ends. Holds go to
 * the borrowed watermark, with failed_ called per alert, and BeginFacility drops the previous
 * facility's state.
 */
#include "import/engine/FailurePolicy.h"

#include <utility>

#include "foundation/CommonGlobals.h"
#include "platform/db/FailureClass.h"

FailurePolicy::FailurePolicy(ImportWatermark& watermark, std::function<void()> failed)
    : watermark_(watermark), failed_(std::move(failed)) {}

void FailurePolicy::Alert(const std::string& text) const { CommonGlobals::ShowAlert(text); }

void FailurePolicy::BeginFacility(std::string where) {
  where_ = std::move(where);
  streaks_.clear();
  pending_.clear();
  proven_.clear();
  refusing_.clear();
}

// Proof that the procedure works rejects every pending refusal through it, whether or not it was
// in the streak or had a known code; the list leaves the map before any reject runs.
void FailurePolicy::WroteThrough(const std::string& procedure) {
  proven_.insert(procedure);
  streaks_.erase(procedure);
  const auto it = pending_.find(procedure);
  if (it == pending_.end()) return;
  const std::vector<Pending> refused = std::move(it->second);
  pending_.erase(it);
  for (const Pending& p : refused) p.reject();
}

void FailurePolicy::EndStreak(const std::string& procedure) {
  streaks_.erase(procedure);
  std::vector<Pending>& all = pending_[procedure];
  std::vector<Pending> keep;
  std::vector<Pending> rejected;
  for (Pending& p : all) {
    // A streak member is rejected when its code is the value's or the procedure has written;
    // otherwise it leaves the streak and waits for a later write or Settle, e.g. two unknown-code
    // refusals with no proof both stay pending.
    if (p.inStreak && (p.known || proven_.count(procedure))) {
      rejected.push_back(std::move(p));
    } else {
      p.inStreak = false;
      keep.push_back(std::move(p));
    }
  }
  all = std::move(keep);
  for (const Pending& p : rejected) p.reject();
}

void FailurePolicy::Refused(const CommonFacilityWriter::Failure& f, const std::string& refused, const core::Value& id,
                            std::function<void()> reject) {
  // A different code ends the open streak first, so codes 23514 then 22001 through one procedure
  // never count together.
  if (const auto s = streaks_.find(f.procedure); s != streaks_.end() && s->second.code != f.code)
    EndStreak(f.procedure);
  Streak& streak = streaks_[f.procedure];
  streak.code = f.code;
  streak.refused.insert(refused);
  pending_[f.procedure].push_back(
      Pending{refused, id, f.code, f.message, platform::db::KnownValueCode(f.code), true, std::move(reject)});
  // The names form a set: one variable refused twice counts once, and the third distinct name
  // triggers the hold.
  if (streak.refused.size() < kSystemicVariables) return;
  // The same refusal for one variable after another: Krym is broken there, not the data.
  refusing_.insert(f.procedure);
  std::vector<Pending>& all = pending_[f.procedure];
  std::vector<Pending> keep;
  // Only streak members are held and dropped; older refusals outside the streak stay pending and
  // are never called rejected here.
  for (Pending& p : all) {
    if (p.inStreak)
      watermark_.HoldBelow(p.id);
    else
      keep.push_back(std::move(p));
  }
  all = std::move(keep);
  // Erasing the streak starts a fresh count; refusing_ makes callers hold the procedure's later
  // writes.
  streaks_.erase(f.procedure);
  failed_();
  const char* what = f.procedure == CommonFacilityWriter::kLogbookTable ? " notes" : " variables";
  Alert("Vorn Krym of " + where_ + " refused the writes of " + std::to_string(kSystemicVariables) + what +
        " alike in a row through " + f.procedure + " (" + f.code + ": " + f.message +
        "): the fault is Vorn Krym's, not the data's. These and the facility's remaining writes through " +
        f.procedure + " wait for the next run, and the last imported id is held.");
}

void FailurePolicy::Settle() {
  // The names are copied first because EndStreak and erase change pending_ while it is walked.
  std::vector<std::string> procedures;
  for (const auto& [procedure, refused] : pending_) procedures.push_back(procedure);
  for (const std::string& procedure : procedures) {
    EndStreak(procedure);
    const std::vector<Pending> unproven = std::move(pending_[procedure]);
    pending_.erase(procedure);
    // No write through the procedure proved it works: what it refused may be its own fault.
    std::map<std::string, std::pair<std::size_t, std::string>> byCode;
    for (const Pending& p : unproven) {
      watermark_.HoldBelow(p.id);
      auto& [count, message] = byCode[p.code];
      ++count;
      message = p.message;
    }
    for (const auto& [code, held] : byCode) {
      failed_();
      Alert("Vorn Krym of " + where_ + " refused " + std::to_string(held.first) + " write(s) through " + procedure +
            " (" + code + ": " + held.second +
            ") and took none through it in this run: the fault may be Vorn Krym's, not the data's. They are held: "
            "they wait for the next run, and the last imported id is held below them.");
    }
  }
}

void FailurePolicy::Holds(const CommonFacilityWriter::Failure& f, const std::string& what, const core::Value& id) {
  // Unlike Refused, one such failure is enough to hold the id and every later write through the
  // procedure.
  refusing_.insert(f.procedure);
  watermark_.HoldBelow(id);
  failed_();
  const std::string rest = ". This and the facility's remaining writes through " + f.procedure +
                           " wait for the next run, and the last imported id is held.";
  if (f.kind == CommonFacilityWriter::Failure::Kind::Own)
    Alert("The write of " + what + " of " + where_ + " through " + f.procedure + " failed in the program itself (" +
          f.code + ": " + f.message + "): it says nothing about the data" + rest);
  else
    Alert("Vorn Krym of " + where_ + " refuses writes through " + f.procedure + " (" + f.code + ": " + f.message +
          "): an object of Vorn Krym is missing or forbidden" + rest);
}
