/*
 * The destructor frees every record entry still held, nulling each one.
 */
#include "r/column_records.h"

namespace tess::r {

column_record_list::~column_record_list()
{
    for (column_record*& record : records_) {
        free_column_record(record);
        record = nullptr;
    }
}

} // namespace tess::r
