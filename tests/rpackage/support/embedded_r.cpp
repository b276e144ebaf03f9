/*
 * Starts one embedded R interpreter per process and gives tests helpers over it: evaluating R
 * source, binding native entries for .Call, catching an R error as its message, comparing and
 * deparsing values, and watching for collection. eval_r, define_entry and r_error_message start R
 * themselves, while the other helpers expect it to be running already. Collection watching keeps
 * one process-wide table. A finalizer on a private external pointer, attached to the watched
 * value, marks that value's token once R collects it.
 */
#include "embedded_r.h"

#include <R_ext/Parse.h>
#include <Rembedded.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

// R's header declares R_CStackLimit only when CSTACK_DEFNS is defined before it is included.
#define CSTACK_DEFNS 1
#include <Rinterface.h>

namespace tess::r::testing {
namespace {

// Guards against a second Rf_initEmbeddedR call in the same process.
bool started = false;

// Debian's R front-end script sets these; an embedded R gets none of them.
void set_r_environment()
{
    // A last argument of 0 keeps any value the environment already has, so whoever launches the
    // tests can override each of these.
    setenv("R_HOME", TESS_R_HOME, 0);
    setenv("R_SHARE_DIR", "/usr/share/R/share", 0);
    setenv("R_INCLUDE_DIR", "/usr/share/R/include", 0);
    setenv("R_DOC_DIR", "/usr/share/R/doc", 0);
    setenv("LANG", "C.UTF-8", 0);
    // Base R and methods (S4 objects) are all the tests need; attaching R's
    // other default packages would add half again to what every test process
    // spends before its first assertion.
    setenv("R_DEFAULT_PACKAGES", "methods", 0);
}

// R_tryCatchError passes only a void*, so the std::function travels behind this pointer.
struct body_data {
    const std::function<void()>* body;
};

SEXP run_body(void* data)
{
    (*static_cast<body_data*>(data)->body)();
    return R_NilValue;
}

// Stores the condition's message as UTF-8, or an empty string when conditionMessage gives no text.
// A set optional is what tells the caller that an error happened.
SEXP on_error(SEXP condition, void* data)
{
    auto* message = static_cast<std::optional<std::string>*>(data);
    SEXP call = PROTECT(Rf_lang2(Rf_install("conditionMessage"), condition));
    SEXP text = Rf_eval(call, R_BaseEnv);
    *message = TYPEOF(text) == STRSXP && XLENGTH(text) > 0 ? Rf_translateCharUTF8(STRING_ELT(text, 0)) : "";
    UNPROTECT(1);
    return R_NilValue;
}

struct collection_watch {
    std::vector<bool> collected;
    std::map<SEXP, int> tokens;
};

collection_watch& watches()
{
    static collection_watch w;
    return w;
}

// R calls this with the external pointer being finalized. Keys that are not in the table are
// ignored, and a found key is erased after its flag is set.
void note_collection(SEXP key)
{
    auto& w = watches();
    auto it = w.tokens.find(key);
    if (it == w.tokens.end()) return;
    w.collected[static_cast<size_t>(it->second)] = true;
    w.tokens.erase(it);
}

} // namespace

void start_embedded_r()
{
    if (started) return;
    set_r_environment();
    // R's handlers would take over the sanitizers' SIGSEGV and friends.
    R_SignalHandlers = 0;
    char arg0[] = "R", quiet[] = "--quiet", vanilla[] = "--vanilla", no_readline[] = "--no-readline";
    char* argv[] = {arg0, quiet, vanilla, no_readline};
    // 4 is the number of elements in argv.
    if (!Rf_initEmbeddedR(4, argv)) {
        std::fprintf(stderr, "embedded R did not start\n");
        std::abort();
    }
    // The sanitizers' stacks confuse R's stack-depth check.
    R_CStackLimit = static_cast<uintptr_t>(-1);
    started = true;
}

SEXP eval_r(const std::string& code)
{
    start_embedded_r();
    ParseStatus status = PARSE_NULL;
    SEXP text = PROTECT(Rf_mkString(code.c_str()));
    // A count of -1 parses every expression in the text.
    SEXP exprs = PROTECT(R_ParseVector(text, -1, &status, R_NilValue));
    if (status != PARSE_OK) {
        UNPROTECT(2);
        ADD_FAILURE() << "R code does not parse: " << code;
        return R_NilValue;
    }
    SEXP result = R_NilValue;
    // Expressions run in order, so an assignment is visible to the ones after it; the result is
    // the last expression's value.
    for (R_xlen_t i = 0; i < XLENGTH(exprs); ++i) {
        int failed = 0;
        // On failure the error stays out of R's top level, and R_curErrorBuf holds its message.
        result = R_tryEvalSilent(VECTOR_ELT(exprs, i), R_GlobalEnv, &failed);
        if (failed) {
            UNPROTECT(2);
            ADD_FAILURE() << "R error in " << code << ": " << R_curErrorBuf();
            return R_NilValue;
        }
    }
    UNPROTECT(2);
    return result;
}

void define_entry(const char* name, DL_FUNC entry)
{
    start_embedded_r();
    // The "native symbol" tag is what .Call checks before it takes a function address from an
    // external pointer.
    SEXP pointer = PROTECT(R_MakeExternalPtrFn(entry, Rf_install("native symbol"), R_NilValue));
    Rf_defineVar(Rf_install(name), pointer, R_GlobalEnv);
    UNPROTECT(1);
}

std::optional<std::string> r_error_message(const std::function<void()>& body)
{
    start_embedded_r();
    std::optional<std::string> message;
    body_data data{&body};
    R_tryCatchError(run_body, &data, on_error, &message);
    return message;
}

bool r_identical(SEXP a, SEXP b) { return R_compute_identical(a, b, 16); }

std::string r_deparse(SEXP x)
{
    SEXP quoted = PROTECT(Rf_lang2(Rf_install("quote"), x));
    // Builds paste(deparse(quote(x)), collapse = ""). Tagging the third cell names the "" argument
    // collapse, which joins deparse's lines into one. quote keeps x from being evaluated.
    SEXP call = PROTECT(Rf_lang3(Rf_install("paste"), Rf_lang2(Rf_install("deparse"), quoted), Rf_mkString("")));
    SET_TAG(CDDR(call), Rf_install("collapse"));
    SEXP text = Rf_eval(call, R_BaseEnv);
    std::string out = TYPEOF(text) == STRSXP && XLENGTH(text) > 0 ? CHAR(STRING_ELT(text, 0)) : "";
    UNPROTECT(2);
    return out;
}

// Tokens are indices into collected, handed out from 0 in order of registration. Entries are never
// removed from collected, so a token stays valid after its value is gone.
int watch_collection(SEXP x)
{
    auto& w = watches();
    const int token = static_cast<int>(w.collected.size());
    w.collected.push_back(false);
    // Only reference objects can be finalized: a private external pointer
    // hung on x as an attribute goes when x goes.
    SEXP key = PROTECT(R_MakeExternalPtr(nullptr, R_NilValue, R_NilValue));
    w.tokens[key] = token;
    // The key in the map is a bare SEXP and is not protected there; only the attribute on x keeps
    // it alive, until x itself goes.
    R_RegisterCFinalizer(key, note_collection);
    Rf_setAttrib(x, Rf_install("collection_watch"), key);
    UNPROTECT(1);
    return token;
}

bool collected(int token)
{
    // The collection runs first, then pending finalizers, so a finalizer queued by this collection
    // has set its flag before the flag is read.
    R_gc();
    R_RunPendingFinalizers();
    return watches().collected[static_cast<size_t>(token)];
}

} // namespace tess::r::testing
