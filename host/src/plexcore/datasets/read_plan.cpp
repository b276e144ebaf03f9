/*
 * Turns a layer's field records and a query into a read_plan. The plan holds a value kind per
 * record, the where clause, the geometry record's index, and the names of OGR fields the layer may
 * skip. A field not asked for gets value_kind::none. It is still left off the ignored list when
 * the where clause names it, so the filter can read it. layer_session applies plan.where and
 * plan.ignored to the layer.
 */
#include "datasets/read_plan.h"

#include "datasets/gdb_date_fix.h"
#include "datasets/text_out.h"
#include "datasets/where_clause.h"

#include <ogr_feature.h>

#include <algorithm>

namespace host {

value_kind attribute_kind(const OGRFieldDefn& field)
{
    switch (field.GetType()) {
    case OFTInteger:
        // Int16 and Boolean subtypes become i2; other 32-bit integers become i4.
        return field.GetSubType() == OFSTInt16 || field.GetSubType() == OFSTBoolean ? value_kind::i2
                                                                                     : value_kind::i4;
    case OFTInteger64: return value_kind::i64;
    case OFTReal: return field.GetSubType() == OFSTFloat32 ? value_kind::r4 : value_kind::r8;
    case OFTString: return value_kind::text;
    case OFTDate:
    case OFTDateTime: return value_kind::date;
    case OFTTime: return value_kind::time;
    case OFTBinary: return value_kind::blob;
    // Any other OGR type, such as list types, gets value_kind::text_form.
    default: return value_kind::text_form;
    }
}

read_plan make_read_plan(std::vector<field_record> records, OGRFeatureDefn& definition, const query_spec& query,
                         bool file_gdb)
{
    // The clause is checked first, in the dialect its driver evaluates: OGR SQL for FileGDB,
    // SQLite otherwise.
    require_one_expression(query.where, file_gdb ? sql_dialect::ogr : sql_dialect::sqlite);
    read_plan plan;
    const std::vector<std::string> named = names_in_clause(query.where);
    const auto in_clause = [&](const char* name) {
        return std::ranges::any_of(named, [&](const std::string& word) { return same_name(word, name); });
    };
    // Only FileGDB layers are subject to the gdb_reads_early_dates_late check.
    const bool early_dates_late = file_gdb && gdb_reads_early_dates_late();
    plan.where = query.where;
    plan.fields.resize(records.size());
    const auto wanted = [&](const field_record& record) {
        return query.all_fields || std::ranges::any_of(query.fields, [&](const std::u16string& name) {
                   return same_name(name, record.name);
               });
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const field_record& record = records[i];
        field_plan& field = plan.fields[i];
        switch (record.source) {
        // The object id always keeps its kind, whatever fields were requested.
        case field_source::oid: field.kind = value_kind::oid; break;
        case field_source::geometry:
            // geometry_index is recorded even when the geometry is not wanted; its kind is then
            // none.
            plan.geometry_index = int(i);
            field.kind = wanted(record) ? value_kind::geometry : value_kind::none;
            // "OGR_GEOMETRY" is the name OGR's ignored-field list uses for the default geometry.
            if (field.kind == value_kind::none) plan.ignored.emplace_back("OGR_GEOMETRY");
            break;
        case field_source::attribute: {
            const OGRFieldDefn* ogr = definition.GetFieldDefn(record.ogr_index);
            field.ogr_index = record.ogr_index;
            // A record whose OGR index has no field definition is treated like an unrequested
            // field.
            field.kind = ogr != nullptr && wanted(record) ? attribute_kind(*ogr) : value_kind::none;
            field.early_dates_late =
                early_dates_late && (field.kind == value_kind::date || field.kind == value_kind::time);
            // Skipped only if the where clause does not name it, since OGR needs the value to
            // filter rows.
            if (field.kind == value_kind::none && ogr != nullptr && !in_clause(ogr->GetNameRef()))
                plan.ignored.emplace_back(ogr->GetNameRef());
            break;
        }
        }
    }
    // Geometry fields after the first are not the host's: never read them.
    for (int g = 1; g < definition.GetGeomFieldCount(); ++g)
        plan.ignored.emplace_back(definition.GetGeomFieldDefn(g)->GetNameRef());
    // The style string is never part of a row, so it is always skipped.
    plan.ignored.emplace_back("OGR_STYLE");
    // records are moved only at the end, because the loop above still reads them.
    plan.records = std::move(records);
    return plan;
}

} // namespace host
