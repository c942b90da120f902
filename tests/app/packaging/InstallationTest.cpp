// The installation as the README sets it up: `cmake --install`, then the README's own commands
// run as root with a throwaway account in the place of k30418. The service, run as that account,
// imports, logs and saves its files in the folder, while it cannot change the program, its help
// pages or the unit that root installs; an update (`cmake --install` again) keeps that.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/servicerun/ProgramFolder.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/xml/AtomicFile.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The indented command blocks of the README's section that starts with heading, in order.
std::vector<std::string> ReadmeBlocks(const std::string& heading) {
  std::ifstream in(fs::path(K30418_SOURCE_DIR) / "README.md");
  std::vector<std::string> blocks;
  bool inSection = false, inBlock = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("#", 0) == 0) {
      if (inSection) break;
      inSection = line == heading;
      continue;
    }
    if (!inSection) continue;
    const bool code = line.rfind("    ", 0) == 0;
    if (code && !inBlock) blocks.emplace_back();
    if (code) blocks.back() += line.substr(4) + "\n";
    inBlock = code || (inBlock && line.empty());
  }
  return blocks;
}

// A file's owner, group and mode (with the sticky bit), or nothing when it cannot be read.
struct Owned {
  uid_t uid = static_cast<uid_t>(-1);
  gid_t gid = static_cast<gid_t>(-1);
  mode_t mode = 0;
  bool operator==(const Owned&) const = default;
};
Owned OwnerOf(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return {};
  return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
}

std::string Describe(const Owned& o) {
  std::ostringstream out;
  out << o.uid << ":" << o.gid << " mode " << std::oct << o.mode;
  return out.str();
}

class Installation : public servicerun::ProgramFolder {
 protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "The installation steps run as root (they add a system account and give it the folder); "
                      "run the tests as root to run this one.";
    ProgramFolder::SetUp();
    if (HasFatalFailure()) return;
    account_ = "k3t" + std::to_string(collector_);
    std::string templ = (fs::temp_directory_path() / "k30418-installation-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    prefix_ = root_ / "k30418";
  }

  void TearDown() override {
    if (::geteuid() == 0) {
      service_.reset();
      if (!account_.empty()) {
        testsupport::RunCommand("userdel '" + account_ + "'; groupdel '" + account_ + "'", root_ / "userdel.log");
      }
      std::error_code ec;
      fs::remove_all(root_, ec);
    }
    ProgramFolder::TearDown();
  }

  void Install() {
    const auto [status, log] = testsupport::RunCommand(
        "cmake --install '" K30418_BINARY_DIR "' --prefix '" + prefix_.string() + "'", root_ / "install.log");
    ASSERT_EQ(status, 0) << log;
  }

  // A README command block as it reads for this installation: its folder and account.
  std::string ForThisInstallation(std::string block) const {
    const std::string folder = "/opt/k30418";
    for (auto at = block.find(folder); at != std::string::npos; at = block.find(folder, at))
      block.replace(at, folder.size(), prefix_.string()), at += prefix_.string().size();
    // The account's name stands alone or around a colon (k30418:k30418); file names keep it.
    return std::regex_replace(block, std::regex(R"((^|[\s:])k30418(?=$|[\s:]))"), "$1" + account_);
  }

  // The account the README's first steps make, as root: its user and group ids.
  void MakeTheAccount(const std::string& block) {
    RunAsRoot(block, "account-and-folder");
    const struct passwd* pw = ::getpwnam(account_.c_str());
    ASSERT_NE(pw, nullptr) << "the README's steps made no account " << account_;
    account_uid_ = pw->pw_uid;
    account_gid_ = pw->pw_gid;
    ASSERT_NE(account_uid_, 0u);
  }

  // The unit and the help as an installation arranged the earlier way left them: the account's.
  void GiveTheUnitAndHelpToTheAccount() {
    for (const fs::path& p : {prefix_ / "k30418.service", prefix_ / "help", prefix_ / "help" / "12036.html"})
      ASSERT_EQ(::chown(p.c_str(), account_uid_, account_gid_), 0) << p;
  }

