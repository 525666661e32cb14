#pragma once

// Work-file names live in platform/files; these names stay for code not yet moved there.
#include "platform/desktop/filetransfer.h"
#include "platform/files/workfile.h"

namespace velorin::desktop {

using files::kMaxSafeNameBytes;
using files::kMaxSafeNameChars;
using files::safeFileName;
using files::workFilePath;
using files::writeWorkFile;

}  // namespace velorin::desktop
