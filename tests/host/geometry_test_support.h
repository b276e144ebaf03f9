// What the geometry tests share: host geometries made from WKT through the
// bridge Plexcore's other classes use, and their encodings as byte vectors.
#pragma once

#include "geometry/geometry_object.h"
#include "spatial_reference/spatial_reference_object.h"

#include "stelmar/class_ids.h"
#include "stelmar/geometry.h"
#include "stelmar/json.h"

#include "winc/atl.h"
#include "winc/com.h"
#include "winc/errors.h"
#include "winc/text.h"

#include <gtest/gtest.h>

#include <ogr_geometry.h>
#include <ogr_spatialref.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace geometry_test {

using bytes = std::vector<BYTE>;

// GetErrorInfo returns S_FALSE when the thread has no error object and clears the one it hands
// out, so each error is read only once.
inline std::string error_text()
{
    CComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK) return "<none>";
    CComBSTR text;
    info->GetDescription(&text);
    // The description is converted from UTF-16 to UTF-8, and a null BSTR gives an empty string.
    return text.m_str ? winc::utf16_to_utf8(std::u16string_view(text.m_str)) : std::string();
}

// A parse failure is recorded against the WKT, but the call still returns, possibly with a null
// pointer.
inline std::unique_ptr<OGRGeometry> ogr(const std::string& wkt)
{
    OGRGeometry* made = nullptr;
    const OGRErr err = OGRGeometryFactory::createFromWkt(wkt.c_str(), nullptr, &made);
    EXPECT_EQ(err, OGRERR_NONE) << wkt;
    return std::unique_ptr<OGRGeometry>(made);
}

inline CComPtr<stelmar::geometry> make(const std::string& wkt, stelmar::spatial_reference* sr = nullptr)
{
    CComPtr<stelmar::geometry> g;
    // The parsed OGR geometry goes to host::make_geometry with an optional reference, and failures
    // carry the WKT and error text.
    EXPECT_EQ(host::make_geometry(ogr(wkt), sr, &g), S_OK) << wkt << ": " << error_text();
    return g;
}

inline CComPtr<stelmar::geometry> make_empty(LONG type, bool has_z, bool has_m)
{
    CComPtr<stelmar::geometry> g;
    // Builds an empty geometry from a host type code and the Z and M awareness asked for.
    EXPECT_EQ(host::make_geometry(type, nullptr, has_z, has_m, nullptr, &g), S_OK) << error_text();
    return g;
}

inline CComPtr<stelmar::spatial_reference> reference(int epsg)
{
    OGRSpatialReference srs;
    // GDAL resolves the EPSG code, and the host wraps the result.
    EXPECT_EQ(srs.importFromEPSG(epsg), OGRERR_NONE);
    CComPtr<stelmar::spatial_reference> made;
    EXPECT_EQ(host::make_spatial_reference(&srs, &made), S_OK);
    return made;
}

// Uses the two-step protocol: ask for the size, then export into exactly that many bytes, and
// check that the written length matches.
inline bytes shape_buffer(stelmar::geometry* g, LONG flags)
{
    CComQIPtr<stelmar::shape_buffer> io(g);
    EXPECT_NE(io, nullptr);
    LONG size = -1;
    EXPECT_EQ(io->get_shape_buffer_size(flags, &size), S_OK) << error_text();
    // A failed size call leaves -1, which becomes an empty buffer rather than a huge one from
    // casting a negative value.
    bytes out(std::size_t(size > 0 ? size : 0));
    LONG written = size;
    EXPECT_EQ(io->export_shape_buffer(flags, &written, out.data()), S_OK) << error_text();
    EXPECT_EQ(written, size);
    return out;
}

// Makes no assertions, so the caller checks the HRESULT, including expected failures.
inline HRESULT import(stelmar::geometry* g, LONG flags, const bytes& in)
{
    CComQIPtr<stelmar::shape_buffer> io(g);
    return io->import_shape_buffer(flags, LONG(in.size()), in.data());
}

inline bytes wkb(stelmar::geometry* g)
{
    CComQIPtr<stelmar::wkb_export> io(g);
    EXPECT_NE(io, nullptr);
    LONG size = -1;
    EXPECT_EQ(io->get_wkb_size(&size), S_OK) << error_text();
    bytes out(std::size_t(size > 0 ? size : 0));
    LONG written = size;
    EXPECT_EQ(io->export_wkb(&written, out.data()), S_OK) << error_text();
    EXPECT_EQ(written, size);
    return out;
}

