#pragma once

// What every screen benchmark starts with: the product folder in a throwaway place, the data
// module on the benchmark's database (its connection watch stopped, so no tick lands inside a
// timing) and the control module. The raw libpq paths use the same connection.

#include "core/UdmControle.h"
#include "core/Udmdados.h"

#include <libpq-fe.h>

#include <QString>
#include <QTemporaryDir>

namespace velorin::bench {

// A database of the benchmark's own, with the program's schema, dropped again at the end: what one
// benchmark fills is not seen by the next.
class OwnDatabase {
 public:
  explicit OwnDatabase(const char* name);
  ~OwnDatabase();
  OwnDatabase(const OwnDatabase&) = delete;
  OwnDatabase& operator=(const OwnDatabase&) = delete;

  QString conninfo() const;

 private:
  QByteArray m_name;
};

class Modules {
 public:
  explicit Modules(const QString& conninfo);
  Modules(const Modules&) = delete;
  Modules& operator=(const Modules&) = delete;

  // False when the data module could not connect; the benchmark then ends.
  bool isOpen() const;
  PGconn* raw();
  QString homeFile(const QString& name) const { return m_home.filePath(name); }

  core::TDmdados& dados() { return m_dados; }

 private:
  QTemporaryDir m_home;
  core::TDmdados m_dados;
  core::TDmControle m_controle;
};

}  // namespace velorin::bench
