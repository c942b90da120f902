// Extraction of named members from a zip archive built in the test, within the caller's limits.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "foundation/commonglobals/TempFolder.h"
#include "platform/zip/ZipBuilder.h"
#include "platform/zip/ZipExtractor.h"

using platform::zip::ZipExtractor;
using Outcome = ZipExtractor::Outcome;
namespace fs = std::filesystem;

namespace {

// The largest 64-bit count, so no member's size can reach it; Unlimited gives it to every name.
constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// The members under names, none limited.
std::vector<ZipExtractor::Member> Unlimited(std::initializer_list<const char*> names) {
  // Each name becomes one member with no limit, kept in the order the names were given.
  std::vector<ZipExtractor::Member> members;
  for (const char* n : names) members.push_back({n, kNoLimit});
  return members;
}

// Reads the whole file in binary mode, so the "\r\n" and the NUL byte in the fixture's members
// come back unchanged.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each test gets a fresh temporary folder with one archive of three entries: "collector" holding
// CSV text with a CRLF line end, "payload/Help.CHM" holding binary bytes, and "version".
class ZipExtraction : public ::testing::Test {
 protected:
  void SetUp() override {
    archive_ = (dir_.Path() / "package.zip").string();
    ASSERT_TRUE(ZipBuilder()
                    .Add("collector", "12,\"x\"\r\n")
                    .Add("payload/Help.CHM", binary_)
                    .Add("version", "1.0.8")
                    .Write(archive_));
  }

  // Extracts from the fixture's archive into out, which ExtractMembers receives as a string.
  ZipExtractor::Result Extract(const std::vector<ZipExtractor::Member>& members, const fs::path& out) {
    return ZipExtractor::ExtractMembers(archive_, members, out.string());
  }

  // The length 10 is given so the string keeps all its bytes; built from the literal alone it
  // would end at the embedded '\0' after two characters.
  const std::string binary_ = std::string("MZ\0\x01\xff\xfe end", 10);
  TempFolder dir_;
  std::string archive_;
};

}  // namespace

// "version" is in the archive but was not asked for, so it must not appear.
TEST_F(ZipExtraction, OnlyTheNamedMembersAreWrittenByteForByte) {
  const fs::path out = dir_.Path() / "out";
  ASSERT_TRUE(Extract(Unlimited({"collector"}), out).ok());
  EXPECT_EQ(ReadBytes(out / "collector"), "12,\"x\"\r\n");
  EXPECT_FALSE(fs::exists(out / "version"));
}

// "help.chm" matches "payload/Help.CHM" although the letter case and the folder differ, and it is
// written as out/help.chm under the asked spelling; out/a/b does not exist beforehand.
TEST_F(ZipExtraction, MembersAreFoundIgnoringCaseAndFolderAndWrittenUnderTheAskedName) {
  const fs::path out = dir_.Path() / "a" / "b";  // made on the way
  ASSERT_TRUE(Extract(Unlimited({"help.chm", "VERSION"}), out).ok());
  EXPECT_EQ(ReadBytes(out / "help.chm"), binary_);
  EXPECT_EQ(ReadBytes(out / "VERSION"), "1.0.8");
}

// The old file is longer than "1.0.8", so writing over it in place would leave its tail behind;
// the exact comparison shows it was replaced whole.
TEST_F(ZipExtraction, AFileOfTheSameNameIsReplaced) {
  dir_.Write("out/version", "a much longer text that must not survive");
  ASSERT_TRUE(Extract(Unlimited({"version"}), dir_.Path() / "out").ok());
  EXPECT_EQ(ReadBytes(dir_.Path() / "out" / "version"), "1.0.8");
}

// "collector" exists in the archive, yet because "Browser.exe" does not, neither is written:
// members are all looked up before any is written.
TEST_F(ZipExtraction, AMissingMemberWritesNothingAndIsNamed) {
  const fs::path out = dir_.Path() / "out";
  const ZipExtractor::Result r = Extract(Unlimited({"collector", "Browser.exe"}), out);
  EXPECT_EQ(r.outcome, Outcome::Failed);
  EXPECT_EQ(r.member, "Browser.exe");
  EXPECT_NE(r.error.find("Browser.exe"), std::string::npos) << r.error;
  EXPECT_FALSE(fs::exists(out / "collector"));
}

// A file that is not a zip and a path that does not exist both give Failed, with the archive's
// path in the error.
TEST_F(ZipExtraction, ArchivesThatCannotBeOpenedFail) {
  dir_.Write("not-a.zip", "plain text");
  for (const std::string& path : {(dir_.Path() / "not-a.zip").string(), (dir_.Path() / "none.zip").string()}) {
    const ZipExtractor::Result r = ZipExtractor::ExtractMembers(path, Unlimited({"collector"}), dir_.Str());
    EXPECT_EQ(r.outcome, Outcome::Failed) << path;
    EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
  }
}

