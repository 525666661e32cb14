/*
 * Overloads that GoogleTest picks up by argument-dependent lookup, which is why they stand in the
 * global namespace, where the Qt types are.
 */
#pragma once

// Readable failure messages for Qt values in GoogleTest assertions.
#include <QDate>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
  // Works on a copy; a line break shows as the two characters \n, keeping the message on one line.
  QString shown = s;
  shown.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  *os << '"' << shown.toStdString() << '"';
}

inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '{';
  for (qsizetype i = 0; i < l.size(); ++i) {
    if (i) *os << ", ";
    PrintTo(l.at(i), os);
  }
  *os << '}';
}

inline void PrintTo(const QDate& d, std::ostream* os) {
  *os << (d.isValid() ? d.toString(Qt::ISODate).toStdString() : std::string("<invalid date>"));
}
