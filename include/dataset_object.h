// One opened host dataset as the R side sees it. The slot order is the
// interface between the two libraries and must not change.
#pragma once

#include "children_list.h"
#include "column_record.h"
#include "sr_spec.h"
#include "wide_string.h"

#include "winc/variant.h"

#include <vector>

namespace tess {

class dataset_object {
public:
    // Slot 0. Bit 0 of flags deletes the object; the R side always passes 1.
    // An ordinary virtual function: a virtual destructor would take two slots.
    virtual void destroy(unsigned flags) = 0;
    virtual const char* type_name() = 0;
    virtual bool is_table() = 0;
    virtual bool is_feature_class() = 0;
    // The VARIANT results belong to the caller, who clears them; VT_NULL means
    // there is nothing to describe.
    virtual VARIANT props() = 0;
    virtual VARIANT metadata() = 0;
    virtual VARIANT shape_info() = 0;
    virtual VARIANT sr() = 0;
    virtual VARIANT extent() = 0;
    virtual VARIANT fields() = 0;
    virtual children_list children() = 0;
    // The records are new and belong to the caller.
    virtual std::vector<column_record*> select(const std::vector<wide_string>& fields,
                                               const wide_string& where_clause, bool selected,
                                               const sr_spec& sr, bool densify, int geometry_format) = 0;

protected:
    // Only destroy deletes; nobody deletes through this interface.
    ~dataset_object() = default;
};

} // namespace tess
