// Calls tess_write from R code through its registered entry, as the package
// does, and collects the warnings and the error it raised.
#pragma once

#include "dispatch/call_dispatcher.h"
#include "embedded_r.h"
#include "dispatch/host_thread.h"
#include "entry/library_state.h"
#include "handles/routine_thunk.h"
#include "entry/routines.h"
#include "writer_doubles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tess::r::testing {

struct write_outcome {
    std::vector<std::string> warnings;
    std::optional<std::string> error;
};

class tess_write_test : public embedded_r_test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bind_host_thread(GetCurrentThreadId()) || on_host_thread());
        host = &host_;
        define_entry(".tess_write", &routine_thunk<&routines::tess_write>::entry);
        eval_r(R"(
            .run_write <- function(path, args) {
              warns <- character(); err <- NULL
              tryCatch(withCallingHandlers(.Call(.tess_write, path, args),
                         warning = function(w) { warns <<- c(warns, conditionMessage(w))
                                                 invokeRestart("muffleWarning") }),
                       error = function(e) err <<- conditionMessage(e))
              list(warnings = warns, error = err)
            }
            write <- function(data = NULL, coords = NULL, shape_info = NULL, simplify = FALSE,
                              overwrite = FALSE, path = "/data/out.gpkg/t")
              .run_write(path, pairlist(simplify = simplify, shape_info = shape_info, data = data,
                                        coords = coords, overwrite = overwrite))
        )");
    }

    void TearDown() override
    {
        host = nullptr;
        in_process = false;
        call_dispatcher::instance().pending_error.clear();
    }

    // Evaluates R code whose value is the list .run_write gives.
    write_outcome run(const std::string& code)
    {
        SEXP result = eval_r(code);
        write_outcome out;
        if (TYPEOF(result) != VECSXP || XLENGTH(result) != 2) {
            ADD_FAILURE() << "not an outcome: " << code;
            return out;
        }
        SEXP warnings = VECTOR_ELT(result, 0);
        for (R_xlen_t i = 0; i < XLENGTH(warnings); ++i) out.warnings.emplace_back(CHAR(STRING_ELT(warnings, i)));
        SEXP error = VECTOR_ELT(result, 1);
        if (error != R_NilValue) out.error = CHAR(STRING_ELT(error, 0));
        return out;
    }

    // Calls tess_write directly, as inside the host's process, where an error
    // is collected for the dispatcher instead of ending the call; gives the
    // error collected.
    std::string run_in_process(const char* args_code)
    {
        in_process = true;
        SEXP path = PROTECT(eval_r("'/data/out.gpkg/t'"));
        SEXP args = PROTECT(eval_r(args_code));
        EXPECT_EQ(routines::tess_write(path, args), R_NilValue);
        UNPROTECT(2);
        return call_dispatcher::instance().pending_error;
    }

    // The rows stored, each as "value|value|...|shape" in field order; a
    // field the row does not set shows as "-".
    std::vector<std::string> stored() const
    {
        std::vector<std::string> out;
        for (const stored_row& row : host_.writer.rows) {
            std::string text;
            for (size_t f = 0; f < host_.writer.fields.size(); ++f) {
                auto it = row.values.find(static_cast<int>(f));
                text += (it == row.values.end() ? "-" : it->second) + "|";
            }
            out.push_back(text + row.shape);
        }
        return out;
    }

    std::vector<std::string> field_texts() const
    {
        std::vector<std::string> out;
        for (const requested_field& f : host_.writer.fields)
            out.push_back(f.name + " " + f.type + " " + std::to_string(f.length));
        return out;
    }

    writer_host host_;
};

} // namespace tess::r::testing
