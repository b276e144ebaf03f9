// The table_writer that create_table hands out: it defines the fields, lets
// the host correct their names, creates the dataset and stores rows through
// one buffered insert cursor and one reused row buffer.
#pragma once

#include "table_writer.h"
#include "writing/workspace_guard.h"

#include "stelmar/feature_dataset.h"
#include "stelmar/feature_workspace.h"
#include "stelmar/fields.h"
#include "stelmar/geometry.h"
#include "stelmar/insert_cursor.h"
#include "stelmar/row_buffer.h"
#include "stelmar/spatial_reference.h"
#include "stelmar/table.h"
#include "winc/atl.h"

#include <string>
#include <vector>

namespace tess {

// The warning insert_shape stores for the first shape that is not simple.
inline constexpr char not_simple_warning[] =
    "geometry is not valid, it may be necessary to use argument 'validate = TRUE' to enforce topological "
    "consistency";

class host_table_writer final : public table_writer {
public:
    // name: the dataset's name as the host gave it (may be null).
    host_table_writer(CComPtr<stelmar::feature_workspace> feature_workspace,
                      CComPtr<stelmar::feature_dataset> feature_dataset, CComBSTR name, bool validate);
    host_table_writer(const host_table_writer&) = delete;
    host_table_writer& operator=(const host_table_writer&) = delete;

    table_writer* destroy(unsigned flags) noexcept override;
    int add_field(const wide_string& name, const std::string& type, int length) noexcept override;
    bool create() noexcept override;
    bool set_value(int field, const VARIANT* value) noexcept override;
    bool insert_point(const std::vector<double>& coordinates) noexcept override;
    bool insert_shape(const std::vector<uint8_t>& shape_buffer) noexcept override;
    bool store_row() noexcept override;
    void* close() noexcept override;
    const std::string* last_error() noexcept override;

    // Adds the "Shape" field for a feature class (create_table only).
    bool set_geometry_def(LONG geometry_type, bool has_z, bool has_m, stelmar::spatial_reference* reference);

private:
    ~host_table_writer() = default;

    int add_field_body(const wide_string& name, const std::string& type, int length);
    bool add_to_collection(stelmar::field* field);
    bool create_body();
    bool create_dataset(stelmar::uid* class_id, CComPtr<stelmar::table>& made);
    bool place_shape(stelmar::geometry* shape);
    bool place_point(const std::vector<double>& coordinates);
    bool insert_shape_body(const std::vector<uint8_t>& shape_buffer);
    void clear();
    bool filling() const { return row_buffer_ && cursor_; }

    CComPtr<stelmar::fields> fields_;
    CComPtr<stelmar::feature_workspace> feature_workspace_;
    CComPtr<stelmar::feature_dataset> feature_dataset_;
    workspace_guard workspace_guard_;
    CComPtr<stelmar::insert_cursor> cursor_;
    CComPtr<stelmar::table> table_;
    CComPtr<stelmar::row_buffer> row_buffer_;
    CComPtr<stelmar::feature_buffer> feature_buffer_; // null for a table
    CComPtr<stelmar::spatial_reference> spatial_reference_;
    std::vector<CComVariant> defaults_;
    std::vector<LONG> field_map_;
    LONG geometry_type_ = 0;
    CComPtr<stelmar::geometry_factory> geometry_factory_;
    bool has_z_ = false;
    bool has_m_ = false;
    CComBSTR name_;
    bool validate_;
    bool check_;
    std::string last_error_;
};

} // namespace tess
