/*
 * Makes a column record that takes ownership of data and part_names. Only creating the record and
 * copying the name can throw, and on that path both values are cleared before the exception is
 * rethrown.
 */
#include "selection/column_record_ops.h"

namespace tess {

column_record* make_column_record(const wide_string& name, int32_t kind, PROPVARIANT data,
                                  PROPVARIANT part_names)
{
    column_record* record = nullptr;
    try {
        record = new column_record;
        record->name = name;
    } catch (...) {
        delete record;
        PropVariantClear(&data);
        PropVariantClear(&part_names);
        throw;
    }
    record->kind = kind;
    record->data = data;
    record->part_names = part_names;
    return record;
}

} // namespace tess
