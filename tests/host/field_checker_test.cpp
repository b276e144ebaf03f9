// Schemas before creation: editable fields, the field checker's corrections
// per store, and class-identifier values.
#include "writing_test_support.h"

namespace writing_test {
namespace {

using namespace stelmar::field_type;

// HRESULTs are ignored here; a get_field_count that fails without writing leaves count at 0 and
// gives no names.
std::vector<std::string> names_of(stelmar::fields* fields)
{
    std::vector<std::string> names;
    LONG count = 0;
    fields->get_field_count(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<stelmar::field> field;
        fields->get_field(i, &field);
        CComBSTR name;
        field->get_name(&name);
        names.push_back(utf8(name));
    }
    return names;
}

TEST_F(writing_test, editable_objects_read_back_what_was_put_and_share_their_parts)
{
    auto definition = create<stelmar::geometry_def_edit>(stelmar::clsid::editable_geometry_def);
    auto field = create<stelmar::field_edit>(stelmar::clsid::editable_field);
    CComQIPtr<stelmar::field> read(field);
    ASSERT_TRUE(read);
    LONG type = -1, length = -1;
    VARIANT_BOOL nullable = VARIANT_FALSE;
    read->get_type(&type);
    read->get_length(&length);
    read->get_nullable(&nullable);
    // A new field starts as a string field of length 0 that allows nulls.
    EXPECT_EQ((std::vector<LONG>{type, length, nullable}), (std::vector<LONG>{string, 0, VARIANT_TRUE}));
    // Type codes and lengths out of range are refused with E_INVALIDARG.
    EXPECT_EQ(field->put_type(13), E_INVALIDARG);
    EXPECT_EQ(field->put_length(-1), E_INVALIDARG);
    EXPECT_EQ(definition->put_geometry_type(23), E_INVALIDARG);

    // The field hands out the definition that was put, so changes made
    // through it after the put show.
    field->put_type(geometry);
    // The field keeps the definition object itself, so edits made through the pointer it hands
    // back show in definition.
    field->put_geometry_def(CComQIPtr<stelmar::geometry_def>(definition));
    CComPtr<stelmar::geometry_def> held;
    ASSERT_EQ(read->get_geometry_def(&held), S_OK);
    CComQIPtr<stelmar::geometry_def_edit>(held)->put_geometry_type(stelmar::geometry_type::polygon);
    CComQIPtr<stelmar::geometry_def_edit>(held)->put_has_m(VARIANT_TRUE);
    CComQIPtr<stelmar::geometry_def> check(definition);
    VARIANT_BOOL has_m = VARIANT_FALSE;
    check->get_geometry_type(&type);
    check->get_has_m(&has_m);
    EXPECT_EQ(type, stelmar::geometry_type::polygon);
    EXPECT_EQ(has_m, VARIANT_TRUE);

    // A collection holds its fields by reference and finds them by name.
    auto fields = create<stelmar::fields_edit>(stelmar::clsid::editable_fields);
    field->put_name(CComBSTR(u"Shape"));
    // The collection adds the field object itself, so renaming it afterwards to "Geometry" changes
    // what find_field sees. A null field is refused with E_POINTER.
    EXPECT_EQ(fields->add_field(read), S_OK);
    EXPECT_EQ(fields->add_field(nullptr), E_POINTER);
    field->put_name(CComBSTR(u"Geometry"));
    CComQIPtr<stelmar::fields> collection(fields);
    LONG index = 7;
    // Lookup ignores case: "GEOMETRY" finds index 0, while the old name "Shape" gives -1.
    collection->find_field(CComBSTR(u"GEOMETRY"), &index);
    EXPECT_EQ(index, 0);
    collection->find_field(CComBSTR(u"Shape"), &index);
    EXPECT_EQ(index, -1);
}

// One case for the checker: the store file, the names given, the names it should return in the
// same order, and the error codes expected.
struct check_case {
    const char* store; // "" for no workspace
    std::vector<std::string> given, corrected;
    std::vector<LONG> errors; // field_error codes, in order
};

// Seventy characters, longer than the 64 the file geodatabase cases keep.
const std::string long_name(70, 'a');

// Worked cases. In c.gdb the second "data" becomes "data_2", because "DATA_1" already holds
// "data_1" when case is ignored. A space or hyphen becomes '_', a leading digit gets 'F', "select"
// gets '_', an empty name becomes "Field", and each of ö and ß becomes '_'. Two long names clash
// once cut to 64, so the second is cut to 62 plus "_1". The GeoPackage keeps spaces and "select",
// renaming only the duplicate.
const check_case check_cases[] = {
    {"c.gdb", {"OBJECTID", "Shape", "data", "data", "DATA_1"}, {"OBJECTID", "Shape", "data", "data_2", "DATA_1"},
     {2}},
    {"c.gdb", {"OBJECTID", "my field", "1st", "select", "", long_name},
     {"OBJECTID", "my_field", "F1st", "select_", "Field", std::string(64, 'a')}, {3, 4, 6, 1, 5}},
    {"c.gdb", {"OBJECTID", "größe", "a-b"}, {"OBJECTID", "gr__e", "a_b"}, {3, 3}},
    {"c.gdb", {"OBJECTID", long_name + "x", long_name + "y"}, {"OBJECTID", std::string(64, 'a'), std::string(62, 'a') + "_1"},
     {5, 5, 2}},
    {"c.gpkg", {"OBJECTID", "my field", "select", "Data", "data"}, {"OBJECTID", "my field", "select", "Data", "data_1"},
     {2}},
    {"", {"OBJECTID", "", "objectid"}, {"OBJECTID", "Field", "objectid_1"}, {1, 2}},
};

TEST_F(writing_test, the_field_checker_corrects_names_by_the_rules_of_the_store)
{
    auto gdb = make_store("c.gdb");
    auto gpkg = make_store("c.gpkg");
    for (const check_case& c : check_cases) {
        SCOPED_TRACE(std::string(c.store) + ": " + c.given[1]);
        auto fields = create<stelmar::fields_edit>(stelmar::clsid::editable_fields);
        for (const std::string& name : c.given) fields->add_field(make_field({name, integer}));
        auto checker = create<stelmar::field_checker>(stelmar::clsid::field_checker);
        // An empty store name means no workspace at all, which still catches the case-insensitive
        // clash of "objectid" with "OBJECTID".
        IUnknown* workspace = *c.store == '\0' ? nullptr : std::string(c.store) == "c.gdb" ? gdb.p : gpkg.p;
        ASSERT_EQ(checker->put_validate_workspace(workspace), S_OK);
        CComPtr<stelmar::field_check_errors> errors;
        CComPtr<stelmar::fields> fixed;
        // validate gives S_OK even when it corrects names; the corrections show in fixed and in
        // errors.
        ASSERT_EQ(checker->validate(CComQIPtr<stelmar::fields>(fields), &errors, &fixed), S_OK) << error_text();
        ASSERT_NE(fixed, nullptr);
        EXPECT_EQ(names_of(fixed), c.corrected);
        std::vector<LONG> codes;
        LONG count = 0;
        if (errors) errors->get_count(&count);
        for (LONG i = 0; i < count; ++i) {
            LONG field = -1, code = -1;
            errors->get_error(i, &field, &code);
            codes.push_back(code);
        }
        EXPECT_EQ(codes, c.errors);
        // The corrected collection is new, with the types of the original.
        EXPECT_FALSE(fixed.IsEqualObject(fields));
        CComPtr<stelmar::field> first;
        fixed->get_field(1, &first);
        LONG type = -1;
        first->get_type(&type);
        EXPECT_EQ(type, integer);
    }
}

TEST_F(writing_test, a_collection_that_passes_comes_back_as_the_same_object)
{
    auto gdb = make_store("same.gdb");
    const auto schema = make_schema({{"count", integer}, {"name", string}}, shape_def{stelmar::geometry_type::point});
    auto checker = create<stelmar::field_checker>(stelmar::clsid::field_checker);
    ASSERT_EQ(checker->put_validate_workspace(gdb), S_OK);
    CComPtr<stelmar::field_check_errors> errors;
    CComPtr<stelmar::fields> fixed;
    ASSERT_EQ(checker->validate(schema, &errors, &fixed), S_OK);
    // A collection needing no correction comes back as the same object, with no error collection.
    EXPECT_TRUE(fixed.IsEqualObject(schema));
    EXPECT_EQ(errors.p, nullptr);
    // A dataset's own collection passes too.
    auto table = create_table(gdb, "t", {{"count", integer}});
    CComPtr<stelmar::fields> own;
    table->get_fields(&own);
    fixed.Release();
    // The errors out pointer may be null when the caller does not want it.
    ASSERT_EQ(checker->validate(own, nullptr, &fixed), S_OK);
    EXPECT_TRUE(fixed.IsEqualObject(own));
    // Only the host's workspaces give rules.
    EXPECT_EQ(checker->put_validate_workspace(schema), E_INVALIDARG);
    fixed.Release();
    EXPECT_EQ(checker->validate(nullptr, &errors, &fixed), E_POINTER);
}

TEST_F(writing_test, a_uid_holds_a_class_id_in_registry_form)
{
    auto uid = create<stelmar::uid>(stelmar::clsid::uid);
    // Input in lower case is accepted. get_value gives the same id back in upper case and with
    // braces.
    CComVariant text(u"{d1f77fef-285f-48a7-a97b-b549e48357db}");
    ASSERT_EQ(uid->put_value(text), S_OK);
    GUID value{};
    uid->get_guid(&value);
    EXPECT_TRUE(value == stelmar::clsid::rows_class);
    CComVariant back;
    ASSERT_EQ(uid->get_value(&back), S_OK);
    ASSERT_EQ(back.vt, VT_BSTR);
    EXPECT_EQ(utf8(back.bstrVal), "{D1F77FEF-285F-48A7-A97B-B549E48357DB}");
    // Refused: missing braces, trailing text, a non-string variant and an empty string. The check
    // after the loop shows a refused put keeps the earlier value.
    for (const CComVariant& bad : {CComVariant(u"D1F77FEF-285F-48A7-A97B-B549E48357DB"),
                                   CComVariant(u"{D1F77FEF-285F-48A7-A97B-B549E48357DB}x"), CComVariant(42),
                                   CComVariant(u"")})
        EXPECT_EQ(uid->put_value(bad), E_INVALIDARG);
    uid->get_guid(&value);
    EXPECT_TRUE(value == stelmar::clsid::rows_class) << "unchanged";
}

} // namespace
} // namespace writing_test
