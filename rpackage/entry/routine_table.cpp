/*
 * Builds the one table of .Call routines handed to R and registers it. Each row pairs an R name
 * with an entry: guarded rows enter through routine_thunk, direct rows through direct_entry, and
 * the argument count is read from the implementation's signature. The twelve package routines come
 * first, then the class tables in class_tables order, flattened into one vector ended by a single
 * null row.
 */
#include "entry/routine_table.h"

#include "handles/routine_thunk.h"
#include "entry/routines.h"

namespace tess::r {
namespace {

// The parameter count of Implementation, read off its type: &rt::tess_portal, with four SEXP
// parameters, gives 4; &rt::tess_getEnv gives 0. R checks each .Call's argument count against it.
template <auto Implementation>
constexpr int arity_of()
{
    // A generic lambda called at once deduces Args from the function pointer; an implementation
    // not returning SEXP would not match and fails to compile.
    return []<class... Args>(SEXP (*)(Args...)) { return static_cast<int>(sizeof...(Args)); }(Implementation);
}

// R keeps routine entries as void* (*)(); going through void (*)(), the
// generic function pointer type, says that the cast is meant.
template <class F>
DL_FUNC as_dl_func(F* f)
{
    return reinterpret_cast<DL_FUNC>(reinterpret_cast<void (*)()>(f));
}

// Guarded routines enter through a thunk that hands them to the host thread;
// direct ones run on the calling thread.
template <auto Implementation>
R_CallMethodDef guarded(const char* name)
{
    return {name, as_dl_func(&routine_thunk<Implementation>::entry), arity_of<Implementation>()};
}

template <auto Implementation>
R_CallMethodDef direct(const char* name)
{
    return {name, as_dl_func(&direct_entry<Implementation>::entry), arity_of<Implementation>()};
}

// R stops reading a table at the first row whose name is null; call_routine_rows walks each class
// table by the same rule.
constexpr R_CallMethodDef end_row{nullptr, nullptr, 0};

namespace rt = routines;

// One table per R class, each ended by the null row.
const R_CallMethodDef dataset_rows[] = {
    guarded<&rt::dataset_create>("dataset.create"),
    guarded<&rt::dataset_open>("dataset.open"),
    guarded<&rt::dataset_type>("dataset.type"),
    guarded<&rt::dataset_extent>("dataset.extent"),
    guarded<&rt::dataset_sr>("dataset.sr"),
    guarded<&rt::dataset_props>("dataset.props"),
    guarded<&rt::dataset_metadata>("dataset.metadata"),
    guarded<&rt::dataset_is_table>("dataset.is_table"),
    guarded<&rt::dataset_is_feature_class>("dataset.is_feature_class"),
    end_row,
};

const R_CallMethodDef table_rows[] = {
    guarded<&rt::table_create_from>("table.create_from"),
    guarded<&rt::table_fields>("table.fields"),
    guarded<&rt::table_select>("table.select"),
    end_row,
};

const R_CallMethodDef feature_class_rows[] = {
    guarded<&rt::feature_class_create_from>("feature_class.create_from"),
    guarded<&rt::feature_class_shape_info>("feature_class.shape_info"),
    end_row,
};

const R_CallMethodDef container_rows[] = {
    guarded<&rt::container_create_from>("container.create_from"),
    guarded<&rt::container_children>("container.children"),
    end_row,
};

const R_CallMethodDef raster_dataset_rows[] = {
    guarded<&rt::raster_dataset_create_from>("raster_dataset.create_from"),
    end_row,
};

const R_CallMethodDef raster_mosaic_dataset_rows[] = {
    guarded<&rt::raster_mosaic_dataset_create_from>("raster_mosaic_dataset.create_from"),
    end_row,
};

const R_CallMethodDef raster_rows[] = {
    guarded<&rt::raster_create>("raster.create"),
    guarded<&rt::raster_sr>("raster.sr"),
    guarded<&rt::raster_rasterinfo>("raster.rasterinfo"),
    guarded<&rt::raster_attribute_table>("raster.attribute_table"),
    guarded<&rt::raster_update>("raster.update"),
    guarded<&rt::raster_fill_pixelblock>("raster.fill_pixelblock"),
    guarded<&rt::raster_begin>("raster.begin"),
    guarded<&rt::raster_commit>("raster.commit"),
    guarded<&rt::raster_write_pixelblock>("raster.write_pixelblock"),
    guarded<&rt::raster_save_as>("raster.save_as"),
    end_row,
};

// Their order fixes the row numbers after the package routines: dataset takes rows 13-21, table
// 22-24, feature_class 25-26, container 27-28, raster_dataset 29, raster_mosaic_dataset 30 and
// raster 31-40.
const R_CallMethodDef* const class_tables[] = {
    dataset_rows, table_rows, feature_class_rows, container_rows,
    raster_dataset_rows, raster_mosaic_dataset_rows, raster_rows,
};

} // namespace

std::vector<R_CallMethodDef> call_routine_rows()
{
    // Rows 1-12; six of them are direct and run on the calling thread, the rest go through the
    // thunk.
    std::vector<R_CallMethodDef> rows = {
        guarded<&rt::tess_write>("tess_write"),
        guarded<&rt::tess_fromWkt2P4>("tess_fromWkt2P4"),
        guarded<&rt::tess_fromP42Wkt>("tess_fromP42Wkt"),
        direct<&rt::tess_error>("tess_error"),
        direct<&rt::tess_warning>("tess_warning"),
        guarded<&rt::tess_getEnv>("tess_getEnv"),
        direct<&rt::tess_initialize>("tess_initialize"),
        direct<&rt::tess_progress_label>("tess_progress_label"),
        direct<&rt::tess_progress_pos>("tess_progress_pos"),
        guarded<&rt::object_release_internals>("object.release_internals"),
        guarded<&rt::tess_delete>("tess_delete"),
        direct<&rt::tess_portal>("tess_portal"),
    };
    // Each class table is copied up to, not including, its null row, so the result holds exactly
    // one terminator, the one added last.
    for (const R_CallMethodDef* table : class_tables)
        for (const R_CallMethodDef* row = table; row->name; ++row) rows.push_back(*row);
    rows.push_back(end_row);
    return rows;
}

bool register_routines(DllInfo* info)
{
    // R copies the tables, so they need not outlive the call.
    std::vector<R_CallMethodDef> call_rows = call_routine_rows();
    // Tables holding only a terminator register no .C or .External routines; the null for Fortran
    // registers none either.
    const R_CMethodDef c_rows[] = {{nullptr, nullptr, 0, nullptr}};
    const R_ExternalMethodDef external_rows[] = {{nullptr, nullptr, 0}};
    R_registerRoutines(info, c_rows, call_rows.data(), nullptr, external_rows);
    return true;
}

} // namespace tess::r
