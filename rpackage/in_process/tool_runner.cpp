/*
 * Runs an R script tool for the host. It binds the script path and the host's parameters into a
 * fresh .gptoolN environment in the global environment, then evaluates a command that reads the
 * script and calls its tool_exec. It then copies the result into the output parameters and removes
 * the environment again. Each block of R work goes through run_catching_r_conditions, and the
 * warnings or error text it leaves behind are passed to the host as messages. The whole run holds
 * the busy state, so a run or command started from the host's callbacks is refused.
 */
#include "in_process/tool_runner.h"

#include "dispatch/call_dispatcher.h"
#include "dispatch/host_object.h"
#include "dispatch/r_condition_catcher.h"
#include "dispatch/r_stack_bounds.h"
#include "entry/library_state.h"
#include "in_process/commands.h"
#include "in_process/top_level_interrupts.h"
#include "r/held_warnings.h"
#include "r/r_protect.h"
#include "r/r_text.h"
#include "r/r_to_variant.h"
#include "r/variant_to_r.h"
#include "host_object_layout.h"
#include "tool_parameters.h"

#include <memory>
#include <string>
#include <vector>

namespace tess::r {

// Advanced once per run that gets past the parameter check, so each such run in the process has
// its own environment name.
int tool_run_counter = 0;

namespace {

constexpr char16_t busy_text[] = u"R is busy: a tool or command is already running";

struct parameters_destroyer {
    // Releases the host's parameter object through its own destroy(1), not delete, on every return
    // path of run_tool.
    void operator()(tool_parameters* p) const noexcept { p->destroy(1); }
};
using parameters_holder = std::unique_ptr<tool_parameters, parameters_destroyer>;

// The vector is returned unprotected, and its caller protects it, as bind_run_data does.
SEXP utf8_scalar(const std::string& text)
{
    protect_counter protect;
    SEXP value = protect.protect(Rf_allocVector(STRSXP, 1));
    SET_STRING_ELT(value, 0, Rf_mkCharCE(text.c_str(), CE_UTF8));
    return value;
}

// The parameters as a named list, in the host's order.
SEXP named_values(const std::vector<tool_parameter_entry>* entries)
{
    // Null entries give an empty list with empty names.
    const R_xlen_t n = entries ? static_cast<R_xlen_t>(entries->size()) : 0;
    protect_counter protect;
    SEXP list = protect.protect(Rf_allocVector(VECSXP, n));
    SEXP names = protect.protect(Rf_allocVector(STRSXP, n));
    for (R_xlen_t i = 0; i < n; ++i) {
        const tool_parameter_entry& entry = (*entries)[static_cast<size_t>(i)];
        SET_VECTOR_ELT(list, i, variant_to_r(entry.value));
        SET_STRING_ELT(names, i, Rf_mkCharCE(wide_to_utf8(entry.name).c_str(), CE_UTF8));
    }
    Rf_setAttrib(list, R_NamesSymbol, names);
    return list;
}

// .gptoolN: a bare environment holding the script path and the parameters.
void bind_run_data(const std::string& name, const wide_char* script_path, tool_parameters& params)
{
    protect_counter protect;
    // Defined in the global environment before its variables go in, so it is reachable from there
    // while the later allocations run.
    SEXP run = protect.protect(Rf_allocSExp(ENVSXP));
    // An empty enclosure, so lookups in it never fall through to the global or base environment.
    SET_ENCLOS(run, R_EmptyEnv);
    Rf_defineVar(Rf_install(name.c_str()), run, R_GlobalEnv);
    Rf_defineVar(Rf_install("params_in"), protect.protect(named_values(params.inputs())), run);
    Rf_defineVar(Rf_install("params_out"), protect.protect(named_values(params.outputs())), run);
    Rf_defineVar(Rf_install("scriptfile"), protect.protect(utf8_scalar(wide_to_utf8(script_path))), run);
}

std::string tool_command(const std::string& name)
{
    // For ".gptool0" this gives
    // .gptool0$result<-local({eval(parse(file=.gptool0$scriptfile));do.call('tool_exec',
    // args=list(params_in,
    // params_out))},envir=list(params_in=.gptool0$params_in,params_out=.gptool0$params_out)).
    // result is assigned only after tool_exec returns.
    return name + "$result<-local({" + "eval(parse(file=" + name + "$scriptfile));" +
           "do.call('tool_exec', args=list(params_in, params_out))" + "},envir=list(params_in=" + name +
           "$params_in,params_out=" + name + "$params_out))";
}

// Element i of the result as the Part reads it: a list's element, a
// character vector's string, else no value.
SEXP result_element(SEXP result, R_xlen_t i)
{
    if (TYPEOF(result) == VECSXP) return VECTOR_ELT(result, i);
    // A string element is wrapped as a new one-string vector so that r_scalar_to_variant sees a
    // scalar.
    if (TYPEOF(result) == STRSXP) return Rf_ScalarString(STRING_ELT(result, i));
    return R_NilValue;
}

// The tool returned when its result is bound, to NULL as to anything else.
bool tool_returned(const std::string& name)
{
    SEXP run = Rf_findVarInFrame(R_GlobalEnv, Rf_install(name.c_str()));
    // Only the tool command assigns result, and only once tool_exec has returned, so a bound
    // result marks a finished call.
    return TYPEOF(run) == ENVSXP && Rf_findVarInFrame(run, Rf_install("result")) != R_UnboundValue;
}

void write_outputs(const std::string& name, tool_parameters& params, void* host)
{
    SEXP run = Rf_findVarInFrame(R_GlobalEnv, Rf_install(name.c_str()));
    if (TYPEOF(run) != ENVSXP) return;
    SEXP result = Rf_findVarInFrame(run, Rf_install("result"));
    // A missing or NULL result leaves every output as it was.
    if (result == R_UnboundValue || result == R_NilValue) return;
    protect_counter protect;
    protect.protect(result);
    const std::vector<tool_parameter_entry>* outputs = params.outputs();
    const R_xlen_t output_count = outputs ? static_cast<R_xlen_t>(outputs->size()) : 0;
    // Every element of the result is tried, including those past the number of outputs.
    const R_xlen_t n = Rf_xlength(result);
    for (R_xlen_t i = 0; i < n; ++i) {
        // Zero-initialised, so VariantClear is valid even when the conversion set nothing.
        VARIANT value{};
        bool set = false;
        {
            // Each element's protection ends before the next element is converted.
            protect_counter element_protect;
            set = r_scalar_to_variant(element_protect.protect(result_element(result, i)), value);
        }
        // An index beyond the outputs changes nothing, and is no failure.
        if (set) set = params.set_output(static_cast<int>(i), &value) || i >= output_count;
        VariantClear(&value);
        // An element that cannot be converted is reported even past the outputs. For example, a
        // length-3 result with 2 outputs reports element 2 only if its conversion fails. Level 2
        // is the level held warnings use, and the run does not fail.
        if (!set && host) {
            const wide_string text = u"failed to set output parameter[" + utf8_to_wide(std::to_string(i)) + u"]";
            host_message(host, text.c_str(), 2);
        }
    }
}

void remove_run_data(const std::string& name)
{
    protect_counter protect;
    // Calls rm(".gptoolN") in the global environment, which drops the run's environment and with
    // it the parameters and the result.
    SEXP call = protect.protect(Rf_lang2(Rf_install("rm"), protect.protect(Rf_mkString(name.c_str()))));
    Rf_eval(call, R_GlobalEnv);
}

// Warnings held by R work of the run itself go to the host: no routine frame
// is there to raise them.
void hand_held_warnings_to(void* host)
{
    std::vector<std::string> warnings;
    // Taking the warnings empties the store, so each warning reaches the host once.
    detail::take_held_warnings(warnings);
    for (const std::string& warning : warnings) host_message(host, utf8_to_wide(warning).c_str(), 2);
}

// Text left pending by R work of the run itself goes to the host.
void hand_pending_error_to(void* host)
{
    // The reference clears the dispatcher's own text, even when there is no host, so the next run
    // starts without it.
    std::string& pending = call_dispatcher::instance().pending_error;
    if (host && !pending.empty()) host_message(host, utf8_to_wide(pending).c_str(), 1);
    pending.clear();
}

} // namespace

int run_tool(const wide_char* script_path, void* parameter_array)
{
    void* const started_by = current_host();
    // Nothing to run: returns 0 without any message.
    if (!started_by || !parameter_array || !script_path || !*script_path) return 0;
    // A run already in progress is reported and refused before any parameter or R work.
    if (r_is_busy()) {
        host_message(started_by, busy_text, 1);
        return 1;
    }
    // Busy for the whole run: the host's callbacks may try to start another.
    busy_scope running;
    parameters_holder params(host->make_tool_parameters(started_by, parameter_array));
    if (!params) {
        wide_string text = host->last_error();
        // An empty error text from the host is reported as out of memory.
        if (text.empty()) text = u"out of memory";
        host_message(started_by, text.c_str(), 1);
        // A null message with level -1 closes the run's messages, on this early return as well.
        host_message(started_by, nullptr, -1);
        return 0;
    }
    // The counter advances even if binding fails later, so a failed run's name is not used again.
    const std::string name = ".gptool" + std::to_string(tool_run_counter++);
    adopt_r_stack_bounds();
    int ran = 0;
    // When binding fails, the command is skipped and the held warnings and pending error go
    // straight to the host. ran then stays 0, so run_tool returns 1.
    if (run_catching_r_conditions([&] { bind_run_data(name, script_path, *params); })) {
        hand_held_warnings_to(started_by);
        ran = run_command_while_busy(tool_command(name).c_str());
    } else {
        hand_held_warnings_to(started_by);
        hand_pending_error_to(started_by);
    }
    host_message(started_by, nullptr, -1);
    adopt_r_stack_bounds();
    bool returned = false;
    // Outputs are read only when the command ran (1). returned is set before the outputs are
    // written, so an R error while writing still leaves it known.
    if (ran == 1 && !run_catching_r_conditions([&] {
            returned = tool_returned(name);
            write_outputs(name, *params, started_by);
        }))
        hand_pending_error_to(started_by);
    // Cleanup runs whatever happened before it, so .gptoolN does not outlive the run, and R_gc
    // then frees what it held.
    run_catching_r_conditions([&] {
        remove_run_data(name);
        R_gc();
    });
    hand_held_warnings_to(started_by);
    if (ran != 1) return 1;
    // A finished command gives tool_cancelled only when the tool never assigned its result and an
    // interrupt reached R's top level; otherwise it gives 0.
    return !returned && top_level_interrupt_seen() ? tool_cancelled : 0;
}

} // namespace tess::r
