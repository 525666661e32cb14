#pragma once

#include "platform/files/fileerror.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSaveFile>
#include <QString>

#include <functional>
#include <optional>

namespace velorin::files {

// How far a file transfer went: bytes done of the whole, told after each piece. Answering false
// stops it.
using TransferProgress = std::function<bool(qint64 done, qint64 total)>;
// The piece a transfer reads or writes between two progress calls.
inline constexpr qint64 kTransferPiece = qint64(1) << 20;

// The size of a file about to be read, once it is known to be a regular file. Throws FileError
// when it is missing or unreadable, or is not a regular file: a named pipe (whose reading waits
// for a writer that may never come), a device, a socket, a folder.
qint64 regularFileSize(const QString& path);

// The whole content of a file, in one buffer of its size. Throws FileError when the file cannot
// be opened or read whole: it is missing, unreadable or not a regular file (regularFileSize), or
// its size changed while it was read.
QByteArray readWholeFile(const QString& path);
// The same in pieces with progress; nullopt when `progress` stopped the reading.
std::optional<QByteArray> readWholeFile(const QString& path, const TransferProgress& progress);
// At most the first `maxBytes` bytes of a file (all of it when shorter), for a file that must be
// small: asking one byte past a limit tells a file that grew past it. Throws FileError, also for
// what is not a regular file.
QByteArray readFileStart(const QString& path, qint64 maxBytes);

// Who may read a file written.
enum class Access { Default, OwnerOnly };

// Writes `bytes` to `path` whole or not at all: into a temporary file beside it that takes the
// target's place only once every byte is on the disk. False when `progress` stopped it; nothing
// is left behind then and the target is as it was. Throws FileError, with the same outcome, when
// the file cannot be written (a missing or read-only folder, a full disk, a target in use).
bool writeWholeFile(const QString& path, QByteArrayView bytes, const TransferProgress& progress = {},
                    Access access = Access::Default);

// A file written whole or not at all by a writer that streams into it (a download, a PDF):
// the bytes go to a temporary file beside the target, flushed to the disk and put in its place
// by commit(). Left without commit(), nothing is left behind and the target is as it was. Every
// failure throws FileError naming the target.
class AtomicFile {
 public:
  explicit AtomicFile(QString path, Access access = Access::Default);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const QString& path() const { return m_path; }
  void open();
  bool isOpen() const { return m_file.isOpen(); }
  void write(QByteArrayView bytes);
  // The open temporary file, for a writer that takes a device.
  QIODevice& device() { return m_file; }
  void commit();
  void cancel();
  // Gives the writing up and throws the failure, with `why` (or the file's own error when empty).
  [[noreturn]] void fail(const QString& why = {});

 private:
  QString m_path;
  Access m_access;
  QSaveFile m_file;
};

}  // namespace velorin::files
