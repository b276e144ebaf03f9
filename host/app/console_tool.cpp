/*
 * Runs one console line as a tool run of console.R, passing the line in and reading the output
 * parameter "status": "incomplete" asks for the next line, "complete" ends it, and a failed run, a
 * missing status or any other value count as failed.
 */
#include "console_tool.h"

#include "r_session.h"
#include "tool_parameters_builder.h"
#include "utf8_text.h"

namespace tessellon {

line_result run_console_line(const r_session& session, const std::string& line)
{
    parameter_array parameters;
    if (!parameters.create() || !parameters.append({"line", false, "GPString", "", line}) ||
        !parameters.append({"status", true, "GPString", "", ""}))
        return line_result::failed;
    const std::u16string script = to_utf16(install_dir() + "/Resources/tools/console.R");
    if (session.run_tool(script, parameters.get()) != 0) return line_result::failed;
    const std::optional<std::string> status = parameters.output_text("status");
    if (status && *status == "incomplete") return line_result::incomplete;
    return status && *status == "complete" ? line_result::complete : line_result::failed;
}

} // namespace tessellon
