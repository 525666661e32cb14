#pragma once

#include <QString>

namespace velorin::test {

// Whether a running process has `path` as its program or one of its arguments (a script run by
// its interpreter): what a detached start leaves behind at once, since the start returns only
// once the program runs. Read from /proc; false where there is none.
bool processRuns(const QString& path);

}  // namespace velorin::test
