#pragma once

#include <QtGlobal>

namespace velorin::report {

// What one prepared report may hold. A template that asks for more is refused with a message
// naming the limit, instead of freezing the window or running out of memory: far above what
// the system's reports need (the staff list of 100,000 servants: about 45 objects a page,
// 60 MB in all).
inline constexpr int kMaxObjectsPerPage = 20000;
inline constexpr qint64 kMaxPreparedBytes = 512LL * 1024 * 1024;

}  // namespace velorin::report
