#pragma once

// What the bench programs run an import with: the program of a service-mode run in a folder
// of its own (a configuration with every key declared, a log at verbosity 0 as a service keeps
// it, silent message boxes) made the program while the object lives, with Krym and DeraRed
// pointed at the bench databases.

#include <filesystem>
#include <string>

#include "BenchCluster.h"
#include "core/Clock.h"
#include "features/CommonAINFOnavigator.h"
#include "foundation/ProgramContext.h"
#include "foundation/QALConfiguration.h"
#include "foundation/QALLoggerTXT.h"
#include "foundation/QALmsgBoxHandler.h"
#include "import/DefaultKeyTree.h"
#include "import/source/CustomConfiguration.h"

namespace bench {

// The folder must outlive the object; the caller removes it.
class ServiceProgram {
 public:
  explicit ServiceProgram(const std::filesystem::path& folder) : logger(folder.string(), "k30418") {
    logger.LogPath((folder / "log").string());
    logger.Enabled(true);
    logger.Verbosity(0);
    DefaultKeyTree::DefineStartupKeys(config, "k30418", core::SystemClock::Instance().Now());
    CustomConfiguration::DefineSourceDefaults(config);
    config.LogHandler(&logger);
    config.path((folder / "k30418.xml").string());
    msgBox.LogHandler(&logger);
    msgBox.SilentOperation(true);
    ctx.app.Path = folder.string();
    ctx.config = &config;
    ctx.logger = &logger;
    ctx.msgBox = &msgBox;
    ctx.aInfo = &aInfo;
    ctx.isNTService = true;
  }
  ~ServiceProgram() { logger.closeLog(); }
  ServiceProgram(const ServiceProgram&) = delete;
  ServiceProgram& operator=(const ServiceProgram&) = delete;

  // Krym on the cluster: the collector, and the one facility the run is limited to.
  void Krym(const ClusterAddress& cluster, int collector, const std::string& facility) {
    config.item("VORNKRYM\\VORNKRYM_CONNECTION_DBTYPE", "2");
    config.item("VORNKRYM\\VORNKRYM_CONNECTION_PROVIDER", "PostgreSQL Unicode");
    config.item("VORNKRYM\\VORNKRYM_CONNECTION_DATASOURCE", cluster.host);
    config.item("VORNKRYM\\VORNKRYM_CONNECTION_CUSTOMIZATIONS", cluster.Customization());
    config.item("VORNKRYM\\G2_SERVER_INTERFACE_ID", std::to_string(collector));
    config.item("OPTIONS\\NOIU\\LIMITFACILITY", facility);
  }
  // DeraRed in a database of the cluster, in the SQL Server shape.
  void PostgresSource(const ClusterAddress& cluster, const std::string& database) {
    config.item("K30418\\SourceProvider", "PostgreSQL Unicode");
    config.item("K30418\\SourceDS", cluster.host);
    config.item("K30418\\SourceDB", database);
    config.item("K30418\\SourceUserID", "QALDBA");
    config.item("K30418\\SourcePassword", cluster.password);
    config.item("K30418\\SourceCustomization", cluster.Customization());
    config.item("K30418\\SourceDBType", "2");
  }
  // DeraRed as an Access file, as a fresh installation reads it.
  void AccessSource(const std::string& file) {
    config.item("K30418\\SourceProvider", "Microsoft.Jet.OLEDB.4.0");
    config.item("K30418\\SourceDS", file);
    config.item("K30418\\SourceDBType", "3");
  }

  QALLoggerTXT logger;
  QALConfiguration config;
  QALmsgBoxHandler msgBox;
  CommonAINFOnavigator aInfo;
  ProgramContext ctx;
};

}  // namespace bench
