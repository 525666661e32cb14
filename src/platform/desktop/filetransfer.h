#pragma once

// Whole-file reading and writing live in platform/files; these names stay for code not yet
// moved there.
#include "platform/files/wholefile.h"

namespace velorin::desktop {

using files::kTransferPiece;
using files::readWholeFile;
using files::TransferProgress;
using files::writeWholeFile;

}  // namespace velorin::desktop
