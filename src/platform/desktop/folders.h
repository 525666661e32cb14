#pragma once

// The product's folders live in platform/files; these names stay for code not yet moved there.
#include "platform/files/folders.h"

namespace velorin::desktop {

using files::productFolder;
using files::programFolder;

}  // namespace velorin::desktop
