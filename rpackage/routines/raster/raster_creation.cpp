// raster.create: a new raster handle, then its raster from one of three
// sources.
#include "routines/raster/raster_creation.h"

#include "dispatch/call_dispatcher.h"
#include "dispatch/error_reporting.h"
#include "entry/library_state.h"
#include "entry/routines.h"
#include "handles/native_handle.h"
#include "r/absolute_path.h"
#include "r/named_args.h"
#include "r/r_protect.h"
#include "r/r_text.h"
#include "routines/raster/raster_properties.h"
#include "routines/raster/raster_target.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tess::r {
namespace {

struct new_raster_arguments {
    sr_spec sr;
    int pixel_type = 0;
    std::vector<int> dim;
    double cellsize_y = 0;
    double cellsize_x = 0;
    double origin_y = 0;
    double origin_x = 0;
    wide_string path;
};

// The required arguments in the order their absence is reported. The
// readers throw with the text to report; the checks here do the same.
new_raster_arguments read_new_raster_arguments(named_args& args)
{
    new_raster_arguments a;
    args.require(named_arg{&a.sr, "sr"});
    args.require(named_arg{&a.pixel_type, "pixel_type"});
    args.require(named_arg{&a.dim, "dim"});
    args.require(named_arg{&a.cellsize_y, "cellsize_y"});
    args.require(named_arg{&a.cellsize_x, "cellsize_x"});
    args.require(named_arg{&a.origin_y, "origin_y"});
    args.require(named_arg{&a.origin_x, "origin_x"});
    args.require(named_arg{&a.path, "path"});
    if (a.path.empty()) throw std::invalid_argument("path");
    // NA reads as the most negative int: no size the host could make.
    if (a.dim.size() < 2 || a.dim[0] <= 0 || a.dim[1] <= 0 || (a.dim.size() == 3 && a.dim[2] <= 0))
        throw std::invalid_argument("dim");
    // What the host would refuse is refused here, before an overwrite
    // deletes anything: pixel types are 0 to 14, cells have a size.
    if (a.pixel_type < 0 || a.pixel_type > 14) throw std::invalid_argument("pixel_type");
    const std::pair<double, const char*> sizes[] = {{a.cellsize_y, "cellsize_y"}, {a.cellsize_x, "cellsize_x"}};
    for (const auto& [size, name] : sizes)
        if (!(size > 0) || !std::isfinite(size)) throw std::invalid_argument(name);
    const std::pair<double, const char*> origins[] = {{a.origin_y, "origin_y"}, {a.origin_x, "origin_x"}};
    for (const auto& [origin, name] : origins)
        if (!std::isfinite(origin)) throw std::invalid_argument(name);
    a.path = absolute_path(a.path);
    return a;
}

raster_object* create_new_dataset(named_args& args)
{
    new_raster_arguments a;
    try {
        a = read_new_raster_arguments(args);
    } catch (const std::logic_error& e) {
        report_error(e.what(), R_NilValue);
        return nullptr;
    } catch (const text_input_error& e) {
        report_error(e.what(), R_NilValue);
        return nullptr;
    }
    bool overwrite = false;
    int compression_type = -1;
    args.find(named_arg{&overwrite, "overwrite"});
    args.find(named_arg{&compression_type, "compression_type"});
    if (const std::string refusal = clear_raster_target(a.path, overwrite, nullptr); !refusal.empty()) {
        report_error(refusal.c_str(), R_NilValue);
        return nullptr;
    }
    // A fourth value of dim is no band count: such a raster has one band.
    const int bands = a.dim.size() == 3 ? a.dim[2] : 1;
    return host ? host->create_raster(a.path, a.origin_x, a.origin_y, a.cellsize_x, a.cellsize_y, a.dim[0],
                                      a.dim[1], bands, a.pixel_type, compression_type, a.sr)
                : nullptr;
}

raster_object* open_dataset_bands(raster_wrapper& wrapper, object_wrapper* source, named_args& args)
{
    if (!source || !source->dataset) return nullptr;
    wrapper.committed = source->dataset;
    std::vector<int> bands;
    switch (args.find(named_arg{&bands, "bands"})) {
    case arg_absent:
        report_error("missing argument : bands", R_NilValue);
        return nullptr;
    case arg_wrong_type:
        report_error("incorrect type, argument : bands", R_NilValue);
        return nullptr;
    case arg_found:
        break;
    }
    return host ? host->open_raster(source->dataset.get(), std::vector<int32_t>(bands.begin(), bands.end()))
                : nullptr;
}

raster_object* clone_raster(raster_wrapper& wrapper, raster_wrapper* source)
{
    if (!source || !source->raster) return nullptr;
    wrapper.committed = source->committed;
    return source->raster->clone();
}

} // namespace

raster_source raster_source_of(SEXP source)
{
    raster_source from;
    if (source == R_NilValue) return from;
    if (is_raster_handle(handle_of(source))) {
        from.from = raster_source::kind::raster;
        from.raster = raster_wrapper_of(source);
    } else {
        from.from = raster_source::kind::dataset;
        from.dataset = dataset_wrapper_of(source);
    }
    return from;
}

bool raster_wrapper::create(const raster_source& source, SEXP arguments)
{
    named_args args = named_args_from_pairlist(arguments);
    raster_object* made = nullptr;
    switch (source.from) {
    case raster_source::kind::new_dataset: made = create_new_dataset(args); break;
    case raster_source::kind::raster: made = clone_raster(*this, source.raster); break;
    case raster_source::kind::dataset: made = open_dataset_bands(*this, source.dataset, args); break;
    }
    raster.reset(made);
    if (!raster) return false;
    apply_raster_properties(*this, args);
    return true;
}

SEXP routines::raster_create(SEXP object, SEXP source, SEXP arguments)
{
    protect_counter protect;
    // When source is object itself, its old handle (and the wrapper the
    // source stands for) must outlive the new one's attachment.
    protect.protect(handle_of(source));
    const raster_source from = raster_source_of(source);
    raster_wrapper* wrapper = nullptr;
    SEXP handle = protect.protect(attach_raster_wrapper(object, &wrapper));
    if (!wrapper) return R_NilValue;
    if (wrapper->create(from, arguments)) return handle;
    // The library's text follows the routine's own; alone it is never empty:
    // a creation refused without a word still says what failed.
    std::string text = host ? wide_to_utf8(host->last_error()) : std::string();
    const bool reported = in_process && !call_dispatcher::instance().pending_error.empty();
    if (text.empty() && !reported) text = "the raster cannot be created";
    return report_error(text.c_str(), R_NilValue);
}

} // namespace tess::r
