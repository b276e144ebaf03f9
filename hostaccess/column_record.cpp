/*
 * Builds and frees column_record objects that hold PROPVARIANTs. make_column_record owns data and
 * part_names from the moment it is called, and clears both if allocating the record or copying the
 * name throws. free_column_record does nothing for null; otherwise it clears data, part_names,
 * attr_values and attr_names, then deletes the record.
 */
#include "column_record_ops.h"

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
    // These plain struct copies cannot throw, so the record takes over the two PROPVARIANTs only
    // after every step that can throw has passed.
    record->kind = kind;
    record->data = data;
    record->part_names = part_names;
    return record;
}

void free_column_record(column_record* record) noexcept
{
    if (!record) return;
    PropVariantClear(&record->data);
    PropVariantClear(&record->part_names);
    PropVariantClear(&record->attr_values);
    PropVariantClear(&record->attr_names);
    delete record;
}

} // namespace tess
