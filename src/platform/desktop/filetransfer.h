#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace velorin::desktop {

// How far a file transfer went: bytes done of the whole, told after each piece. Answering false
// stops it.
using TransferProgress = std::function<bool(qint64 done, qint64 total)>;
// The piece a transfer reads or writes between two progress calls.
inline constexpr qint64 kTransferPiece = qint64(1) << 20;

// The whole content of a file, in one buffer of its size; nullopt when `progress` stopped the
// reading. Throws FileError (download.h) when the file cannot be opened or read whole: it is
// missing or unreadable, or its size changed while it was being read.
std::optional<QByteArray> readWholeFile(const QString& path, const TransferProgress& progress = {});

// Writes `bytes` to `path` whole or not at all: into a temporary file beside it that takes the
// target's place only once every byte is on the disk. False when `progress` stopped it; nothing
// is left behind then and the target is as it was. Throws FileError, with the same outcome, when
// the file cannot be written (a missing or read-only folder, a full disk, a target in use).
bool writeWholeFile(const QString& path, QByteArrayView bytes, const TransferProgress& progress = {});

}  // namespace velorin::desktop
