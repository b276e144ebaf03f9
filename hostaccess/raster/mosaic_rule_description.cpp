/*
 * Describes a mosaic rule as a named list whose keys depend on the method. LockRaster adds the
 * locked ids, ByAttribute adds the order field and value, and every rule ends with Ascending.
 */
#include "raster/mosaic_rule_description.h"

#include "lists/named_list.h"
#include "raster/mosaic_names.h"

#include "winc/atl.h"

#include <string>

namespace tess {
namespace {

std::u16string method_text(LONG index)
{
    // The range is checked here so that an unknown index is listed as text instead of making
    // mosaic_method_name throw; for example, 9 gives "9".
    if (index < 0 || std::size_t(index) >= mosaic_method_names().size()) {
        const std::string digits = std::to_string(index);
        return std::u16string(digits.begin(), digits.end());
    }
    return mosaic_method_name(index);
}

} // namespace

VARIANT describe_mosaic_rule(stelmar::mosaic_rule* rule)
{
    if (!rule) {
        VARIANT none{};
        none.vt = VT_NULL;
        return none;
    }
    // If get_operator fails, code stays 1 and the list reports First.
    LONG code = 1;
    LONG method = 0;
    rule->get_operator(&code);
    rule->get_method(&method);
    named_list_builder builder;
    list_add_string(builder, u"method", method_text(method).c_str());
    list_add_string(builder, u"operator", mosaic_operator_entry(code).name.c_str());
    // 5 and 4 are the indexes of LockRaster and ByAttribute in the method table.
    if (method == 5) {
        CComBSTR ids;
        rule->get_lock_raster_ids(&ids);
        list_add_bstr(builder, u"LockRasterID", ids.Detach());
    } else if (method == 4) {
        CComBSTR field;
        rule->get_order_field(&field);
        list_add_bstr(builder, u"OrderField", field.Detach());
        CComVariant value;
        rule->get_order_value(&value);
        list_add_variant(builder, u"OrderValue", &value);
    }
    VARIANT_BOOL ascending = VARIANT_FALSE;
    rule->get_ascending(&ascending);
    list_add_bool(builder, u"Ascending", ascending != VARIANT_FALSE);
    return detach_and_pack(builder);
}

} // namespace tess