  void RunAsRoot(const std::string& block, const std::string& name) {
    const fs::path script = root_ / (name + ".sh");
    std::ofstream(script) << ForThisInstallation(block);
    const auto [status, log] =
        testsupport::RunCommand("bash -euo pipefail '" + script.string() + "'", root_ / (name + ".log"));
    ASSERT_EQ(status, 0) << ReadFile(script) << log;
  }

  // Runs attempt as the account in a child process: what it reports, one line each.
  std::vector<std::string> AsTheAccount(const std::function<std::vector<std::string>()>& attempt) const {
    int fds[2];
    if (::pipe(fds) != 0) return {"no pipe"};
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      if (!testsupport::BecomeAccount({account_uid_, account_gid_})) ::_exit(126);
      std::string out;
      for (const std::string& line : attempt()) out += line + "\n";
      (void)!::write(fds[1], out.data(), out.size());
      ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) lines.push_back("the account's process " + testsupport::Describe(status));
    return lines;
  }

  // Every way the account might change the program, a help page, the help folder or the unit:
  // each one that is not refused, as a line.
  std::vector<std::string> ChangesTheAccountCanMake() const {
    const fs::path folder = prefix_;
    return AsTheAccount([folder] {
      std::vector<std::string> done;
      auto attempt = [&done](const std::string& what, bool succeeded) {
        if (succeeded) done.push_back(what);
      };
      const fs::path own = folder / "own-file";
      const int fd = ::open(own.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0) done.push_back(std::string("cannot make a file of its own in the folder: ") + std::strerror(errno));
      if (fd >= 0) ::close(fd);
      for (const char* name : {"k30418", "k30418.service", "help/12036.html"}) {
        const fs::path p = folder / name;
        const std::string n = name;
        attempt("write " + n, ::open(p.c_str(), O_WRONLY) >= 0);
        attempt("remove " + n, ::unlink(p.c_str()) == 0);
        attempt("rename " + n + " away", ::rename(p.c_str(), (p.string() + ".old").c_str()) == 0);
        attempt("rename a file of its own over " + n, ::rename(own.c_str(), p.c_str()) == 0);
        attempt("link a file of its own at " + n, ::link(own.c_str(), p.c_str()) == 0);
        attempt("chmod " + n, ::chmod(p.c_str(), 0777) == 0);
      }
      attempt("add a page to help", ::open((folder / "help" / "new.html").c_str(), O_WRONLY | O_CREAT, 0644) >= 0);
      attempt("rename help away", ::rename((folder / "help").c_str(), (folder / "help.old").c_str()) == 0);
      attempt("chmod help", ::chmod((folder / "help").c_str(), 0777) == 0);
      ::unlink(own.c_str());
      return done;
    });
  }

  // Starts the service in the installed folder as the account, as the unit does, and waits until
  // its first run is over.
  void RunTheService(const std::string& errorsName) {
    testsupport::Account account{account_uid_, account_gid_, 077,
                                 {{"HOME", "/nonexistent"}, {"XDG_RUNTIME_DIR", std::nullopt}}};
    // The driver list the tests use lies in a folder of the test cluster's that only root
    // reads: the account gets a copy.
    if (const char* odbc = std::getenv("ODBCSYSINI")) {
      const fs::path copy = root_ / "odbc";
      fs::create_directories(copy);
      for (const char* f : {"odbcinst.ini", "odbc.ini"})
        if (fs::exists(fs::path(odbc) / f)) fs::copy_file(fs::path(odbc) / f, copy / f, fs::copy_options::overwrite_existing);
      fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
      account.environment.emplace_back("ODBCSYSINI", copy.string());
    }
    // The run's own log: the handle names another one once it has begun.
    const std::string before = HandleLogPath(prefix_);
    auto runsLog = [this, before] {
      const std::string log = HandleLogPath(prefix_);
      return log != before ? ReadFile(log) : std::string();
    };
    service_ = std::make_unique<testsupport::Process>(prefix_, std::vector<std::string>{"NTSERVICE"}, false,
                                                      root_ / errorsName, &account);
    ASSERT_TRUE(WaitFor(runsLog, "Going to Sleep mode. Will next wake up at : ", *service_, 180))
        << runsLog() << service_->Errors();
    service_->Signal(SIGTERM);
    ASSERT_TRUE(service_->WaitForEnd(servicerun::kEndLimit));
  }

  // The files that the account must own after a run of the service: its own, and writable by it
  // alone.
  void ExpectTheAccountsFiles() {
    std::vector<fs::path> files = {prefix_ / "k30418.xml", prefix_ / "DeraRed.ini", prefix_ / "k30418.log_handle",
                                   prefix_ / "k30418_ntservice.lock", prefix_ / "log", prefix_ / "temp",
                                   HandleLogPath(prefix_)};
    for (const auto& e : fs::directory_iterator(prefix_))
      if (e.path().filename().string().rfind("DeraRedWatch-", 0) == 0) files.push_back(e.path());
    ASSERT_EQ(files.size(), 8u) << "no late-commit watch in " << prefix_;
    for (const fs::path& f : files) {
      const Owned o = OwnerOf(f);
      EXPECT_EQ(o.uid, account_uid_) << f << " " << Describe(o);
      EXPECT_EQ(o.mode & 022, 0u) << f << " " << Describe(o);
    }
  }

  // The program, the help and the unit: root's, and writable by root alone.
  void ExpectRootsFiles() {
    const Owned folder = OwnerOf(fs::canonical(prefix_));
    EXPECT_EQ(folder, (Owned{0, account_gid_, 01775})) << Describe(folder);
    std::vector<fs::path> files = {prefix_ / "k30418", prefix_ / "k30418.service", prefix_ / "help"};
    for (const auto& e : fs::directory_iterator(prefix_ / "help")) files.push_back(e.path());
    for (const fs::path& f : files) {
      const Owned o = OwnerOf(f);
      EXPECT_EQ(o.uid, 0u) << f;
      EXPECT_EQ(o.gid, 0u) << f;
      EXPECT_EQ(o.mode & 022, 0u) << f << " " << Describe(o);
    }
  }

  std::string account_;
  uid_t account_uid_ = 0;
  gid_t account_gid_ = 0;
  fs::path root_, prefix_;
  std::unique_ptr<testsupport::Process> service_;
};

