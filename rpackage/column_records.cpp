/*
 * Frees column records: each record's four PROPVARIANT fields are cleared before the record is
 * deleted, and the list destructor frees every record it holds, nulling each slot.
 */
#include "column_records.h"

namespace tess::r {

void free_column_record(column_record* record) noexcept
{
    if (!record) return;
    PropVariantClear(&record->data);
    PropVariantClear(&record->part_names);
    PropVariantClear(&record->attr_values);
    PropVariantClear(&record->attr_names);
    delete record;
}

column_record_list::~column_record_list()
{
    for (column_record*& record : records_) {
        free_column_record(record);
        record = nullptr;
    }
}

} // namespace tess::r
