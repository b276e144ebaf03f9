// R objects of a test class with a `.ptr` slot, kept as global variables of
// the embedded session, and the doubles behind their handles.
#pragma once

#include "embedded_r.h"
#include "handles/native_handle.h"
#include "object_doubles.h"
#include "r/r_protect.h"
#include "entry/routines.h"

#include <gtest/gtest.h>

#include <string>

namespace tess::r::testing {

class handles : public embedded_r_test {
protected:
    static void SetUpTestSuite()
    {
        embedded_r_test::SetUpTestSuite();
        eval_r("setClass('tess_test_object', representation(.ptr = 'ANY'))");
    }
    void SetUp() override { destroy_log().clear(); }

    // A new object of the test class bound to name in R's global environment.
    static SEXP make(const std::string& name)
    {
        eval_r(name + " <- new('tess_test_object')");
        return eval_r(name);
    }
    static SEXP get(const std::string& name) { return eval_r(name); }

    // The object as dataset.create and dataset.open would leave it.
    static SEXP opened(const std::string& name, const std::string& dataset_name, bool table = true)
    {
        SEXP object = make(name);
        routines::dataset_create(object);
        dataset_wrapper_of(object)->dataset = share_dataset(new fake_dataset(dataset_name, table));
        return object;
    }

    // A raster object with a raster behind it, and optionally a committed
    // dataset.
    static SEXP raster(const std::string& name, const std::string& raster_name, const char* committed = nullptr)
    {
        SEXP object = make(name);
        raster_wrapper* wrapper = nullptr;
        attach_raster_wrapper(object, &wrapper);
        wrapper->raster.reset(new fake_raster(raster_name));
        if (committed)
            wrapper->committed = share_dataset(new fake_dataset(committed));
        return object;
    }

    static bool is_null(SEXP x) { return x == R_NilValue; }
};

} // namespace tess::r::testing
