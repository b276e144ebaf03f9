// One console line as a tool run of <install>/Resources/tools/console.R,
// which evaluates it in R's global environment and prints visible values.
#pragma once

#include <string>

namespace tessellon {

class r_session;

enum class line_result { complete, incomplete, failed };

line_result run_console_line(const r_session& session, const std::string& line);

} // namespace tessellon