// out/version starts as a link to a file outside out; afterwards it is a regular file with the
// member's bytes, and the file it pointed at still reads "keep me".
TEST_F(ZipExtraction, ALinkWhereAMemberGoesIsReplacedAndWhatItPointsAtIsLeftAlone) {
  dir_.Write("outside", "keep me");
  const fs::path out = dir_.Path() / "out";
  fs::create_directories(out);
  fs::create_symlink(dir_.Path() / "outside", out / "version");
  ASSERT_TRUE(Extract(Unlimited({"version"}), out).ok());
  EXPECT_FALSE(fs::is_symlink(out / "version"));
  EXPECT_EQ(ReadBytes(out / "version"), "1.0.8");
  EXPECT_EQ(ReadBytes(dir_.Path() / "outside"), "keep me");
}

// Members against their limits: the declared size is weighed first, and the bytes themselves
// are counted as they are written, so a member that lies about its size stops at its limit.
TEST_F(ZipExtraction, AMemberOverItsLimitIsRefusedWhateverItDeclares) {
  // 300000 zero bytes, large enough that the cases below can sit on either side of a limit.
  const std::string zeros(300000, '\0');
  // Example: with a true declared size and limit 299999, the declared 300000 is over by one and is
  // refused before writing; declared as 100 with limit 200000, it passes the first check and is
  // stopped once 200000 bytes have been counted.
  const struct {
    const char* what;
    std::uint32_t declared;  // 0: the true size
    std::uint64_t limit;
    Outcome outcome;
  } cases[] = {
      {"exactly at the limit", 0, zeros.size(), Outcome::Extracted},
      {"declared over the limit", 0, zeros.size() - 1, Outcome::OverLimit},
      {"declared small, its bytes over the limit", 100, 200000, Outcome::OverLimit},
      {"declared small, its bytes within the limit", 100, zeros.size(), Outcome::Extracted},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    const std::string archive = (dir.Path() / "bomb.zip").string();
    ASSERT_TRUE(ZipBuilder().Add("version", "1.0.8").Add("help.chm", zeros).Write(archive));
    if (c.declared) {
      // DeclareSize rewrites the size the archive states for help.chm without changing its bytes.
      ASSERT_TRUE(ZipBuilder::DeclareSize(archive, "help.chm", c.declared)) << c.what;
    }
    const fs::path out = dir.Path() / "out";
    const ZipExtractor::Result r =
        ZipExtractor::ExtractMembers(archive, {{"version", 10}, {"help.chm", c.limit}}, out.string());
    EXPECT_EQ(r.outcome, c.outcome) << c.what << ": " << r.error;
    if (c.outcome == Outcome::Extracted) {
      EXPECT_EQ(fs::file_size(out / "help.chm"), zeros.size()) << c.what;
      continue;
    }
    EXPECT_EQ(r.member, "help.chm") << c.what;
    EXPECT_EQ(r.limit, c.limit) << c.what;
    EXPECT_FALSE(fs::exists(out / "help.chm")) << c.what << ": no part of it stays";
    // Declared too large, nothing at all is written; found while writing, what came before stays.
    EXPECT_EQ(fs::exists(out / "version"), c.declared != 0) << c.what;
  }
}

