#pragma once

// The PostgreSQL cluster the bench programs work on: the one named by K30418_PG_HOST (127.0.0.1
// when unset) and K30418_PG_PORT, reached with the QALDBA login and the schema's password, and
// the databases and rows a bench makes there for its run and takes away again.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "platform/db/Connection.h"

namespace bench {

// Where the cluster is and how a database on it is reached.
struct ClusterAddress {
  std::string host;
  std::string port;  // "" when K30418_PG_PORT is not set
  std::string password;

  static ClusterAddress FromEnvironment() {
    ClusterAddress a;
    const char* host = std::getenv("K30418_PG_HOST");
    a.host = host && *host ? host : "127.0.0.1";
    const char* port = std::getenv("K30418_PG_PORT");
    a.port = port ? port : "";
    a.password = ReadFile(std::string(K30418_SOURCE_DIR) + "/db/krym/postgresql/schema_password");
    while (!a.password.empty() && (a.password.back() == '\n' || a.password.back() == '\r')) a.password.pop_back();
    return a;
  }

  // The pairs of an OLE DB string beyond the server and the login: the port, psqlODBC's logs off.
  std::string Customization() const { return "Port=" + port + ";CommLog=0;Debug=0;"; }
  std::string OleDb(const std::string& database) const {
    return "Provider=PostgreSQL Unicode;Data Source=" + host + ";Initial Catalog=" + database +
           ";User ID=QALDBA;Password=" + password + ";" + Customization();
  }
};

// A collector id of the bench's own, unlikely to meet another's.
inline int NewCollectorId() { return static_cast<int>(100000 + std::random_device()() % 2000000000u); }

// The cluster with a connection to its root schema, and what a bench made on it: each database,
// facility row and collector row made here is taken away when the object goes, the last made
// first. Throws std::runtime_error when K30418_PG_PORT is not set, DbException when the cluster
// cannot be reached.
class Cluster {
 public:
  Cluster() : address_(ClusterAddress::FromEnvironment()) {
    if (address_.port.empty()) throw std::runtime_error("K30418_PG_PORT is not set");
    root_.Open(address_.OleDb("QALROOT"));
  }
  ~Cluster() {
    for (const std::string& cleanup : cleanups_) {
      try {
        root_.Execute(cleanup);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "cleaning up failed: %s\n", e.what());
      }
    }
  }
  Cluster(const Cluster&) = delete;
  Cluster& operator=(const Cluster&) = delete;

  const ClusterAddress& Address() const { return address_; }
  std::string OleDb(const std::string& database) const { return address_.OleDb(database); }

  // A database of its own (the prefix and random letters) made from a script of db/.
  std::string Database(const char* prefix, const char* script) {
    const std::string name = RandomName(prefix);
    root_.Execute("create database \"" + name + "\" owner \"QALDBA\"");
    AtEnd("drop database if exists \"" + name + "\" with (force)");
    platform::db::Connection cnn;
    cnn.Open(address_.OleDb(name));
    cnn.Execute(ReadFile(std::string(K30418_SOURCE_DIR) + script));
    return name;
  }
  // The root schema's rows of a facility (its database's name) and of an enabled collector.
  void AddFacility(const std::string& database, const std::string& name) {
    root_.Execute("insert into facility (filename, name) values ('" + database + "', '" + name + "')");
    AtEnd("delete from facility where filename = '" + database + "'");
  }
  void AddCollector(int id, const std::string& name, const std::string& description) {
    root_.Execute(
        "insert into g2_server (interface_id, name, description, enabled, override_audituser, collector_dateadjust, "
        "collector_qaltimezoneid, lu_id, lu_version, audituser) values (" +
        std::to_string(id) + ", '" + name + "', '" + description + "', -1, '', 0, 0, 30418, '1.0.8', 'BENCH')");
    AtEnd("delete from g2_server where interface_id = " + std::to_string(id));
  }
  // A statement run on the root schema when the object goes.
  void AtEnd(std::string sql) { cleanups_.insert(cleanups_.begin(), std::move(sql)); }

 private:
  ClusterAddress address_;
  platform::db::Connection root_;
  std::vector<std::string> cleanups_;
};

}  // namespace bench
