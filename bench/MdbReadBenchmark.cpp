// The Access file reader on a large DeraRed file: MdbFile reading both tables whole against a
// bare libmdb scan of the same tables (every column bound, rows fetched, nothing kept). The
// file is written by the tests' Jet writer, or named as the first argument. See README.md.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "MdbScans.h"
#include "support/jet/JetFileWriter.h"

namespace {

constexpr int kTransactions = 300000;
constexpr int kQuestions = 2000;

std::string& FilePath() {
  static std::string path;
  return path;
}

// Answers as handhelds leave them: four questions answered, a note now and then.
void WriteDeraRed(const std::string& path) {
  jettest::JetTableDef transactions = jettest::TransactionTable();
  transactions.rows.reserve(kTransactions);
  for (int i = 1; i <= kTransactions; ++i) {
    jettest::JetRow row;
    row.cells.resize(transactions.columns.size());
    row.cells[0] = std::int64_t{i};
    row.cells[1] = std::int64_t{i % 40};
    row.cells[2] = std::int64_t{1000 + i % 500};
    row.cells[3] = jettest::JetDate{45000.0 + i / 1000};
    row.cells[4] = jettest::JetDate{(i % 1440) / 1440.0};
    row.cells[5] = "Point " + std::to_string(i % 500) + " pump inlet";
    row.cells[6] = std::string("Operator ") + std::to_string(i % 12);
    if (i % 7 == 0) row.cells[7] = std::string("Leak at the flange, tightened; check again tomorrow.");
    row.cells[12] = std::string("N");
    for (int q = 0; q < 4; ++q) {
      row.cells[13 + 2 * q] = std::int64_t{i % 500 * 10 + q};
      row.cells[14 + 2 * q] = std::to_string(i % 97) + "." + std::to_string(q);
    }
    transactions.rows.push_back(std::move(row));
  }
  jettest::JetTableDef questions = jettest::QuestionTable();
  for (int i = 1; i <= kQuestions; ++i) {
    questions.rows.push_back({{std::int64_t{i % 40}, std::int64_t{1000 + i % 500}, std::int64_t{i}, std::int64_t{i % 4},
                               std::string("Pressure?"), std::int64_t{i}, jettest::JetCell{}}});
  }
  jettest::WriteJetFile(path, {transactions, questions});
}

void MdbFileReadBothTables(benchmark::State& state) {
  long rows = 0;
  for (auto _ : state) rows += bench::ReaderScan(FilePath());
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

void LibmdbScanBothTables(benchmark::State& state) {
  long rows = 0;
  try {
    for (auto _ : state) rows += bench::LibmdbScan(FilePath());
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

BENCHMARK(MdbFileReadBothTables)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(LibmdbScanBothTables)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // A file named is written when it does not exist yet and kept; otherwise one is written for
  // the run and removed after it.
  std::string made;
  if (argc > 1) {
    FilePath() = argv[1];
    if (!std::filesystem::exists(FilePath())) WriteDeraRed(FilePath());
  } else {
    made = (std::filesystem::temp_directory_path() / ("k30418-bench-" + std::to_string(::getpid()) + ".mdb")).string();
    WriteDeraRed(made);
    FilePath() = made;
  }
  std::printf("file: %s, %ju bytes\n", FilePath().c_str(),
              static_cast<std::uintmax_t>(std::filesystem::file_size(FilePath())));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!made.empty()) std::filesystem::remove(made);
  return 0;
}
