// A table writer made by create_table over the writing doubles: the
// utilities name every target "roads" in the recorded store, and the target
// lies in a scratch folder so that the container steps look at a real one.
#pragma once

#include "writing/create_table.h"
#include "entry/error_channel.h"
#include "writing/host_table_writer.h"
#include "entry/nuvex_host_api.h"
#include "writer_doubles.h"

#include "../../winc/scratch_folder.h"

#include <filesystem>
#include <limits>
#include <memory>

namespace tess::testing {

// The missing z or m of a point row.
inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();

class table_writer_test : public writer_double_test {
protected:
    struct destroys {
        void operator()(table_writer* w) const { w->destroy(1); }
    };
    using writer_ptr = std::unique_ptr<table_writer, destroys>;

    void SetUp() override
    {
        writer_double_test::SetUp();
        std::filesystem::create_directory(scratch / "store.gdb");
        workspace_name->text = u"/store.gdb";
        workspace_name->opens = as_unknown(store);
        name->text = u"roads";
        name->workspace = workspace_name;
        utilities->name = name;
    }

public:
    // create_table of <scratch>/store.gdb/roads (or of `relative`).
    writer_ptr make_writer(const std::string& spec = "", bool validate = false,
                           const std::string& relative = "store.gdb/roads")
    {
        shape_spec shape;
        shape.geometry_spec = spec;
        return writer_ptr(create_table(winc::utf8_to_utf16(scratch / relative), shape, validate));
    }

    // A writer with fields a (Integer), b (Double), c (String), d (Date), made.
    writer_ptr created_writer(const std::string& spec = "", bool validate = false)
    {
        writer_ptr writer = make_writer(spec, validate);
        EXPECT_TRUE(writer);
        if (!writer) return writer;
        writer->add_field(u"a", "Integer", 0);
        writer->add_field(u"b", "Double", 0);
        writer->add_field(u"c", "String", 0);
        writer->add_field(u"d", "Date", 0);
        EXPECT_TRUE(writer->create());
        return writer;
    }

    recorded_fields& schema() { return *collections.at(0); }
    recorded_cursor& cursor() { return *store->table().cursor; }
    const std::vector<stored_row>& stored_rows() { return *store->table().stored; }
    recorded_row_buffer& row_buffer() { return *store->table().row_buffer; }
    std::string error_text() { return winc::utf16_to_utf8(com_error_text()); }

    winc_test::scratch_folder scratch;
    fake_ptr<recorded_name> name = make<recorded_name>();
    fake_ptr<recorded_name> workspace_name = make<recorded_name>();
};

// set_value with a VARIANT of the caller's.
inline bool put(table_writer& writer, int field, CComVariant value) { return writer.set_value(field, &value); }

inline CComVariant int_value(int v) { return CComVariant(v, VT_I4); }
inline CComVariant null_value()
{
    CComVariant v;
    v.vt = VT_NULL;
    return v;
}

} // namespace tess::testing
