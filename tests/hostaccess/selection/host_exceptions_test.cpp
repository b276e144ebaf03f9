// A host method that throws a C++ exception while a geometry column is built
// ends the row's append (or the record's finish) with that exception, which
// the selection's boundary reports; it never ends the process, and whatever
// the builder had taken is given back.
#include "selection/column_record_ops.h"
#include "selection/geometry_column_builders.h"

#include "dataset_doubles.h"
#include "fake_geometry.h"

#include "stelmar/class_ids.h"
#include "stelmar/json.h"
#include "winc/atl.h"
#include "winc/platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace tess {
namespace {

using namespace tess::testing;

using builder_maker = std::function<std::unique_ptr<column_builder>(stelmar::spatial_reference*)>;

// Pairs a trace name with a maker that takes the output reference.
struct builder_kind {
    const char* name;
    builder_maker make;
};

// Four builders, one per encoding, each built over the reference the test hands in.
const builder_kind kinds[] = {
    {"points", [](stelmar::spatial_reference* sr) { return std::make_unique<point_column_builder>(u"p", true, true, sr); }},
    {"shape buffers",
     [](stelmar::spatial_reference* sr) {
         return std::make_unique<shape_buffer_column_builder>(u"s", 7, false, false, sr, false);
     }},
    {"wkb",
     [](stelmar::spatial_reference* sr) { return std::make_unique<wkb_column_builder>(u"w", 7, false, false, sr, false); }},
    {"json",
     [](stelmar::spatial_reference* sr) {
         return std::make_unique<json_column_builder>(u"j", 7, false, false, sr, false, true);
     }},
};

// Appends the geometry as the cursor reader does; the exception's text, or
// empty when the append returned.
std::string append_throws(column_builder& builder, fake_geometry& shape)
{
    CComVariant value;
    static_cast<VARIANT&>(value) = shape.as_value();
    try {
        // The return value is ignored; only whether append throws, and with what text, matters
        // here.
        builder.append(value);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

TEST(geometry_builders_with_a_throwing_host, the_exception_leaves_append_and_the_geometry_is_given_back)
{
    const struct {
        const char* throws_on;
        // Shape and WKB exports are reached only by their own builders; the other calls are
        // reached by every kind.
        const char* only_kind; // null: every kind reaches the call
    } cases[] = {
        {"get_is_empty", nullptr},
        {"project", nullptr},
        {"shape_export", "shape buffers"},
        {"wkb_export", "wkb"},
    };
    for (const auto& c : cases) {
        for (const builder_kind& kind : kinds) {
            // Kinds that never make the call would not throw, so they are skipped.
            if (c.only_kind && std::string(c.only_kind) != kind.name) continue;
            SCOPED_TRACE(std::string(kind.name) + ", throws on " + c.throws_on);
            // A fresh reference and geometry per pair keep the reference counts from carrying
            // over.
            fake_reference output(4326, u"GEOGCS[]");
            fake_geometry shape(3);
            shape.throws_on = c.throws_on;
            {
                std::unique_ptr<column_builder> builder = kind.make(&output);
                // rfind with position 0 tests for a prefix. The message must start with the host's
                // text, and the builder may add to it.
                EXPECT_EQ(append_throws(*builder, shape).rfind("the host threw in " + std::string(c.throws_on), 0), 0u);
                EXPECT_EQ(shape.references, 0u) << "the row's geometry was released on the way out";
                // The builder still finishes and frees what it holds.
                shape.throws_on.clear();
                // With the throw switched off, the same builder takes the next row normally.
                EXPECT_EQ(append_throws(*builder, shape), "");
                column_record_ptr record(builder->finish());
                // finish still returns a record after a row that threw.
                EXPECT_TRUE(record);
            }
            // Once the builder and record are gone, no reference to the output remains.
            EXPECT_EQ(output.references, 0u);
        }
    }
}

// A throwing reference does not affect append; the exception comes when finish reads the reference
// for its attributes.
TEST(geometry_builders_with_a_throwing_host, a_reference_that_throws_fails_the_records_finish)
{
    for (const builder_kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        fake_reference output(4326, u"GEOGCS[]");
        output.throws = true;
        fake_geometry shape(3);
        {
            std::unique_ptr<column_builder> builder = kind.make(&output);
            EXPECT_EQ(append_throws(*builder, shape), "");
            // finish throws, so no record is made. The block's end must still release what the
            // builder took.
            EXPECT_THROW(column_record_ptr(builder->finish()), std::runtime_error);
        }
        EXPECT_EQ(output.references, 0u);
        EXPECT_EQ(shape.references, 0u);
    }
}

// The host's JSON classes, with a serializer that throws while it writes.
class json_stream final : public fake_com<stelmar::memory_stream> {
public:
    // Written bytes are discarded.
    HRESULT write(const BYTE*, ULONG) override { return S_OK; }
    // Always reports the same two bytes. The literal has static storage, so the pointer stays
    // valid after the call.
    HRESULT get_memory(const BYTE** bytes, ULONG* length) override
    {
        *bytes = reinterpret_cast<const BYTE*>("{}");
        *length = 2;
        return S_OK;
    }
    HRESULT reset() override { return S_OK; }
};

class json_writer_double final : public fake_com<stelmar::json_writer> {
public:
    // A null stream detaches. Only then can it throw, and only with throws_on_detach set.
    HRESULT put_stream(stelmar::memory_stream* stream) override
    {
        if (!stream && throws_on_detach) throw std::runtime_error("the host threw in put_stream");
        // held records the last stream put, so a null held after a row shows the builder detached
        // its stream.
        held = stream;
        return S_OK;
    }
    HRESULT write_text(const BYTE*, ULONG) override { return S_OK; }
    bool throws_on_detach = false;
    CComPtr<stelmar::memory_stream> held;
};

class json_properties final : public fake_com<stelmar::property_set> {
public:
    HRESULT set_property(BSTR, VARIANT) override { return S_OK; }
    HRESULT get_property(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT remove_property(BSTR) override { return E_NOTIMPL; }
    // Reports one property; setting accepts anything, and the other calls are not implemented.
    HRESULT get_count(LONG* count) override
    {
        *count = 1;
        return S_OK;
    }
    HRESULT get_all_properties(VARIANT*, VARIANT*) override { return E_NOTIMPL; }
};

// One object answers as both serializer and geometry writer. write_geometry throws only once
// throws is set.
class json_serializer_double final : public fake_com<stelmar::json_serializer, stelmar::json_geometry_writer> {
public:
    HRESULT initialize(stelmar::json_writer*, stelmar::property_set*) override { return S_OK; }
    HRESULT write_geometry(BSTR, LONG, stelmar::geometry*) override
    {
        if (throws) throw std::runtime_error("the host threw in write_geometry");
        return S_OK;
    }
    bool throws = false;
};

class json_classes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // COM is initialized before the class objects are registered. The builder's creation by
        // class id then finds these factories, with no registry.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        enroll(stelmar::clsid::memory_stream, stream_factory);
        enroll(stelmar::clsid::json_writer, writer_factory);
        enroll(stelmar::clsid::json_serializer, serializer_factory);
        enroll(stelmar::clsid::property_set, properties_factory);
    }
    void TearDown() override
    {
        // Each registration is revoked before COM is uninitialized.
        for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
        CoUninitialize();
    }

    // The tests reach the objects these factories made through their instance member.
    fake_ptr<fake_instance_factory<json_stream>> stream_factory = make<fake_instance_factory<json_stream>>();
    fake_ptr<fake_instance_factory<json_writer_double>> writer_factory =
        make<fake_instance_factory<json_writer_double>>();
    fake_ptr<fake_instance_factory<json_serializer_double>> serializer_factory =
        make<fake_instance_factory<json_serializer_double>>();
    fake_ptr<fake_instance_factory<json_properties>> properties_factory =
        make<fake_instance_factory<json_properties>>();

private:
    // ASSERT here only leaves enroll. The cookie is kept for TearDown to revoke.
    void enroll(const CLSID& clsid, IClassFactory* factory)
    {
        DWORD cookie = 0;
        ASSERT_EQ(CoRegisterClassObject(clsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
        cookies_.push_back(cookie);
    }
    std::vector<DWORD> cookies_;
};

TEST_F(json_classes, a_serializer_that_throws_ends_the_append_and_the_stream_is_let_go)
{
    fake_geometry shape(3);
    json_column_builder builder(u"j", 7, false, false, nullptr, false, true);
    // A first append that returns normally shows the classes work before the serializer is made to
    // throw.
    EXPECT_EQ(append_throws(builder, shape), "");

    serializer_factory->instance->throws = true;
    EXPECT_EQ(append_throws(builder, shape), "the host threw in write_geometry");
    EXPECT_FALSE(writer_factory->instance->held) << "the row's stream went with the row";
    // A writer that also throws while it lets the stream go cannot end the
    // process while the first exception is on its way.
    writer_factory->instance->throws_on_detach = true;
    // The text is still the serializer's. The throw while detaching does not replace the exception
    // already on its way.
    EXPECT_EQ(append_throws(builder, shape), "the host threw in write_geometry");
    // The builder still finishes after two rows that threw.
    column_record_ptr record(builder.finish());
    EXPECT_TRUE(record);
    EXPECT_EQ(shape.references, 0u);
}

} // namespace
} // namespace tess
