#include "platform/files/workfile.h"

#include "platform/files/folders.h"

#include <QDir>
#include <QStringList>

namespace velorin::files {

namespace {

bool kept(char32_t c) {
  return QChar::isLetter(c) || QChar::isDigit(c) || c == U' ' || c == U'.' || c == U'_' || c == U'-';
}

// Size of a code point in UTF-8.
int utf8Bytes(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

QString trimmedOfBlanksAndDots(const QString& s) {
  qsizetype from = 0;
  qsizetype to = s.size();
  const auto loose = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('.'); };
  while (from < to && loose(s.at(from))) ++from;
  while (to > from && loose(s.at(to - 1))) --to;
  return s.mid(from, to - from);
}

// CON, PRN, AUX, NUL, COM0…COM9, LPT0…LPT9: Windows takes them for devices whatever follows the
// first dot ("NUL.txt.pdf" is the null device too).
bool reservedOnWindows(const QString& name) {
  const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
  static const QStringList fixed{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                 QStringLiteral("NUL")};
  if (fixed.contains(stem)) return true;
  return stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))) &&
         stem.at(3) >= QLatin1Char('0') && stem.at(3) <= QLatin1Char('9');
}

}  // namespace

QString safeFileName(const QString& name, const QString& fallback) {
  QString out;
  int bytes = 0;
  // Composed letters count as one: "ã" typed as "a" and a combining tilde stays a letter.
  const QList<uint> codePoints = trimmedOfBlanksAndDots(name.normalized(QString::NormalizationForm_C)).toUcs4();
  for (const uint u : codePoints) {
    const char32_t c = kept(u) ? char32_t(u) : U'_';
    const QString piece = QString::fromUcs4(&c, 1);
    if (out.size() + piece.size() > kMaxSafeNameChars || bytes + utf8Bytes(c) > kMaxSafeNameBytes) break;
    out += piece;
    bytes += utf8Bytes(c);
  }
  out = trimmedOfBlanksAndDots(out);
  if (out.isEmpty()) return fallback;
  if (reservedOnWindows(out)) out.prepend(QLatin1Char('_'));
  return out;
}

QString workFilePath(const QString& name, const QString& suffix) {
  return QDir(productFolder()).filePath(safeFileName(name) + suffix);
}

QString writeWorkFile(const QString& name, const QString& suffix, QByteArrayView bytes,
                      const TransferProgress& progress) {
  const QString folder = productFolder();
  if (!QDir().mkpath(folder))
    throw FileError(folder, QStringLiteral("Não foi possível criar a pasta %1.").arg(QDir::toNativeSeparators(folder)));
  const QString path = workFilePath(name, suffix);
  return writeWholeFile(path, bytes, progress) ? path : QString();
}

}  // namespace velorin::files
