#pragma once

#include "platform/report/engine/paint.h"
#include "platform/report/engine/prepared.h"

class QPrinter;

namespace velorin::report {

// Draws pages [from, to] (0-based, inclusive; -1 for all) on a printer set to full page, one
// page at a time. False when `progress` stopped it: the job is then aborted, so that the pages
// not yet sent never print. Throws ReportError when the printer cannot start.
bool printReport(const PreparedReport& report, QPrinter& printer, int from = -1, int to = -1,
                 const PageProgress& progress = {});

}  // namespace velorin::report
