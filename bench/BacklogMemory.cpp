// One service-mode import of a backlog: N answers (argument 1, default 1 000 000) of one daily
// variable, each on a day of its own, from LASTIDIMPORTED=0. Run it under /usr/bin/time -v to see
// the peak memory of a run whose backlog is large; it prints the import's wall time and the
// values written. "test" as argument 2 runs the import in test mode (reads and seeks, no
// writes), which is quicker and reads exactly the same.
//
// The databases are made on the cluster named by K30418_PG_HOST/K30418_PG_PORT under random
// names and dropped at the end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "BenchCluster.h"
#include "BenchFiles.h"
#include "BenchService.h"
#include "app/session/ImportSession.h"
#include "foundation/ProgramContext.h"
#include "import/engine/CommonImport.h"
#include "import/model/CommonVarGatherer.h"
#include "platform/db/Connection.h"
#include "platform/db/Recordset.h"

using bench::RandomName;

int main(int argc, char** argv) {
  const long answers = argc > 1 ? std::atol(argv[1]) : 1000000;
  const bool testMode = argc > 2 && std::string(argv[2]) == "test";
  const char* port = std::getenv("K30418_PG_PORT");
  if (!port || !*port || answers < 1) {
    std::fprintf(stderr, "usage: K30418_PG_PORT=... bench_backlog [answers] [test]\n");
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / RandomName("k30418-backlog-");
  std::filesystem::create_directories(folder);
  int rc = 0;
  try {
    bench::Cluster cluster;
    const std::string facility = cluster.Database("BF", "/db/krym/postgresql/facility.sql");
    const std::string derared = cluster.Database("BD", "/db/derared/postgresql/derared.sql");
    const int collector = bench::NewCollectorId();
    cluster.AddFacility(facility, "Backlog Plant");
    cluster.AddCollector(collector, "Backlog", "backlog memory");
    {
      platform::db::Connection krym;
      krym.Open(cluster.OleDb(facility));
      krym.Execute(
          "insert into vardesc (varid, varnum, name, vartype, units, decplaces, g2_interface_id, g2_enabled) "
          "values (1000, 1000, 'Backlog', 'P', 'bar', 2, " +
          std::to_string(collector) + ", -1)");
      platform::db::Connection source;
      source.Open(cluster.OleDb(derared));
      source.Execute(
          "insert into Tbl_Routes_Points_Questions (Route_ID, Point_ID, Question_ID, Seqno, external_id, "
          "external_id_logbook) values (1, 1, 1, 1, 1000, 0)");
      source.Execute(
          "insert into Tbl_Transaction_PDA (ID, Route_Id, Point_Id, Trans_Date, Trans_Time, Guard, Notes, "
          "Missed_Point, Question_ID1, Answer1) select g, 1, 1, date '2000-01-01' + g, "
          "timestamp '1899-12-30 08:00', 'BENCH', '', 'N', 1, (g % 1000)::text || '.5' from generate_series(1, " +
          std::to_string(answers) + ") g");
      source.Execute("analyze");
    }

    bench::ServiceProgram program(folder);
    program.Krym(cluster.Address(), collector, facility);
    program.PostgresSource(cluster.Address(), derared);
    ProgramScope scope(program.ctx);
    std::ofstream(folder / "DeraRed.ini") << "LASTIDIMPORTED=0\r\n";

    std::unique_ptr<CommonVarGatherer> gatherer = CommonGlobals::PrepareImportSession();
    if (!gatherer || !CommonGlobals::SelectImportDateRange(*gatherer)) throw std::runtime_error("no session");
    CommonImport engine;
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = engine.StartImport(*gatherer, testMode);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    platform::db::Connection krym;
    krym.Open(cluster.OleDb(facility));
    const long written = krym.Execute("select count(*) from datatbl").Fields(0).Value().ToLong();
    std::printf("answers %ld, %s, import %s in %.1f s, %ld values in datatbl, run %s\n", answers,
                testMode ? "test mode" : "service mode", ok ? "ended" : "failed", wall, written,
                engine.RunFailed() ? "with errors" : "successful");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "backlog run failed: %s\n", e.what());
    rc = 1;
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return rc;
}
