#include "platform/files/workfile.h"

#include "platform/files/folders.h"

#include <QDir>
#include <QStringList>

namespace velorin::files {

namespace {

// What Windows and Linux file names both allow, shown as itself: everything but the separators
// and the characters Windows refuses (\ / : * ? " < > |), control characters, and characters
// that show nothing or can make a name read otherwise than it is (a right-to-left override
// turning "fdp.exe" about, a zero-width blank, a line break, an unpaired surrogate).
bool kept(char32_t c) {
  switch (c) {
    case U'\\': case U'/': case U':': case U'*': case U'?': case U'"': case U'<': case U'>': case U'|':
      return false;
    default: break;
  }
  switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
      return false;
    default:
      return true;
  }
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

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0…COM9 and LPT0…LPT9 (the superscript ¹ ² ³ too):
// Windows takes them for devices whatever follows the first dot ("NUL.txt.pdf" is the null device
// too) and with blanks before it.
bool reservedOnWindows(const QString& name) {
  const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
  static const QStringList fixed{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                 QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
  if (fixed.contains(stem)) return true;
  if (stem.size() != 4 || !(stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))))
    return false;
  const QChar n = stem.at(3);
  return (n >= QLatin1Char('0') && n <= QLatin1Char('9')) || n == QChar(0xB9) || n == QChar(0xB2) ||
         n == QChar(0xB3);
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
