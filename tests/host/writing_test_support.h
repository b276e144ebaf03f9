// What the writing tests share: new stores made through the workspace
// factories, schemas built from editable fields, host geometries from WKT
// (through a shape buffer, as the writer gets them) and plain-OGR readers of
// what was stored.
#pragma once

#include "dataset_test_support.h"
#include "geometry_test_support.h"

#include "stelmar/stelmar.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace writing_test {

using host_test::error_text;
using host_test::utf8;

// A failed creation is recorded as a non-fatal expectation and the null pointer is returned, so
// the test carries on.
template <class I> CComPtr<I> create(const CLSID& clsid)
{
    CComPtr<I> made;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, 0x17, winc::iid_of<I>(), reinterpret_cast<void**>(&made)), S_OK);
    return made;
}

// Text is UTF-8 in the tests and a UTF-16 BSTR across the interfaces.
inline CComBSTR bstr(const std::string& text) { return CComBSTR(winc::utf8_to_utf16(text).c_str()); }

// One field of a schema to build.
struct field_def {
    std::string name;
    LONG type;
    // Zero leaves the field's length at its default: put_length is only called for a non-zero
    // length.
    LONG length = 0;
    bool nullable = true;
};

// A geometry definition is attached only when given, which make_schema does for the Shape field
// alone.
inline CComPtr<stelmar::field> make_field(const field_def& def, stelmar::geometry_def* geometry = nullptr)
{
    auto field = create<stelmar::field_edit>(stelmar::clsid::editable_field);
    EXPECT_EQ(field->put_type(def.type), S_OK);
    EXPECT_EQ(field->put_name(bstr(def.name)), S_OK);
    EXPECT_EQ(field->put_nullable(def.nullable ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
    if (def.length != 0) {
        EXPECT_EQ(field->put_length(def.length), S_OK);
    }
    if (geometry != nullptr) {
        EXPECT_EQ(field->put_geometry_def(geometry), S_OK);
    }
    // The editable object is handed back through its read interface.
    return CComQIPtr<stelmar::field>(field);
}

// The shape of a feature class to build.
struct shape_def {
    LONG type;
    bool has_z = false;
    bool has_m = false;
    int epsg = 0; // 0: no spatial reference
};

inline CComPtr<stelmar::spatial_reference> reference(int epsg)
{
    // A zero code gives a null reference, which make_schema passes to put_spatial_reference as it
    // is.
    if (epsg == 0) return nullptr;
    auto factory = create<stelmar::spatial_reference_factory>(stelmar::clsid::spatial_reference_factory);
    CComPtr<stelmar::spatial_reference> made;
    EXPECT_EQ(factory->create_from_factory_code(epsg, &made), S_OK);
    return made;
}

// [OBJECTID, (Shape), attributes...], as the table writer builds it.
inline CComPtr<stelmar::fields> make_schema(const std::vector<field_def>& attributes,
                                            std::optional<shape_def> shape = std::nullopt)
{
    auto fields = create<stelmar::fields_edit>(stelmar::clsid::editable_fields);
    // OBJECTID is always first and never nullable, and Shape comes second when asked for, so with
    // a shape the first attribute sits at index 2.
    EXPECT_EQ(fields->add_field(make_field({"OBJECTID", stelmar::field_type::oid, 0, false})), S_OK);
    if (shape) {
        auto definition = create<stelmar::geometry_def_edit>(stelmar::clsid::editable_geometry_def);
        EXPECT_EQ(definition->put_geometry_type(shape->type), S_OK);
        EXPECT_EQ(definition->put_has_z(shape->has_z ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
        EXPECT_EQ(definition->put_has_m(shape->has_m ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
        EXPECT_EQ(definition->put_spatial_reference(reference(shape->epsg)), S_OK);
        EXPECT_EQ(fields->add_field(make_field({"Shape", stelmar::field_type::geometry},
                                               CComQIPtr<stelmar::geometry_def>(definition))),
                  S_OK);
    }
    for (const field_def& def : attributes) EXPECT_EQ(fields->add_field(make_field(def)), S_OK);
    return CComQIPtr<stelmar::fields>(fields);
}

inline CComPtr<stelmar::uid> class_id(const CLSID& clsid)
{
    auto made = create<stelmar::uid>(stelmar::clsid::uid);
    OLECHAR text[40];
    // The id is stored as its braced text; 40 characters hold the 38 of a GUID string plus the
    // terminator.
    StringFromGUID2(clsid, text, 40);
    CComVariant value(text);
    EXPECT_EQ(made->put_value(value), S_OK);
    return made;
}

// A Plexcore geometry holding `wkt`, filled from a shape buffer (import
// flags 3) as the table writer fills it.
inline CComPtr<stelmar::geometry> plexcore_geometry(const std::string& wkt)
{
    // The geometry is built locally from WKT, exported to a shape buffer, and imported into a
    // fresh Plexcore geometry of the same type.
    CComPtr<stelmar::geometry> local = geometry_test::make(wkt);
    CComQIPtr<stelmar::shape_buffer> out(local);
    LONG size = 0;
    // The same 1089 goes to the size query and the export, so the buffer is sized for exactly the
    // export that fills it.
    EXPECT_EQ(out->get_shape_buffer_size(1089, &size), S_OK);
    auto buffer = std::vector<BYTE>(std::size_t(size));
    EXPECT_EQ(out->export_shape_buffer(1089, &size, buffer.data()), S_OK);
    LONG type = 0;
    local->get_geometry_type(&type);
    auto factory = create<stelmar::geometry_factory>(stelmar::clsid::geometry_factory);
    CComPtr<stelmar::geometry> made;
    EXPECT_EQ(factory->create_geometry(type, &made), S_OK);
    // The writer makes the geometry aware of the feature class's Z and M
    // first; the import keeps that awareness.
    VARIANT_BOOL z = VARIANT_FALSE, m = VARIANT_FALSE;
    CComQIPtr<stelmar::z_aware>(local)->get_z_aware(&z);
    CComQIPtr<stelmar::m_aware>(local)->get_m_aware(&m);
    CComQIPtr<stelmar::z_aware>(made)->put_z_aware(z);
    CComQIPtr<stelmar::m_aware>(made)->put_m_aware(m);
    CComQIPtr<stelmar::shape_buffer> in(made);
    EXPECT_EQ(in->import_shape_buffer(3, size, buffer.data()), S_OK) << error_text();
    return made;
}

struct gdal_closer {
    // The dataset is closed through GDAL's handle API, not deleted directly.
    void operator()(GDALDataset* dataset) const { GDALClose(GDALDataset::ToHandle(dataset)); }
};
using gdal_ptr = std::unique_ptr<GDALDataset, gdal_closer>;

// A separate GDAL dataset: what any other reader of the file sees. (GDAL
// opens a GeoPackage without tables only for update.)
inline gdal_ptr open_plain(const std::string& path, bool update = false)
{
    // Only vector drivers are asked for, so a file no vector driver reads does not open.
    const unsigned flags = GDAL_OF_VECTOR | (update ? GDAL_OF_UPDATE : 0);
    // A failed open yields a null gdal_ptr, and unique_ptr never calls the closer on null.
    return gdal_ptr(GDALDataset::FromHandle(GDALOpenEx(path.c_str(), flags, nullptr, nullptr, nullptr)));
}

struct feature_deleter {
    // Features come from GDAL's allocator, so DestroyFeature frees them.
    void operator()(OGRFeature* feature) const { OGRFeature::DestroyFeature(feature); }
};
using feature_ptr = std::unique_ptr<OGRFeature, feature_deleter>;

inline std::vector<feature_ptr> features_of(GDALDataset& dataset, const std::string& layer)
{
    std::vector<feature_ptr> rows;
    OGRLayer* found = dataset.GetLayerByName(layer.c_str());
    EXPECT_NE(found, nullptr) << layer;
    // A missing layer gives an empty list after the failure is recorded.
    if (found == nullptr) return rows;
    // ResetReading makes each call read the layer from its first feature.
    found->ResetReading();
    while (OGRFeature* row = found->GetNextFeature()) rows.emplace_back(row);
    return rows;
}

// A scratch folder with the host's classes at hand.
class writing_test : public host_test::dataset_test {
protected:
    // A new store made by its factory: "x.gdb", "x.gpkg" or "x.sqlite" (as a
    // GeoPackage 1.2, as the writer asks).
    CComPtr<stelmar::workspace> make_store(const std::string& file)
    {
        // The suffix picks the factory: .gdb goes to the file geodatabase factory, anything else
        // to the SQLite one.
        const bool gdb = file.ends_with(".gdb");
        auto factory = create<stelmar::workspace_factory>(gdb ? stelmar::clsid::file_gdb_workspace_factory
                                                              : stelmar::clsid::sqlite_workspace_factory);
        CComPtr<stelmar::property_set> properties;
        if (!gdb) {
            properties = create<stelmar::property_set>(stelmar::clsid::property_set);
            CComVariant yes(true);
            properties->set_property(CComBSTR(u"IS_GEOPACKAGE_1.2"), yes);
        }
        // The four-character .gdb suffix is cut off because the factory adds it: x.gdb is created
        // as x.
        const std::string name = gdb ? file.substr(0, file.size() - 4) : file;
        CComPtr<stelmar::workspace_name> made;
        EXPECT_EQ(factory->create(bstr(folder_), bstr(name), properties, nullptr, &made), S_OK) << error_text();
        CComPtr<stelmar::workspace> opened;
        // The store is reopened by its full path; the workspace name from create is released on
        // return.
        EXPECT_EQ(factory->open_from_file(bstr(path(file)), nullptr, &opened), S_OK) << error_text();
        return opened;
    }

    static CComPtr<stelmar::table> create_table(stelmar::workspace* workspace, const std::string& name,
                                                const std::vector<field_def>& attributes)
    {
        CComQIPtr<stelmar::feature_workspace> features(workspace);
        CComPtr<stelmar::table> made;
        // A table gets the OBJECTID-first schema with no shape field, under the rows class id.
        EXPECT_EQ(features->create_table(bstr(name), make_schema(attributes), class_id(stelmar::clsid::rows_class),
                                         nullptr, CComBSTR(u""), &made),
                  S_OK)
            << error_text();
        return made;
    }

    // In the workspace, or in `feature_dataset` when given.
    static CComPtr<stelmar::feature_class> create_feature_class(IUnknown* container, const std::string& name,
                                                                const shape_def& shape,
                                                                const std::vector<field_def>& attributes = {})
    {
        CComPtr<stelmar::feature_class> made;
        const auto fields = make_schema(attributes, shape);
        const auto uid = class_id(stelmar::clsid::features_class);
        // E_NOINTERFACE remains when the container answers neither interface, and the expectation
        // below reports it.
        HRESULT hr = E_NOINTERFACE;
        // The feature class container is tried first; the workspace interface only when that query
        // fails.
        if (CComQIPtr<stelmar::feature_class_container> inside{container})
            hr = inside->create_feature_class(bstr(name), fields, uid, nullptr, 1, CComBSTR(u"Shape"),
                                              CComBSTR(u""), &made);
        else if (CComQIPtr<stelmar::feature_workspace> top{container})
            hr = top->create_feature_class(bstr(name), fields, uid, nullptr, 1, CComBSTR(u"Shape"), CComBSTR(u""),
                                           &made);
        EXPECT_EQ(hr, S_OK) << error_text();
        return made;
    }
};

} // namespace writing_test