// A small file system of its own (1 MB), for the tests of a full disk; needs the right to mount.
class SmallDisk {
 public:
  // Mounting a tmpfs needs the right to mount; without it the reason is kept and the test that
  // uses it is skipped.
  explicit SmallDisk(const fs::path& where) : path_(where) {
    fs::create_directories(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0;
    if (!mounted_) reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  }
  ~SmallDisk() {
    // A detached unmount also succeeds while something still holds the mount open.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

 private:
  fs::path path_;
  bool mounted_ = false;
  std::string reason_;
};

TEST_F(ZipExtraction, MembersThatDoNotFitOnTheDiskAreRefusedAndLeaveNoPartOfThemselves) {
  const fs::path disk = dir_.Path() / "disk";
  SmallDisk small(disk);
  if (!small.mounted()) GTEST_SKIP() << small.reason();
  // 2 MiB of zeros, twice the size of the 1 MB disk.
  const std::string zeros(2 * 1024 * 1024, '\0');
  const std::string archive = (dir_.Path() / "big.zip").string();
  ASSERT_TRUE(ZipBuilder().Add("version", "1.0.8").Add("help.chm", zeros).Write(archive));

  // Declared: refused before anything is written.
  ZipExtractor::Result r = ZipExtractor::ExtractMembers(archive, Unlimited({"version", "help.chm"}), disk.string());
  ASSERT_EQ(r.outcome, Outcome::NoSpace) << r.error;
  // The needed space is the sum of the declared sizes of the asked members: 2097152 for help.chm
  // plus 5 for "1.0.8" gives 2097157.
  EXPECT_EQ(r.needed, zeros.size() + 5);
  EXPECT_LT(r.available, r.needed);
  EXPECT_TRUE(fs::is_empty(disk));

  // Declared small: the disk fills while writing, and the partial file goes again.
  ASSERT_TRUE(ZipBuilder::DeclareSize(archive, "help.chm", 1000));
  r = ZipExtractor::ExtractMembers(archive, Unlimited({"help.chm"}), disk.string());
  ASSERT_EQ(r.outcome, Outcome::Failed) << r.error;
  EXPECT_EQ(r.member, "help.chm");
  // The error carries the system's text for ENOSPC, and the partial file is removed.
  EXPECT_NE(r.error.find(std::strerror(ENOSPC)), std::string::npos) << r.error;
  EXPECT_TRUE(fs::is_empty(disk));
}

// Two entries matching one asked name, under the same lookup that ignores case and folder, make
// that member ambiguous, and the whole extraction is refused.
TEST_F(ZipExtraction, AMemberThatAnswersToTwoEntriesIsRefusedAndNothingIsWritten) {
  const struct {
    const char* what;
    const char* second;  // another entry besides "collector", "payload/Help.CHM" and "version"
    const char* member;  // the member asked for that it doubles
  } cases[] = {
      {"the same name in another letter case", "COLLECTOR", "collector"},
      {"the same name in another folder", "other/help.chm", "help.chm"},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    const std::string archive = (dir.Path() / "twice.zip").string();
    ASSERT_TRUE(ZipBuilder()
                    .Add("collector", "12\r\n")
                    .Add("payload/Help.CHM", binary_)
                    .Add("version", "1.0.8")
                    .Add(c.second, "the other one")
                    .Write(archive))
        << c.what;
    const ZipExtractor::Result r =
        ZipExtractor::ExtractMembers(archive, Unlimited({"version", "collector", "help.chm"}), dir.Str(), "out");
    EXPECT_EQ(r.outcome, Outcome::Duplicate) << c.what << ": " << r.error;
    EXPECT_EQ(r.member, c.member) << c.what;
    EXPECT_FALSE(fs::exists(dir.Path() / "out")) << c.what << ": nothing written";
  }
}

// The folders below the base are made and entered one by one without following a link, and
// the clean-up reaches them the same way: what lies outside is neither written nor removed.
TEST_F(ZipExtraction, FoldersBelowTheBaseAreNeverReachedThroughALink) {
  const struct {
    const char* what;
    const char* link;  // below the base, a link to the outside folder
    const char* below;
    const char* inTheWay;
  } cases[] = {
      {"the first folder a link", "temp", "temp", "temp"},
      {"a deeper folder a link", "temp/12", "temp/12/EN/1.0.8", "temp/12"},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    const fs::path base = dir.Path() / "program";
    const fs::path outside = dir.Path() / "outside";
    // The outside folder holds files at each path the extraction or the clean-up would reach
    // through the link, so a write or a removal through it would show.
    for (const char* name : {"version", "EN/1.0.8/version", "EN/1.0.8/keep"})
      dir.Write("outside/" + std::string(name), "keep me");
    // The parents of the link are real folders; only the link itself leads outside.
    fs::create_directories((base / c.link).parent_path());
    fs::create_directory_symlink(outside, base / c.link);

    const ZipExtractor::Result r =
        ZipExtractor::ExtractMembers(archive_, Unlimited({"version"}), base.string(), c.below);
    // Example: below "temp/12/EN/1.0.8" with "temp/12" a link, "temp" is entered and "temp/12" is
    // the folder reported in the way.
    EXPECT_EQ(r.outcome, Outcome::NotAFolder) << c.what << ": " << r.error;
    EXPECT_EQ(r.folder, (base / c.inTheWay).string()) << c.what;

    // The clean-up is called with the same folder below and member names and must stop at the link
    // as the extraction did.
    ZipExtractor::RemoveExtracted(base.string(), c.below, {"version", "keep"}, 3);
    EXPECT_TRUE(fs::is_symlink(base / c.link)) << c.what << ": the link is left as it is";
    for (const char* name : {"version", "EN/1.0.8/version", "EN/1.0.8/keep"})
      EXPECT_EQ(ReadBytes(outside / name), "keep me") << c.what << ": " << name;
  }

  // A file where a folder belongs is in the way just the same; ".." is never a folder below.
  dir_.Write("program/temp", "a file");
  // "program/temp" is a file here, so "temp/x" cannot be made below it.
  ZipExtractor::Result r =
      ZipExtractor::ExtractMembers(archive_, Unlimited({"version"}), (dir_.Path() / "program").string(), "temp/x");
  EXPECT_EQ(r.outcome, Outcome::NotAFolder) << r.error;
  // ".." gives Failed rather than NotAFolder, and nothing is made beside "program".
  r = ZipExtractor::ExtractMembers(archive_, Unlimited({"version"}), (dir_.Path() / "program").string(), "../up");
  EXPECT_EQ(r.outcome, Outcome::Failed) << r.error;
  EXPECT_FALSE(fs::exists(dir_.Path() / "up"));
}

// After extracting into temp/12/EN and removing the members, EN and 12 are empty and go, while
// temp stays because it still holds a file the extraction did not write.
TEST_F(ZipExtraction, WhatAnExtractionLeftIsRemovedWithItsEmptyFolders) {
  const fs::path base = dir_.Path() / "program";
  ASSERT_TRUE(
      ZipExtractor::ExtractMembers(archive_, Unlimited({"version", "help.chm"}), base.string(), "temp/12/EN").ok());
  dir_.Write("program/temp/other", "not the extraction's");
  ZipExtractor::RemoveExtracted(base.string(), "temp/12/EN", {"version", "help.chm"}, 3);
  EXPECT_FALSE(fs::exists(base / "temp" / "12"));
  EXPECT_EQ(ReadBytes(base / "temp" / "other"), "not the extraction's") << "a folder still holding a file stays";
}

// An extracted member is read back through what the extraction made: its own bytes while its
// name still names it, and nothing once the name was given to a link or to another file.
TEST_F(ZipExtraction, AMemberIsReadBackThroughItsExtractionAndRefusedOnceItsNameWasTakenOver) {
  const fs::path out = dir_.Path() / "out";
  dir_.Write("other", "another file's secret");
  const fs::path other = dir_.Path() / "other";
  struct Case {
    const char* what;
    // A null swap leaves the extracted file untouched, the one case in which ReadBack must
    // succeed.
    std::function<void(const fs::path& member)> swap;  // nothing: left alone
    const char* why;                                   // after the member's path; "" when read
  } cases[] = {
      {"left alone", nullptr, ""},
      {"a link to another file",
       [&](const fs::path& m) {
         fs::remove(m);
         fs::create_symlink(other, m);
       },
       " was replaced after it was unpacked"},
      {"a link to itself renamed",
       [&](const fs::path& m) {
         fs::rename(m, out / "moved");
         fs::create_symlink(out / "moved", m);
       },
       " was replaced after it was unpacked"},
      {"another file",
       [&](const fs::path& m) {
         fs::remove(m);
         fs::copy_file(other, m);
       },
       " was replaced after it was unpacked"},
      {"gone", [&](const fs::path& m) { fs::remove(m); }, " was replaced after it was unpacked"},
      {"grown in place", [&](const fs::path& m) { std::ofstream(m, std::ios::app) << "more"; },
       " was changed after it was unpacked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh extraction, since the swaps before it changed out.
    fs::remove_all(out);
    ZipExtractor::Result r = Extract(Unlimited({"help.chm", "version"}), out);
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.members.size(), 2u);
    const platform::zip::ExtractedMember* member = r.Find("help.chm");
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->Path(), (out / "help.chm").string());
    // The extracted file is readable and writable by its owner only.
    EXPECT_EQ(fs::status(out / "help.chm").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    if (c.swap) c.swap(out / "help.chm");
    // The buffer starts non-empty, to show that ReadBack replaces its contents on success and
    // empties it on refusal.
    std::vector<unsigned char> bytes{'x'};
    std::string why;
    const bool read = member->ReadBack(bytes, why);
    EXPECT_EQ(read, std::string(c.why).empty()) << why;
    if (read) {
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), binary_);
    } else {
      EXPECT_TRUE(bytes.empty());
      // Example: for "a link to itself renamed" the bytes are the same, yet the reason reads
      // out/help.chm followed by " was replaced after it was unpacked".
      EXPECT_EQ(why, (out / "help.chm").string() + c.why);
    }
    // "version" was not touched by the swap, so it still reads back, here into the same buffer.
    ASSERT_TRUE(r.Find("version")->ReadBack(bytes, why)) << why;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "1.0.8");
  }
  // None of the swaps or read-backs may have written to the other file.
  EXPECT_EQ(ReadBytes(other), "another file's secret");
}
