// DeraRed as an Access file, measured: how long a service run takes reading DeraRed from an .mdb
// against a bare libmdb scan of the same two tables, and the peak memory of the run beside the
// PostgreSQL source at the same backlog. One program, four steps, each its own process, so that
// /usr/bin/time -v tells each one's peak memory (see README.md):
//
//   bench_access make FILE [transactions] [variables]   writes the .mdb (the tests' Jet writer)
//   bench_access copy FILE DATABASE                     writes the rows of a DeraRed database of
//                                                       the cluster into the .mdb (to try the
//                                                       program on the demo's DeraRed as a file)
//   bench_access scan FILE                              reads both tables with bare libmdb, then
//                                                       with the program's reader (MdbFile)
//   bench_access reads FILE|postgres [transactions] [variables]
//                                                       the statements a run sends DeraRed, in its
//                                                       order, timed (no Krym)
//   bench_access run FILE|postgres [transactions] [variables] [test]
//                                                       one whole service-mode import into a Krym
//                                                       facility of its own
//
// The rows: variable v (1000 + v, daily) is fed by question v of point v; transaction i visits
// point i % variables + 1 on day i / variables after 1 January 2000 and answers it; every 100th
// carries a note. "postgres" seeds the same rows into a DeraRed database of its own. Krym and
// that database live on the cluster named by K30418_PG_HOST/K30418_PG_PORT, under random names,
// and are dropped at the end.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchCluster.h"
#include "BenchFiles.h"
#include "BenchService.h"
#include "MdbScans.h"
#include "app/session/ImportSession.h"
#include "core/Date.h"
#include "import/engine/CommonImport.h"
#include "import/model/CommonVarGatherer.h"
#include "import/source/CustomSource.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"
#include "platform/db/access/SnapshotFile.h"
#include "support/DeraRedMdb.h"
#include "support/jet/JetFileWriter.h"

using bench::Cluster;
using bench::RandomName;
using Clock = std::chrono::steady_clock;

