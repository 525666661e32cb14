#pragma once

#include <QString>

namespace velorin::files {

// The local folder of the product's work files: c:\Velorin on Windows, "Velorin" in the
// user's data folder elsewhere (~/.local/share/Velorin). Not created here.
QString productFolder();
// The folder of the running executable.
QString programFolder();

}  // namespace velorin::files
