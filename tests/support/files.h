#pragma once

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace velorin::test {

// What a file holds, or "<missing>" when it cannot be read (a readable failure message).
QByteArray readFile(const QString& path);

// Writes a file whole, executable for its owner where asked; a failure fails the test and
// answers false.
bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false);

}  // namespace velorin::test