namespace {

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Shape {
  long transactions = 300000;
  int variables = 200;
};

int Point(const Shape& s, long i) { return static_cast<int>(i % s.variables) + 1; }

void Make(const std::string& file, const Shape& s) {
  jettest::JetTableDef questions = jettest::QuestionTable();
  for (int v = 1; v <= s.variables; ++v)
    questions.rows.push_back({{std::int64_t{1}, std::int64_t{v}, std::int64_t{v}, std::int64_t{1},
                               "Question " + std::to_string(v), std::int64_t{1000 + v}, std::int64_t{0}}});
  jettest::JetTableDef transactions = jettest::TransactionTable();
  transactions.rows.reserve(static_cast<std::size_t>(s.transactions));
  const double day0 = core::Date::FromParts(2000, 1, 1).Serial();
  for (long i = 1; i <= s.transactions; ++i) {
    const int p = Point(s, i);
    jettest::JetRow row;
    row.cells = {std::int64_t{i},
                 std::int64_t{1},
                 std::int64_t{p},
                 jettest::JetDate{day0 + static_cast<double>(i / s.variables)},
                 jettest::JetDate{8.0 / 24.0},
                 "Point " + std::to_string(p),
                 std::string("BENCH"),
                 i % 100 == 0 ? jettest::JetCell("Note of " + std::to_string(i)) : jettest::JetCell(std::monostate{}),
                 std::monostate{},
                 std::monostate{},
                 std::monostate{},
                 std::monostate{},
                 std::string("N"),
                 std::int64_t{p},
                 std::to_string(i % 1000) + ".5"};
    for (int n = 2; n <= 10; ++n) {
      row.cells.push_back(std::monostate{});
      row.cells.push_back(std::monostate{});
    }
    transactions.rows.push_back(std::move(row));
  }
  const auto t0 = Clock::now();
  const jettest::JetFileLayout layout = jettest::WriteJetFile(file, {transactions, questions});
  std::printf("made %s: %ld transactions, %d variables, %u pages (%.1f MiB) in %.1f s\n", file.c_str(),
              s.transactions, s.variables, layout.pageCount,
              static_cast<double>(layout.pageCount) * layout.pageSize / (1 << 20), Since(t0));
}

// Both tables read by a bare libmdb scan, then by the program's reader.
void Scan(const std::string& file) {
  auto t0 = Clock::now();
  long rows = bench::LibmdbScan(file);
  std::printf("bare libmdb scan: %ld rows in %.2f s\n", rows, Since(t0));
  t0 = Clock::now();
  rows = bench::ReaderScan(file);
  std::printf("the program's reader (MdbFile): %ld rows in %.2f s\n", rows, Since(t0));
}

// The same rows as Make, in a DeraRed database of the cluster.
std::string SeedPostgres(Cluster& cluster, const Shape& s) {
  const std::string name = cluster.Database("BD", "/db/derared/postgresql/derared.sql");
  platform::db::Connection cnn;
  cnn.Open(cluster.OleDb(name));
  const std::string v = std::to_string(s.variables);
  cnn.Execute(
      "insert into Tbl_Routes_Points_Questions (Route_ID, Point_ID, Question_ID, Seqno, question, external_id, "
      "external_id_logbook) select 1, g, g, 1, 'Question ' || g, 1000 + g, 0 from generate_series(1, " +
      v + ") g");
  cnn.Execute(
      "insert into Tbl_Transaction_PDA (ID, Route_Id, Point_Id, Trans_Date, Trans_Time, Point_Desc, Guard, Notes, "
      "Missed_Point, Question_ID1, Answer1) select g, 1, g % " +
      v + " + 1, date '2000-01-01' + g / " + v +
      ", timestamp '1899-12-30 08:00', 'Point ' || (g % " + v +
      " + 1), 'BENCH', case when g % 100 = 0 then 'Note of ' || g end, 'N', g % " + v +
      " + 1, (g % 1000)::text || '.5' from generate_series(1, " + std::to_string(s.transactions) + ") g");
  cnn.Execute("analyze");
  return name;
}

// DeraRed as the bench names it: "postgres:DATABASE" on the cluster, else an Access file.
void UseSource(bench::ServiceProgram& p, Cluster* cluster, const std::string& source) {
  if (source.rfind("postgres:", 0) == 0)
    p.PostgresSource(cluster->Address(), source.substr(9));
  else
    p.AccessSource(source);
  platform::db::access::SnapshotFile::Folder(p.ctx.app.Path + "/temp");
  // K30418_BENCH_IN_MEMORY=1: the snapshot in memory whatever the file's size, to weigh the two.
  if (const char* inMemory = std::getenv("K30418_BENCH_IN_MEMORY"); inMemory && *inMemory == '1')
    platform::db::access::SnapshotFile::InMemoryUpTo(1ll << 40);
}

// The statements a service run sends DeraRed, in its order, on one shared connection: the
// highest id, the listing of the range, then for each variable its answers a window of
// CommonImport::kReadWindow ids at a time, with the step to the next id between windows.
void Reads(const std::filesystem::path& folder, Cluster* cluster, const std::string& source, const Shape& s) {
  bench::ServiceProgram p(folder);
  UseSource(p, cluster, source);
  ProgramScope scope(p.ctx);
  const auto t0 = Clock::now();
  auto shared = CustomSource::NewSharedConnection();
  CustomSource first(shared);
  bool failed = false;
  const std::int32_t highest = first.ReadHighestTransId(failed);
  const std::vector<std::int32_t> ids = first.ReadTransIds(0, highest, failed);
  if (failed) throw std::runtime_error("the highest id or the listing could not be read");
  const double opening = Since(t0);
  long records = 0;
  for (int v = 1; v <= s.variables; ++v) {
    CustomSource reader(shared);
    reader.QueryType(0);
    reader.CurrentVarId(std::to_string(1000 + v));
    for (std::int32_t from = 1; from <= highest;) {
      const auto to = static_cast<std::int32_t>(
          std::min<std::int64_t>(highest, static_cast<std::int64_t>(from) + CommonImport::kReadWindow - 1));
      reader.StartTransId(from);
      reader.EndTransId(to);
      bool error = true;
      reader.ReadLIMSdata(error);
      if (error) throw std::runtime_error("a read failed: " + reader.LastReadError());
      records += reader.RecordCount();
      if (to == highest) break;
      const std::optional<std::int32_t> next = reader.ReadNextTransId(to);
      if (!next) break;
      from = *next;
    }
  }
  std::printf("SQLite's own memory at its highest: %.1f MiB\n", static_cast<double>(sqlite3_memory_highwater(0)) / (1 << 20));
  std::printf("reads of a run: %zu ids listed, %ld records of %d variables in %.2f s (highest id and listing "
              "%.2f s)\n",
              ids.size(), records, s.variables, Since(t0), opening);
}

void Run(const std::filesystem::path& folder, Cluster& cluster, const std::string& source, const Shape& s,
         bool testMode) {
  const std::string facility = cluster.Database("BF", "/db/krym/postgresql/facility.sql");
  const int collector = bench::NewCollectorId();
  cluster.AddFacility(facility, "Access Plant");
  cluster.AddCollector(collector, "Access", "access bench");
  {
    platform::db::Connection krym;
    krym.Open(cluster.OleDb(facility));
    krym.Execute("insert into vardesc (varid, varnum, name, vartype, units, decplaces, g2_interface_id, g2_enabled) "
                 "select 1000 + g, 1000 + g, 'Var ' || g, 'P', 'bar', 2, " +
                 std::to_string(collector) + ", -1 from generate_series(1, " + std::to_string(s.variables) + ") g");
  }
  bench::ServiceProgram p(folder);
  p.Krym(cluster.Address(), collector, facility);
  UseSource(p, &cluster, source);
  ProgramScope scope(p.ctx);
  std::ofstream(folder / "DeraRed.ini") << "LASTIDIMPORTED=0\r\n";

  std::unique_ptr<CommonVarGatherer> gatherer = CommonGlobals::PrepareImportSession();
  if (!gatherer || !CommonGlobals::SelectImportDateRange(*gatherer)) throw std::runtime_error("no session");
  CommonImport engine;
  const auto t0 = Clock::now();
  const bool ok = engine.StartImport(*gatherer, testMode);
  const double wall = Since(t0);
  platform::db::Connection krym;
  krym.Open(cluster.OleDb(facility));
  const long written = krym.Execute("select count(*) from datatbl").Fields(0).Value().ToLong();
  std::printf("SQLite's own memory at its highest: %.1f MiB\n", static_cast<double>(sqlite3_memory_highwater(0)) / (1 << 20));
  std::printf("%s, %s: import %s in %.1f s (%.1f s of it in the answers reads), %ld values in datatbl, run %s\n",
              source.rfind("postgres:", 0) == 0 ? "PostgreSQL" : "Access", testMode ? "test mode" : "service mode",
              ok ? "ended" : "failed", wall, engine.Statistics().ReadSeconds(), written,
              engine.RunFailed() ? "with errors" : "successful");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) {
    std::fprintf(stderr,
                 "usage: bench_access make|scan|reads|run FILE|postgres [transactions] [variables] [test]\n"
                 "       bench_access copy FILE DATABASE\n");
    return 2;
  }
  Shape shape;
  if (args.size() > 2 && args[0] != "copy") shape.transactions = std::atol(args[2].c_str());
  if (args.size() > 3) shape.variables = std::atoi(args[3].c_str());
  const bool testMode = args.size() > 4 && args[4] == "test";
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / RandomName("k30418-access-bench-");
  std::filesystem::create_directories(folder);
  int rc = 0;
  try {
    const std::string& step = args[0];
    if (step == "make") {
      Make(args[1], shape);
    } else if (step == "copy") {
      Cluster cluster;
      const jettest::JetFileLayout layout = testsupport::WriteDeraRedMdb(cluster.OleDb(args.at(2)), args[1]);
      std::printf("copied %s into %s: %u pages\n", args[2].c_str(), args[1].c_str(), layout.pageCount);
    } else if (step == "scan") {
      Scan(args[1]);
    } else {
      std::unique_ptr<Cluster> cluster;
      std::string source = args[1];
      if (source == "postgres" || step == "run") cluster = std::make_unique<Cluster>();
      if (source == "postgres") {
        const auto t0 = Clock::now();
        source = "postgres:" + SeedPostgres(*cluster, shape);
        std::printf("seeded PostgreSQL in %.1f s\n", Since(t0));
      }
      if (step == "reads")
        Reads(folder, cluster.get(), source, shape);
      else
        Run(folder, *cluster, source, shape, testMode);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_access failed: %s\n", e.what());
    rc = 1;
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return rc;
}