// GDAL's ISO little-endian WKB, the reference that host WKB is compared against.
inline bytes ogr_wkb(const std::string& wkt)
{
    auto g = ogr(wkt);
    bytes out(g->WkbSize());
    EXPECT_EQ(g->exportToWkb(wkbNDR, out.data(), wkbVariantIso), OGRERR_NONE);
    return out;
}

inline std::string wkt_of(stelmar::geometry* g)
{
    const OGRGeometry* shape = host::ogr_geometry(g);
    if (shape == nullptr) return "<not a host geometry>";
    OGRWktOptions options;
    options.variant = wkbVariantIso;
    // ISO WKT marks Z and M explicitly, so awareness differences show in comparisons.
    return shape->exportToWkt(options);
}

// A VARIANT_BOOL read: `read(&value)` must return S_OK.
template <class Read>
bool read_bool(Read read)
{
    // 7 is neither VARIANT_TRUE nor VARIANT_FALSE, so an out value the call never wrote fails the
    // next check.
    VARIANT_BOOL value = 7;
    EXPECT_EQ(read(&value), S_OK) << error_text();
    EXPECT_TRUE(value == VARIANT_TRUE || value == VARIANT_FALSE);
    return value != VARIANT_FALSE;
}
inline bool is_empty(stelmar::geometry* g)
{
    return read_bool([&](VARIANT_BOOL* v) { return g->get_is_empty(v); });
}
inline bool z_aware(IUnknown* g)
{
    return read_bool([&](VARIANT_BOOL* v) { return CComQIPtr<stelmar::z_aware>(g)->get_z_aware(v); });
}
inline bool m_aware(IUnknown* g)
{
    return read_bool([&](VARIANT_BOOL* v) { return CComQIPtr<stelmar::m_aware>(g)->get_m_aware(v); });
}
inline bool is_simple(IUnknown* g)
{
    return read_bool([&](VARIANT_BOOL* v) { return CComQIPtr<stelmar::topological_operator>(g)->get_is_simple(v); });
}

// Reads little-endian values out of an exported record.
class record_reader {
public:
    explicit record_reader(bytes b) : b_(std::move(b)) {}
    int32_t i32() { return get<int32_t>(); }
    uint32_t u32() { return get<uint32_t>(); }
    double f64() { return get<double>(); }
    // The unread byte count; tests expect 0 to prove the record ended exactly where the layout
    // says.
    std::size_t left() const { return b_.size() - at_; }

private:
    template <class T>
    T get()
    {
        T v{};
        // A read past the end yields a zero value but still advances the position.
        if (at_ + sizeof v <= b_.size()) std::memcpy(&v, b_.data() + at_, sizeof v);
        at_ += sizeof v;
        return v;
    }
    bytes b_;
    std::size_t at_ = 0;
};

// Values appended little-endian, to write records by hand.
class record_writer {
public:
    // Each value is copied in the machine's byte order.
    record_writer& i32(int32_t v) { return put(&v, 4); }
    record_writer& u32(uint32_t v) { return put(&v, 4); }
    record_writer& f64(double v) { return put(&v, 8); }
    const bytes& done() const { return b_; }

private:
    record_writer& put(const void* v, std::size_t n)
    {
        const auto* p = static_cast<const BYTE*>(v);
        b_.insert(b_.end(), p, p + n);
        return *this;
    }
    bytes b_;
};

// A test name from the start of a WKT text.
inline std::string case_name(std::size_t index, const std::string& wkt)
{
    // For example, index 3 with "POINT Z (1 2 3)" gives "3_POINT_Z_1_2_3": each run of other
    // characters becomes one underscore, and trailing ones are removed.
    std::string name = std::to_string(index) + "_";
    // Only the first 40 characters are used; the leading index keeps names unique when prefixes
    // match.
    for (char c : wkt.substr(0, 40)) {
        const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (word) name += c;
        else if (name.back() != '_') name += '_';
    }
    while (name.back() == '_') name.pop_back();
    return name;
}

// Each test is one COM thread.
class com_test : public ::testing::Test {
protected:
    // Requires S_OK, so a thread that is already initialised, which would return S_FALSE, fails
    // the test.
    void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
    void TearDown() override { CoUninitialize(); }
};

} // namespace geometry_test
