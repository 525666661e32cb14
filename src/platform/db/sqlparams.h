#pragma once

#include <QString>
#include <QStringList>

namespace velorin::db {

// The statement with `:name` parameters rewritten as `$1`, `$2`, … and the names in
// the order of their numbers. A name used twice is one parameter. Colons inside string
// literals, quoted identifiers, dollar-quoted bodies, comments and `::` casts stay as
// they are. Names are compared without regard to letter case.
struct TranslatedSql {
  QString text;
  QStringList names;  // upper-cased, index i is `$i+1`
};

TranslatedSql translateNamedParameters(const QString& sql);

}  // namespace velorin::db
