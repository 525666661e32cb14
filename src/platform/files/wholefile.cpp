/*
 * Reads files whole or in part and replaces them atomically, with failures thrown as FileError.
 * The readers pass regularFileSize() before opening, and both readWholeFile() forms share one loop
 * over pieces. Writing calls open(), write() and commit() on an AtomicFile in that order; its
 * destructor cancels what was not committed.
 */
#include "platform/files/wholefile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace velorin::files {

namespace {

[[noreturn]] void cannotRead(FileError::Step step, const QString& path, const QString& why) {
  throw FileError(step, path, why);
}

std::optional<QByteArray> readPieces(const QString& path, const TransferProgress& progress) {
  regularFileSize(path);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) cannotRead(FileError::Step::Open, path, file.errorString());
  const qint64 size = file.size();
  QByteArray bytes(size, Qt::Uninitialized);
  qint64 done = 0;
  while (done < size) {
    const qint64 n = file.read(bytes.data() + done, std::min(kTransferPiece, size - done));
    if (n < 0) cannotRead(FileError::Step::Read, path, file.errorString());
    if (n == 0) break;
    done += n;
    if (progress && !progress(done, size)) return std::nullopt;
  }
  // Catches a file that shrank or grew: with a size of 10, done must be 10 and one more read must
  // return 0.
  char more = 0;
  if (done != size || file.read(&more, 1) != 0)
    cannotRead(FileError::Step::Read, path, QStringLiteral("o arquivo mudou enquanto era lido."));
  return bytes;
}

}  // namespace

qint64 regularFileSize(const QString& path) {
  const QFileInfo info(path);
  // What opens without being a file of bytes on a disk: a pipe waits for a writer, a device
  // may never end, a folder holds no content.
  if (info.exists() && info.isDir()) cannotRead(FileError::Step::Open, path, QStringLiteral("é uma pasta."));
  if (info.exists() && !info.isFile())
    cannotRead(FileError::Step::Open, path,
               QStringLiteral("não é um arquivo comum (é um canal, um dispositivo ou um soquete)."));
  // A missing path is opened only to throw the system's own wording of the failure.
  if (!info.exists()) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) cannotRead(FileError::Step::Open, path, file.errorString());
  }
  return info.size();
}

// An empty progress never stops the loop, so the optional always holds a value here.
QByteArray readWholeFile(const QString& path) { return *readPieces(path, {}); }

std::optional<QByteArray> readWholeFile(const QString& path, const TransferProgress& progress) {
  return readPieces(path, progress);
}

QByteArray readFileStart(const QString& path, qint64 maxBytes) {
  regularFileSize(path);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) cannotRead(FileError::Step::Open, path, file.errorString());
  QByteArray bytes = file.read(maxBytes);
  // A failed read and an empty file can both give no bytes; error() tells them apart.
  if (file.error() != QFileDevice::NoError) cannotRead(FileError::Step::Read, path, file.errorString());
  return bytes;
}

bool writeWholeFile(const QString& path, QByteArrayView bytes, const TransferProgress& progress, Access access) {
  AtomicFile file(path, access);
  file.open();
  const qint64 size = bytes.size();
  qint64 done = 0;
  // Empty bytes skip the loop, so progress is not called and an empty file is committed.
  while (done < size) {
    const qint64 n = std::min(kTransferPiece, size - done);
    file.write(bytes.sliced(done, n));
    done += n;
    // 2.5 MiB goes as pieces of 1, 1 and 0.5; a false after the last one still cancels.
    if (progress && !progress(done, size)) {
      file.cancel();
      return false;
    }
  }
  file.commit();
  return true;
}

// m_file is built from m_path, so m_path must stay declared before it.
AtomicFile::AtomicFile(QString path, Access access) : m_path(std::move(path)), m_access(access), m_file(m_path) {}

AtomicFile::~AtomicFile() { cancel(); }

void AtomicFile::open() {
  if (!m_file.open(QIODevice::WriteOnly)) fail();
  if (m_access == Access::OwnerOnly && !m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) fail();
}

void AtomicFile::write(QByteArrayView bytes) {
  if (m_file.write(bytes.data(), bytes.size()) != bytes.size()) fail();
}

void AtomicFile::commit() {
  // QSaveFile flushes the temporary file to the disk before it takes the target's place.
  if (!m_file.commit()) {
    const QString why = m_file.errorString();
    throw FileError(FileError::Step::Write, m_path, why);
  }
}

void AtomicFile::cancel() {
  // After cancelWriting() the file can no longer be committed; QSaveFile discards the temporary
  // file by its destruction at the latest.
  if (m_file.isOpen()) m_file.cancelWriting();
}

void AtomicFile::fail(const QString& why) {
  const QString reason = why.isEmpty() ? m_file.errorString() : why;
  cancel();
  throw FileError(FileError::Step::Write, m_path, reason);
}

}  // namespace velorin::files
