/*
 * Builds the text shown when a dataset yields no rows: the dataset's quoted name and its type
 * name, or a fixed text for a null dataset.
 */
#include "selection/no_rows_reason.h"

#include "datasets/dataset_type_names.h"

#include "stelmar/dataset.h"
#include "winc/atl.h"
#include "winc/text.h"

namespace tess {

wide_string no_rows_reason(stelmar::dataset* dataset)
{
    if (!dataset) return u"the object opened holds no table";
    CComBSTR name;
    dataset->get_name(&name);
    // A name the host leaves null shows as empty quotes, ''.
    const wide_string shown = name ? wide_string(name, name.Length()) : wide_string();
    return u"'" + shown + u"' is a " + winc::utf8_to_utf16(dataset_type_name_of(dataset)) +
           u", not a table or feature class";
}

} // namespace tess