TEST_F(Installation, TheServiceAccountWritesItsOwnFilesAndCannotChangeTheProgramHelpOrUnit) {
  Install();
  const std::vector<std::string> blocks = ReadmeBlocks("### As a systemd service");
  ASSERT_GE(blocks.size(), 3u);
  ASSERT_NE(blocks[0].find("useradd"), std::string::npos) << blocks[0];
  ASSERT_NE(blocks[1].find("LASTIDIMPORTED=0"), std::string::npos) << blocks[1];
  MakeTheAccount(blocks[0]);
  if (HasFatalFailure()) return;
  RunAsRoot(blocks[1], "starting-id");

  // Configured by root and handed over, as the README says.
  WriteConfiguration(prefix_);
  ASSERT_EQ(::chown((prefix_ / "k30418.xml").c_str(), account_uid_, account_gid_), 0);
  DesignateCollector();
  // Transaction 3 is not there yet: the run watches its id.
  ASSERT_TRUE(deraRed_.Exec(
      "INSERT INTO tbl_transaction_pda (id, route_id, point_id, trans_date, trans_time, guard, question_id1, "
      "answer1) VALUES (1, 1, 5, '2026-12-01', '1899-12-30 08:15:00', 'JSMITH', 1, '6.42'),"
      "(2, 1, 5, '2026-12-02', '1899-12-30 08:15:00', 'JSMITH', 1, '6.55'),"
      "(4, 1, 5, '2026-12-04', '1899-12-30 08:15:00', 'JSMITH', 1, '6.60')"));

  RunTheService("stderr-1.txt");
  std::string log = ServiceLog(prefix_);
  EXPECT_NE(log.find("Import was successful."), std::string::npos) << log;
  EXPECT_NE(ReadFile(prefix_ / "DeraRed.ini").find("LASTIDIMPORTED=4"), std::string::npos);
  ExpectTheAccountsFiles();
  ExpectRootsFiles();

  // Saved as the program saves it: a new file beside it, renamed over it.
  const std::vector<std::string> saved = AsTheAccount([this] {
    std::string error;
    const std::string xml = ReadFile(prefix_ / "k30418.xml");
    if (!platform::xml::AtomicFile::Write((prefix_ / "k30418.xml").string(), xml + "\n", error, 0600))
      return std::vector<std::string>{error};
    return std::vector<std::string>{};
  });
  EXPECT_EQ(saved, std::vector<std::string>{});

  const std::string unit = ReadFile(prefix_ / "k30418.service"), page = ReadFile(prefix_ / "help" / "12036.html");
  EXPECT_EQ(ChangesTheAccountCanMake(), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(prefix_ / "k30418.service"), unit);
  EXPECT_EQ(ReadFile(prefix_ / "help" / "12036.html"), page);
  EXPECT_EQ(fs::file_size(prefix_ / "k30418"), fs::file_size(K30418_EXECUTABLE));
  ASSERT_TRUE(WaitPastTheSecondOf(HandleLogPath(prefix_)));

  // An update, and a second run: the late transaction is imported, every file of the account's is
  // saved again over the one before, and root's stay root's. The unit and the help as an earlier
  // arrangement left them, the account's, are given back to root.
  GiveTheUnitAndHelpToTheAccount();
  if (HasFatalFailure()) return;
  Install();
  ExpectRootsFiles();
  ASSERT_TRUE(deraRed_.Exec(
      "INSERT INTO tbl_transaction_pda (id, route_id, point_id, trans_date, trans_time, guard, question_id1, "
      "answer1) VALUES (3, 1, 5, '2026-12-03', '1899-12-30 08:15:00', 'JSMITH', 1, '6.50'),"
      "(5, 1, 5, '2026-12-05', '1899-12-30 08:15:00', 'JSMITH', 1, '6.70')"));
  RunTheService("stderr-2.txt");
  log = ServiceLog(prefix_);
  EXPECT_NE(log.find("Imported transaction 3, which DeraRed committed after an earlier run had passed its id."),
            std::string::npos)
      << log;
  EXPECT_NE(ReadFile(prefix_ / "DeraRed.ini").find("LASTIDIMPORTED=5"), std::string::npos);
  ExpectTheAccountsFiles();
  ExpectRootsFiles();
  EXPECT_EQ(ChangesTheAccountCanMake(), std::vector<std::string>{});

  platform::db::Connection cnn;
  cnn.Open(facility_.OleDbString());
  platform::db::Recordset rs;
  rs.Open("SELECT count(*) FROM datatbl WHERE varid = 51", cnn);
  EXPECT_EQ(rs.Fields(0).Value().Text(), "5");
}

// The folder reached through a link (/opt/k30418 a link to a folder on a larger disk, say): the
// README's steps arrange the folder the link names, and an update gives root the program, the
// help and the unit there all the same.
TEST_F(Installation, AnUpdateThroughALinkAtTheFolderKeepsTheProgramHelpAndUnitRoots) {
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directory(elsewhere);
  fs::create_directory_symlink(elsewhere, prefix_);
  Install();
  const std::vector<std::string> blocks = ReadmeBlocks("### As a systemd service");
  ASSERT_FALSE(blocks.empty());
  MakeTheAccount(blocks[0]);
  if (HasFatalFailure()) return;
  GiveTheUnitAndHelpToTheAccount();
  if (HasFatalFailure()) return;
  Install();
  EXPECT_TRUE(fs::is_symlink(prefix_));
  ExpectRootsFiles();
  EXPECT_EQ(ChangesTheAccountCanMake(), std::vector<std::string>{});
}

}  // namespace
