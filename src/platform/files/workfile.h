#pragma once

#include "platform/files/wholefile.h"

#include <QByteArrayView>
#include <QString>

namespace velorin::files {

// Characters and UTF-8 bytes a made-safe name keeps at most: with a suffix and the product
// folder it stays within every system's limits (255 bytes a name, 260 characters a path).
inline constexpr int kMaxSafeNameChars = 120;
inline constexpr int kMaxSafeNameBytes = 200;

// A name (a document type's, say) made fit to be a file name on every system the program runs
// on, so that it can never name another folder or a device, and otherwise as it was: what every
// file system allows is kept (accented letters, parentheses, commas, "&", "+": "CERTIDÃO
// (NASCIMENTO)" stays that); \ / : * ? " < > |, control characters and characters that show
// nothing become "_"; blanks and dots at either end go (Windows drops them at the end, a leading
// dot hides the file elsewhere); a reserved device name of Windows (CON, NUL, COM1…, with or
// without an extension) gets a "_" in front; a long name is cut to the limits above. Never
// empty: `fallback` when nothing is left.
QString safeFileName(const QString& name, const QString& fallback = QStringLiteral("Documento"));

// A work file's path: `name` made safe, followed by `suffix` (".pdf"), directly in the product
// folder, whatever the name holds.
QString workFilePath(const QString& name, const QString& suffix);

// Writes a work file whole or not at all (see writeWholeFile), creating the product folder when
// it is missing. Its path; an empty text when `progress` stopped the writing. Throws FileError.
QString writeWorkFile(const QString& name, const QString& suffix, QByteArrayView bytes,
                      const TransferProgress& progress = {});

}  // namespace velorin::files
