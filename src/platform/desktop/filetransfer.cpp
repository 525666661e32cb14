/*
 * Reads and writes whole files in pieces of at most kTransferPiece bytes and asks `progress` after
 * each piece. A stop asked for by `progress` comes back as nullopt or false, while a failure is
 * thrown as FileError.
 */
#include "platform/desktop/filetransfer.h"

#include "platform/desktop/download.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace velorin::desktop {

namespace {

[[noreturn]] void cannotRead(const QString& path, const QString& why) {
  throw FileError(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(QDir::toNativeSeparators(path), why));
}

}  // namespace

std::optional<QByteArray> readWholeFile(const QString& path, const TransferProgress& progress) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) cannotRead(path, file.errorString());
  const qint64 size = file.size();
  // Left unfilled because the check at the end lets the array out only when every byte was read.
  QByteArray bytes(size, Qt::Uninitialized);
  qint64 done = 0;
  while (done < size) {
    const qint64 n = file.read(bytes.data() + done, std::min(kTransferPiece, size - done));
    if (n < 0) cannotRead(path, file.errorString());
    // The file ended before the size it had at the start; the check below reports it.
    if (n == 0) break;
    done += n;
    if (progress && !progress(done, size)) return std::nullopt;
  }
  char more = 0;
  // Reading one byte past the expected end must give 0. A file that grew from 10 to 12 bytes
  // passes the loop with 10 but yields a byte here.
  if (done != size || file.read(&more, 1) != 0)
    cannotRead(path, QStringLiteral("o arquivo mudou enquanto era lido."));
  return bytes;
}

bool writeWholeFile(const QString& path, QByteArrayView bytes, const TransferProgress& progress) {
  // QSaveFile writes to a temporary file, so the target keeps its old content until commit().
  QSaveFile file(path);
  const auto fail = [&] {
    // Taken before cancelWriting so that it describes the call that failed.
    const QString why = file.errorString();
    file.cancelWriting();
    throw FileError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(QDir::toNativeSeparators(path), why));
  };
  if (!file.open(QIODevice::WriteOnly)) fail();
  const qint64 size = bytes.size();
  qint64 done = 0;
  while (done < size) {
    const qint64 n = std::min(kTransferPiece, size - done);
    if (file.write(bytes.data() + done, n) != n) fail();
    done += n;
    if (progress && !progress(done, size)) {
      file.cancelWriting();
      return false;
    }
  }
  if (!file.commit()) fail();
  return true;
}

}  // namespace velorin::desktop
