/*
 * Hands one R command from the host thread to the R thread. define_command parses the text and
 * binds it as .tess_cmdN in R's global environment. run_command_while_busy then pushes the number
 * onto the to_r queue and serves the host queue until R asks for input again. command_wrapper_line
 * builds the line R's console reads for that number, which evaluates the bound text, sends errors
 * and warnings to the host and unbinds the variable when done. The busy flag keeps a second
 * command from starting while one runs.
 */
#include "in_process/commands.h"

#include "entry/edition_names.h"
#include "dispatch/call_dispatcher.h"
#include "dispatch/host_object.h"
#include "dispatch/r_condition_catcher.h"
#include "dispatch/r_stack_bounds.h"
#include "in_process/host_queue_service.h"
#include "in_process/top_level_interrupts.h"
#include "r/r_api.h"
#include "r/r_protect.h"

#include <R_ext/Parse.h>

namespace tess::r {

int command_counter = 0;

namespace {
// Set and cleared only by busy_scope; run_command checks it before taking its own scope.
bool busy = false;
} // namespace

bool r_is_busy() noexcept { return busy; }
busy_scope::busy_scope() noexcept { busy = true; }
busy_scope::~busy_scope() { busy = false; }

std::string command_wrapper_line(int n)
{
    const std::string number = std::to_string(n);
    const std::string package = edition.package_library;
    // For n = 3 the line evaluates .tess_cmd3 and ends with rm(.tess_cmd3), whose removal is what
    // marks the command finished. An error restarts into big.bada.boom with the calling call. When
    // that call deparses to 'eval' or '', only the message is sent; otherwise it is sent as "Error
    // in <call> : <message>". Warnings go to tess_warning and are muffled.
    return "tryCatch(withRestarts(withCallingHandlers(eval(parse(text=.tess_cmd" + number +
           ")),error=function(e)invokeRestart('big.bada.boom', e, sys.call(sys.parent()-2L)),"
           "warning=function(w){.Call('tess_warning', conditionMessage(w), PACKAGE='" + package + "'); "
           "invokeRestart('muffleWarning')}),big.bada.boom="
           "function(e, calls){trace.back <- lapply(calls, deparse)\n"
           "if (trace.back[1] == 'eval') msg <- conditionMessage(e) else if (trace.back[1] == '') "
           "msg<-conditionMessage(e) else msg <-paste0('Error in ', trace.back[1], ' : ', conditionMessage(e))\n"
           "invisible(.Call('tess_error', msg, PACKAGE='" + package + "'))}"
           "), finally=rm(.tess_cmd" +
           number + ", envir=.GlobalEnv))\n";
}

int define_command(const char* text)
{
    adopt_r_stack_bounds();
    // Stays PARSE_ERROR when an R condition is caught before the parse status is stored.
    int result = PARSE_ERROR;
    // Uses the counter as it stands, so callers increment it first.
    const std::string name = ".tess_cmd" + std::to_string(command_counter);
    run_catching_r_conditions([&] {
        protect_counter protect;
        SEXP source = protect.protect(Rf_allocVector(STRSXP, 1));
        SET_STRING_ELT(source, 0, Rf_mkCharCE(text, CE_UTF8));
        ParseStatus status = PARSE_NULL;
        protect.protect(R_ParseVector(source, -1, &status, R_NilValue));
        result = status;
        // A syntax error is bound too: it comes out when the wrapper parses.
        if (status != PARSE_INCOMPLETE) Rf_defineVar(Rf_install(name.c_str()), source, R_GlobalEnv);
    });
    return result;
}

int run_command(const char* text)
{
    if (busy) return 2;
    busy_scope running;
    return run_command_while_busy(text);
}

int run_command_while_busy(const char* text)
{
    int n = 0;
    if (text && *text) {
        ++command_counter;
        // An incomplete expression leaves the counter advanced, so the next command takes a fresh
        // number.
        if (define_command(text) == PARSE_INCOMPLETE) return 2;
        // Empty or null text keeps n at 0, and R is then fed only a bare newline.
        n = command_counter;
    }
    if (void* host = current_host()) host_message(host, u"\n", 1);
    forget_top_level_interrupt();
    queue_message command = queue_message::command(n);
    // Pushing hands the baton to R; the serving loop blocks until R asks for input again, so a
    // return of 1 means the command has finished.
    call_dispatcher::instance().to_r.push(command);
    serve_host_queue_until_input();
    return 1;
}

} // namespace tess::r
