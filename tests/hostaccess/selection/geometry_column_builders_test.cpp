// The geometry builders over test doubles: which host calls they make and in
// what order, the missing value of each encoding, and the records they hand
// over (parts, part names, spatial-reference attributes).
#include "selection/column_record_ops.h"
#include "fake_geometry.h"
#include "selection/geometry_column_builders.h"
#include "record_contents.h"

#include "winc/atl.h"
#include "winc/platform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tess {
namespace {

using namespace tess::testing;

// Builds a value of type VT_NULL. A default CComVariant is VT_EMPTY, so the tests can pass both
// kinds of missing value and expect the same result from each.
CComVariant null_value()
{
    CComVariant v;
    v.vt = VT_NULL;
    return v;
}

// Appends one geometry row and clears the value, as the cursor reader does.
void append_geometry(column_builder& builder, fake_geometry& shape)
{
    // A fresh holder per row. It is cleared when the helper returns, so any reference the builder
    // needs must be its own; the tests check `references` returning to 0.
    CComVariant value;
    // Plain struct assignment through the VARIANT base takes the value as is, with no VariantCopy.
    // The CComVariant's destructor then clears the only hold this helper has.
    static_cast<VARIANT&>(value) = shape.as_value();
    // ASSERT_TRUE in a void helper returns only from the helper. The calling test goes on with its
    // later checks.
    ASSERT_TRUE(builder.append(value));
}

void append_value(column_builder& builder, VARIANT value)
{
    CComVariant held;
    // Same hand-over as for geometries. For the VT_EMPTY, VT_NULL and VT_I4 values passed here,
    // clearing releases nothing.
    static_cast<VARIANT&>(held) = value;
    ASSERT_TRUE(builder.append(held));
}

// Part names as UTF-8 strings, in the order the record keeps them.
std::vector<std::string> part_names(const column_record& record) { return strings_of(record.part_names); }

void expect_sr_attributes(const column_record& record, const char* wkt, int32_t wkid)
{
    // The spatial reference is reported as exactly two attributes, WKT then WKID, in that order.
    EXPECT_EQ(strings_of(record.attr_names), (std::vector<std::string>{"WKT", "WKID"}));
    const std::vector<const PROPVARIANT*> values = elements_of(record.attr_values);
    ASSERT_EQ(values.size(), 2u);
    ASSERT_EQ(values[0]->vt, VT_BSTR);
    // The BSTR is read up to its length prefix from SysStringLen, not to a terminator.
    EXPECT_EQ(winc::utf16_to_utf8(std::u16string_view(values[0]->bstrVal, SysStringLen(values[0]->bstrVal))), wkt);
    ASSERT_EQ(values[1]->vt, VT_I4);
    EXPECT_EQ(values[1]->lVal, wkid);
}

// The rows of a WKB or JSON record, or of the one inner vector of a
// shape-buffer record.
std::vector<const PROPVARIANT*> geometry_rows(const column_record& record)
{
    // Shape-buffer records are told apart by carrying LPSTR part names. Point records carry them
    // too, so this helper is only for the other encodings; the reserve test looks for coordinates
    // first.
    std::vector<const PROPVARIANT*> rows = elements_of(record.data);
    if (record.part_names.vt == (VT_VECTOR | VT_LPSTR)) {
        // Any count of inner vectors other than one gives no rows, so the callers' size assertions
        // fail rather than reading a wrong layout.
        if (rows.size() != 1) return {};
        return elements_of(*rows[0]);
    }
    return rows;
}

// Each case builds a fresh geometry and builder, so the recorded calls belong to that case alone.
TEST(point_column_builder, parts_follow_the_fields_z_and_m)
{
    struct zm_case {
        bool has_z, has_m;
        std::vector<std::string> parts;
        std::vector<double> expected; // one row: the fake's x 1, y 2, z 3, m 4 as present
    };
    const zm_case cases[] = {
        {false, false, {"x", "y"}, {1, 2}},
        {true, false, {"x", "y", "z"}, {1, 2, 3}},
        {false, true, {"x", "y", "m"}, {1, 2, 4}},
        {true, true, {"x", "y", "z", "m"}, {1, 2, 3, 4}},
    };
    for (const zm_case& c : cases) {
        fake_geometry shape;
        point_column_builder builder(u"Shape", c.has_z, c.has_m, nullptr);
        append_geometry(builder, shape);
        // finish hands the record to column_record_ptr, which frees it at the end of each
        // iteration.
        column_record_ptr record(builder.finish());
        // The point builder's record kind is 5 whether or not z and m are asked for.
        EXPECT_EQ(record->kind, 5);
        EXPECT_EQ(part_names(*record), c.parts);
        const std::vector<const PROPVARIANT*> parts = elements_of(record->data);
        ASSERT_EQ(parts.size(), c.parts.size());
        // One part per coordinate, each with a single row. Part i must hold expected[i]; for x, y,
        // m that is 1, 2, 4.
        for (size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(doubles_of(*parts[i]), std::vector<double>{c.expected[i]});
        // Only get_z and get_m appear among the recorded calls, z before m. Each is made only when
        // its field asks for it.
        EXPECT_EQ(shape.calls, std::vector<std::string>(
                                   c.has_z && c.has_m ? std::vector<std::string>{"get_z", "get_m"}
                                   : c.has_z          ? std::vector<std::string>{"get_z"}
                                   : c.has_m          ? std::vector<std::string>{"get_m"}
                                                      : std::vector<std::string>{}));
        // Without an output reference the record carries neither attribute names nor values.
        EXPECT_EQ(record->attr_values.vt, VT_EMPTY);
        EXPECT_EQ(record->attr_names.vt, VT_EMPTY);
        // Checked while the record is still alive: neither the builder nor its record keeps a
        // reference to the geometry.
        EXPECT_EQ(shape.references, 0u);
    }
}

// Six rows, none with usable coordinates: VT_EMPTY, VT_NULL, an empty geometry, one that does not
// answer as a point, one that does not answer as a geometry, and an integer.
TEST(point_column_builder, missing_empty_and_foreign_values_are_plain_nan)
{
    fake_geometry empty;
    empty.empty = true;
    fake_geometry not_a_point(3);
    not_a_point.answers_point = false;
    fake_geometry no_geometry;
    no_geometry.answers_geometry = false;

    point_column_builder builder(u"Shape", true, true, nullptr);
    append_value(builder, VARIANT{});
    append_value(builder, null_value());
    append_geometry(builder, empty);
    append_geometry(builder, not_a_point);
    append_geometry(builder, no_geometry);
    append_value(builder, CComVariant(12345)); // never read as a pointer
    column_record_ptr record(builder.finish());

    for (const PROPVARIANT* part : elements_of(record->data)) {
        const std::vector<double> values = doubles_of(*part);
        ASSERT_EQ(values.size(), 6u);
        // Bits are compared because NaN never equals itself. The missing value must be the quiet
        // NaN pattern, not another NaN such as the NA pattern.
        for (double v : values) EXPECT_EQ(bits_of(v), quiet_nan_bits);
    }
}

// All four encodings share one output reference. Each must project the row into it during append
// and report its WKT and WKID when finished.
TEST(geometry_column_builders, project_into_the_output_reference_and_report_it)
{
    fake_reference output(3857, u"PROJCS[\"web\"]");
    fake_geometry shape;
    std::vector<std::unique_ptr<column_builder>> builders;
    builders.push_back(std::make_unique<point_column_builder>(u"a", false, false, &output));
    builders.push_back(std::make_unique<shape_buffer_column_builder>(u"b", 5, false, false, &output, false));
    builders.push_back(std::make_unique<wkb_column_builder>(u"c", 5, false, false, &output, false));
    builders.push_back(std::make_unique<json_column_builder>(u"d", 5, false, false, &output, false, true));
    for (auto& builder : builders) {
        // The marker is reset so that each builder's projection is seen on its own.
        shape.projected_into = nullptr;
        append_geometry(*builder, shape);
        EXPECT_EQ(shape.projected_into, &output);
        column_record_ptr record(builder->finish());
        expect_sr_attributes(*record, "PROJCS[\"web\"]", 3857);
    }
    // The builders are destroyed before the counts are checked, so whatever references they held
    // on the output have been let go.
    builders.clear();
    EXPECT_EQ(output.references, 0u);
    EXPECT_EQ(shape.references, 0u);
}

// With no output reference, project is never called on the geometry.
TEST(geometry_column_builders, no_output_reference_means_no_projection_and_no_attributes)
{
    fake_geometry shape(3);
    wkb_column_builder builder(u"Shape", 7, false, false, nullptr, false);
    append_geometry(builder, shape);
    column_record_ptr record(builder.finish());
    EXPECT_EQ(shape.projected_into, nullptr);
    EXPECT_EQ(record->attr_values.vt, VT_EMPTY);
    EXPECT_EQ(record->attr_names.vt, VT_EMPTY);
}

// The size query and the export are both made, in that order, with the same flags. The flags
// differ only with densify.
TEST(shape_buffer_column_builder, export_flags_follow_densify)
{
    for (bool densify : {true, false}) {
        fake_geometry shape(3);
        shape.shape_bytes = {9, 8, 7, 6};
        shape_buffer_column_builder builder(u"Shape", 7, false, false, nullptr, densify);
        append_geometry(builder, shape);
        column_record_ptr record(builder.finish());
        const std::string flags = densify ? "69" : "1089";
        EXPECT_EQ(shape.calls, (std::vector<std::string>{"shape_size " + flags, "shape_export " + flags}));
        // A shape-buffer record has one part named shape_buffer. Its rows sit inside one inner
        // vector, which geometry_rows unwraps.
        EXPECT_EQ(part_names(*record), std::vector<std::string>{"shape_buffer"});
        const std::vector<const PROPVARIANT*> rows = geometry_rows(*record);
        ASSERT_EQ(rows.size(), 1u);
        // The row holds the exported bytes as the geometry gave them.
        EXPECT_EQ(bytes_of(*rows[0]), (std::vector<uint8_t>{9, 8, 7, 6}));
    }
}

// Five ways to get no bytes: the export fails, the export gives zero bytes, the geometry is empty,
// it has no shape-buffer export, or the value is null. Each still takes its row, as VT_NULL.
TEST(shape_buffer_column_builder, every_row_without_bytes_is_null)
{
    fake_geometry fails(3);
    fails.export_result = E_FAIL;
    fake_geometry no_bytes(3);
    no_bytes.shape_bytes.clear();
    fake_geometry empty(3);
    empty.empty = true;
    fake_geometry no_export(3);
    no_export.answers_shape_buffer = false;
    fake_geometry good(3);

    shape_buffer_column_builder builder(u"Shape", 7, false, false, nullptr, false);
    append_geometry(builder, fails);
    append_geometry(builder, no_bytes);
    append_geometry(builder, empty);
    append_geometry(builder, no_export);
    append_value(builder, null_value());
    append_geometry(builder, good);
    column_record_ptr record(builder.finish());

    const std::vector<const PROPVARIANT*> rows = geometry_rows(*record);
    ASSERT_EQ(rows.size(), 6u) << "a failed export still takes its row";
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(rows[i]->vt, VT_NULL) << i;
    // Only the last row has bytes, so it is the only UI1 vector.
    EXPECT_EQ(rows[5]->vt, VT_VECTOR | VT_UI1);
}

// For kinds 5 to 8, null, VT_EMPTY, empty and non-exporting geometries all get one fixed byte row
// per kind, not VT_NULL.
TEST(wkb_column_builder, missing_and_empty_geometries_get_the_empty_wkb_of_their_kind)
{
    const std::vector<std::pair<int32_t, std::vector<uint8_t>>> kinds = {
        {5, {0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F, 0, 0, 0, 0, 0, 0, 0xF8, 0x7F}},
        {6, {0x01, 0x04, 0, 0, 0, 0, 0, 0, 0}},
        {7, {0x01, 0x02, 0, 0, 0, 0, 0, 0, 0}},
        {8, {0x01, 0x03, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& [kind, bytes] : kinds) {
        fake_geometry empty(kind - 4);
        empty.empty = true;
        fake_geometry no_wkb(kind - 4);
        no_wkb.answers_wkb = false;
        // Densify is on here, yet the empty and non-exporting geometries see no recorded calls.
        wkb_column_builder builder(u"Shape", kind, false, false, nullptr, true);
        append_value(builder, null_value());
        append_value(builder, VARIANT{});
        append_geometry(builder, empty);
        append_geometry(builder, no_wkb);
        column_record_ptr record(builder.finish());
        // WKB records have no part names, so geometry_rows takes the data's rows directly.
        EXPECT_EQ(record->part_names.vt, VT_EMPTY);
        const std::vector<const PROPVARIANT*> rows = geometry_rows(*record);
        ASSERT_EQ(rows.size(), 4u);
        // All four rows carry the kind's bytes, the null and VT_EMPTY values as much as the
        // geometries.
        for (const PROPVARIANT* row : rows) EXPECT_EQ(bytes_of(*row), bytes) << kind;
        EXPECT_TRUE(empty.calls.empty());
        EXPECT_TRUE(no_wkb.calls.empty());
    }
}

// Kind 9 lies outside 5 to 8, so a missing geometry stays VT_NULL.
TEST(wkb_column_builder, other_kinds_keep_null_for_missing_geometries)
{
    wkb_column_builder builder(u"Shape", 9, false, false, nullptr, false);
    append_value(builder, null_value());
    column_record_ptr record(builder.finish());
    const std::vector<const PROPVARIANT*> rows = geometry_rows(*record);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->vt, VT_NULL);
}

// The first case traced: kind 7, densify on, non-linear and not simple. The row is densified with
// "-1 0", projected, checked, simplified, sized and exported. Kinds 5 and 6 skip densify and the
// simplicity check even with every flag set.
TEST(wkb_column_builder, densifies_curves_then_projects_then_simplifies_lines_and_areas)
{
    struct order_case {
        int32_t kind;
        bool densify, non_linear, simple;
        std::vector<std::string> calls;
    };
    const std::vector<order_case> cases = {
        {7, true, true, false, {"densify -1 0", "project", "is_simple", "simplify", "wkb_size", "wkb_export"}},
        {8, true, true, true, {"densify -1 0", "project", "is_simple", "wkb_size", "wkb_export"}},
        {7, true, false, true, {"project", "is_simple", "wkb_size", "wkb_export"}},
        {8, false, true, false, {"project", "is_simple", "simplify", "wkb_size", "wkb_export"}},
        {5, true, true, false, {"project", "wkb_size", "wkb_export"}},
        {6, true, true, false, {"project", "wkb_size", "wkb_export"}},
    };
    // An output reference is given, so project appears in every case.
    fake_reference output(4326, u"GEOGCS[]");
    for (const order_case& c : cases) {
        fake_geometry shape(c.kind - 4);
        shape.non_linear = c.non_linear;
        shape.simple = c.simple;
        wkb_column_builder builder(u"Shape", c.kind, false, false, &output, c.densify);
        append_geometry(builder, shape);
        // Calls are checked before finish, so every step happens during append.
        EXPECT_EQ(shape.calls, c.calls) << c.kind << c.densify << c.non_linear << c.simple;
        column_record_ptr record(builder.finish());
        const std::vector<const PROPVARIANT*> rows = geometry_rows(*record);
        ASSERT_EQ(rows.size(), 1u);
        // The row holds the bytes the geometry exports, after whatever steps came before.
        EXPECT_EQ(bytes_of(*rows[0]), shape.wkb_bytes);
    }
}

// A real geometry whose export fails or gives no bytes is VT_NULL. This holds even for kind 5,
// where a missing value gets fixed bytes.
TEST(wkb_column_builder, failed_or_empty_export_is_a_null_row)
{
    fake_geometry fails(1);
    fails.export_result = E_FAIL;
    fake_geometry no_bytes(1);
    no_bytes.wkb_bytes.clear();
    wkb_column_builder builder(u"Shape", 5, false, false, nullptr, false);
    append_geometry(builder, fails);
    append_geometry(builder, no_bytes);
    column_record_ptr record(builder.finish());
    const std::vector<const PROPVARIANT*> rows = geometry_rows(*record);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->vt, VT_NULL);
    EXPECT_EQ(rows[1]->vt, VT_NULL);
}

TEST(json_column_builder, without_the_hosts_json_classes_every_row_is_null)
{
    // This program has no registry, so the stream and serializer cannot be made.
    fake_geometry shape;
    json_column_builder builder(u"Shape", 5, false, false, nullptr, false, false);
    append_geometry(builder, shape);
    append_value(builder, null_value());
    column_record_ptr record(builder.finish());
    // JSON records carry no part names, so geometry_rows reads the data directly.
    EXPECT_EQ(record->part_names.vt, VT_EMPTY);
    const std::vector<const PROPVARIANT*> rows = geometry_rows(*record);
    ASSERT_EQ(rows.size(), 2u);
    // Even the real geometry's row is null, because nothing can be serialized without the host's
    // classes.
    EXPECT_EQ(rows[0]->vt, VT_NULL);
    EXPECT_EQ(rows[1]->vt, VT_NULL);
}

// A reservation short of the rows, exact or beyond gives the records that
// growth alone gives, missing rows included.
TEST(geometry_column_builders, reserved_builders_give_the_records_of_grown_ones)
{
    constexpr int rows = 40; // past a doubling step after a short reservation
    // Reserves first, then appends 40 rows. Every row with i % 5 == 2 is null: rows 2, 7, …, 37,
    // eight in all.
    const auto fill = [&](column_builder& builder, size_t reserved) {
        builder.reserve(reserved);
        for (int i = 0; i < rows; ++i) {
            if (i % 5 == 2) {
                append_value(builder, null_value());
                continue;
            }
            fake_geometry shape;
            // Coordinates differ per row, so a row written to the wrong place changes the
            // contents.
            shape.x = i, shape.y = -i, shape.z = i * 10, shape.m = i * 100;
            // Appends one byte with the row's index to the geometry's bytes, so every row's bytes
            // differ as well.
            shape.wkb_bytes.push_back(BYTE(i));
            shape.shape_bytes.push_back(BYTE(i));
            append_geometry(builder, shape);
        }
        return column_record_ptr(builder.finish());
    };
    // Point parts as bit patterns (NaN is the missing value), or the byte
    // rows of the other encodings.
    const auto contents = [](const column_record& record) {
        std::vector<std::vector<uint64_t>> values;
        const std::vector<const PROPVARIANT*> parts = elements_of(record.data);
        // Point records hold R8 vectors as their parts. Records of any other encoding go through
        // geometry_rows.
        const bool coordinates = !parts.empty() && parts[0]->vt == (VT_VECTOR | VT_R8);
        for (const PROPVARIANT* part : coordinates ? parts : geometry_rows(record)) {
            if (part->vt == (VT_VECTOR | VT_R8)) {
                std::vector<uint64_t>& bits = values.emplace_back();
                for (double value : doubles_of(*part)) bits.push_back(bits_of(value));
                continue;
            }
            // A null row is compared as an empty byte list.
            const std::vector<uint8_t> bytes = part->vt == VT_NULL ? std::vector<uint8_t>{} : bytes_of(*part);
            values.emplace_back(bytes.begin(), bytes.end());
        }
        return values;
    };
    // Points with z and m, points with m only, WKB of kind 5, and shape buffers of kind 6 with z.
    const auto builder_of = [](int which) -> std::unique_ptr<column_builder> {
        switch (which) {
        case 0: return std::make_unique<point_column_builder>(u"Shape", true, true, nullptr);
        case 1: return std::make_unique<point_column_builder>(u"Shape", false, true, nullptr);
        case 2: return std::make_unique<wkb_column_builder>(u"Shape", 5, false, false, nullptr, false);
        default: return std::make_unique<shape_buffer_column_builder>(u"Shape", 6, true, false, nullptr, false);
        }
    };
    for (int which = 0; which < 4; ++which) {
        // The last is large enough for the buffers to be backed by huge pages.
        for (size_t reserved : {size_t(3), size_t(rows), size_t(rows + 9), size_t(1) << 20}) {
            SCOPED_TRACE(std::to_string(which) + " reserved " + std::to_string(reserved));
            std::unique_ptr<column_builder> reserving = builder_of(which), growing = builder_of(which);
            const column_record_ptr made = fill(*reserving, reserved);
            // A reservation of 0 leaves the builder to grow from nothing, which is the baseline
            // each reservation is compared with.
            const column_record_ptr grown = fill(*growing, 0);
            EXPECT_EQ(part_names(*made), part_names(*grown));
            const auto values = contents(*made);
            // Non-empty contents keep the equality check from passing on two empty records.
            EXPECT_FALSE(values.empty());
            EXPECT_EQ(values, contents(*grown));
        }
    }
}

// With no rows, each record still has its full layout.
TEST(geometry_column_builders, no_rows_give_empty_vectors_in_the_records_shape)
{
    point_column_builder points(u"p", true, false, nullptr);
    column_record_ptr point_record(points.finish());
    const std::vector<const PROPVARIANT*> parts = elements_of(point_record->data);
    // One empty R8 vector per part, three here for x, y, z.
    ASSERT_EQ(parts.size(), 3u);
    for (const PROPVARIANT* part : parts) {
        EXPECT_EQ(part->vt, VT_VECTOR | VT_R8);
        EXPECT_EQ(vector_count(*part), 0u);
    }

    shape_buffer_column_builder shapes(u"s", 7, false, false, nullptr, false);
    column_record_ptr shape_record(shapes.finish());
    const std::vector<const PROPVARIANT*> outer = elements_of(shape_record->data);
    ASSERT_EQ(outer.size(), 1u);
    // The shape-buffer record keeps its single inner variant vector, now with no rows.
    EXPECT_EQ(outer[0]->vt, VT_VECTOR | VT_VARIANT);
    EXPECT_EQ(vector_count(*outer[0]), 0u);

    wkb_column_builder wkb(u"w", 8, false, false, nullptr, false);
    column_record_ptr wkb_record(wkb.finish());
    // The WKB record's data is itself an empty variant vector.
    EXPECT_EQ(wkb_record->data.vt, VT_VECTOR | VT_VARIANT);
    EXPECT_EQ(vector_count(wkb_record->data), 0u);
}

// Builders destroyed without finish must still free their rows and give back every reference.
TEST(geometry_column_builders, unfinished_builders_release_rows_and_references)
{
    // Leak checking (ASan) sees whether the byte vectors are freed.
    fake_reference output(4326, u"GEOGCS[]");
    fake_geometry shape(3);
    {
        // The block ends each builder without finish. The destructors alone must free the ten rows
        // of each and release the output reference.
        shape_buffer_column_builder shapes(u"s", 7, false, false, &output, false);
        wkb_column_builder wkb(u"w", 7, false, false, &output, false);
        point_column_builder points(u"p", true, true, &output);
        for (int i = 0; i < 10; ++i) {
            append_geometry(shapes, shape);
            append_geometry(wkb, shape);
            append_geometry(points, shape);
        }
    }
    EXPECT_EQ(output.references, 0u);
    EXPECT_EQ(shape.references, 0u);
}

} // namespace
} // namespace tess
