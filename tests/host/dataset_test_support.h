// What the dataset tests share: a scratch folder, COM on the test thread and
// small readers over the host's interfaces.
#pragma once

#include "stelmar/stelmar.h"

#include "winc/atl.h"
#include "winc/com.h"
#include "winc/text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace host_test {

// Converts a BSTR to UTF-8, taking its length from SysStringLen rather than a terminating null. A
// null BSTR gives an empty string, since COM treats null and empty BSTRs alike.
inline std::string utf8(BSTR text)
{
    return text ? winc::utf16_to_utf8(std::u16string_view(text, SysStringLen(text))) : std::string();
}

inline std::string error_text()
{
    CComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK) return "<none>";
    CComBSTR text;
    info->GetDescription(&text);
    return utf8(text);
}

// Gives -1 when the object does not answer stelmar::dataset. The HRESULT of get_type is not
// checked, so -1 also survives a call that fails without writing.
inline LONG type_of(IUnknown* object)
{
    CComQIPtr<stelmar::dataset> dataset(object);
    LONG type = -1;
    if (dataset) dataset->get_type(&type);
    return type;
}

// Gives an empty name when the object is no dataset or get_name writes nothing.
inline std::string name_of(IUnknown* object)
{
    CComQIPtr<stelmar::dataset> dataset(object);
    CComBSTR name;
    if (dataset) dataset->get_name(&name);
    return utf8(name);
}

// True only for an exact S_OK from QueryInterface, and false for a null object without any call.
// The CComPtr releases the reference it got when the function returns.
template <class I> bool answers(IUnknown* object)
{
    CComPtr<I> found;
    return object && object->QueryInterface(winc::iid_of<I>(), reinterpret_cast<void**>(&found)) == S_OK;
}

// The defaulted == and the operator<< below let EXPECT_EQ compare whole vectors of these and print
// any mismatch.
struct child {
    std::string name;
    LONG type;
    bool operator==(const child&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const child& c) { return out << c.name << ":" << c.type; }

// Walks an enumeration to its end, checking the end convention on the way.
inline std::vector<child> names_in(stelmar::enum_dataset_name* names)
{
    std::vector<child> found;
    for (;;) {
        CComPtr<stelmar::dataset_name> item;
        // The end is S_FALSE with no item. Any other failing HRESULT is reported by the EXPECTs,
        // and the loop still stops, so a broken enumerator cannot spin for ever.
        const HRESULT hr = names->next(&item);
        if (hr != S_OK) {
            EXPECT_EQ(hr, S_FALSE);
            EXPECT_EQ(item.p, nullptr);
            break;
        }
        CComBSTR name;
        LONG type = -1;
        EXPECT_EQ(item->get_name(&name), S_OK);
        EXPECT_EQ(item->get_type(&type), S_OK);
        found.push_back({utf8(name), type});
    }
    return found;
}

// Objects that are not workspaces give an empty list. The type argument filters the names, and its
// default asks for every type.
inline std::vector<child> children_of(IUnknown* object, LONG type = stelmar::dataset_type::any)
{
    CComQIPtr<stelmar::workspace> workspace(object);
    if (!workspace) return {};
    CComPtr<stelmar::enum_dataset_name> names;
    EXPECT_EQ(workspace->get_dataset_names(type, &names), S_OK);
    return names ? names_in(names) : std::vector<child>{};
}

struct field_entry {
    std::string name;
    LONG type;
    bool operator==(const field_entry&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const field_entry& f) { return out << f.name << ":" << f.type; }

// Keeps the collection's order, which the tests compare. Since count starts at -1, a
// get_field_count that fails without writing gives no iterations.
inline std::vector<field_entry> fields_of(IUnknown* object)
{
    std::vector<field_entry> found;
    CComQIPtr<stelmar::table> table(object);
    if (!table) return found;
    CComPtr<stelmar::fields> fields;
    EXPECT_EQ(table->get_fields(&fields), S_OK);
    LONG count = -1;
    EXPECT_EQ(fields->get_field_count(&count), S_OK);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<stelmar::field> field;
        EXPECT_EQ(fields->get_field(i, &field), S_OK);
        CComBSTR name;
        LONG type = -1;
        field->get_name(&name);
        field->get_type(&type);
        found.push_back({utf8(name), type});
    }
    return found;
}

struct coords {
    double xmin, ymin, xmax, ymax;
};

inline coords coords_of(stelmar::envelope* envelope)
{
    // The -1 sentinels remain when query_coords fails without writing.
    coords c{-1, -1, -1, -1};
    EXPECT_EQ(envelope->query_coords(&c.xmin, &c.ymin, &c.xmax, &c.ymax), S_OK);
    return c;
}

// A temporary folder, COM initialised for the thread, and the host's
// geoprocessing utilities.
class dataset_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place inside pattern's buffer, so pattern holds the
        // created folder's path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "host-datasets-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // Only S_OK passes. CoInitializeEx gives S_FALSE when COM is already initialised on the
        // thread, so each test must start with COM uninitialised there.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        ASSERT_EQ(CoCreateInstance(stelmar::clsid::geoprocessing_utilities, nullptr, 0x17,
                                   winc::iid_of<stelmar::geoprocessing_utilities>(),
                                   reinterpret_cast<void**>(&utilities_)),
                  S_OK);
    }

    void TearDown() override
    {
        // The utilities are released before CoUninitialize, so no interface outlives COM on this
        // thread. Owner permissions are then added back so a folder whose permissions a test
        // removed can still be deleted; both filesystem errors are ignored.
        utilities_.Release();
        CoUninitialize();
        std::error_code ignored;
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(folder_, ignored);
    }

    // Joins with '/', so callers pass paths relative to the scratch folder.
    std::string path(const std::string& relative) const { return folder_ + "/" + relative; }

    // The object at a catalog path, or null (the HRESULT in *hr when given).
    CComPtr<IUnknown> open(const std::string& catalog_path, HRESULT* hr = nullptr)
    {
        CComBSTR text(winc::utf8_to_utf16(catalog_path).c_str());
        CComPtr<IUnknown> found;
        const HRESULT result = utilities_->open_from_path(text, &found);
        if (hr) *hr = result;
        // The rule checked here is that a failed open leaves the out pointer null, whatever the
        // HRESULT.
        if (result != S_OK) {
            EXPECT_EQ(found.p, nullptr);
        }
        return found;
    }

    std::string folder_;
    CComPtr<stelmar::geoprocessing_utilities> utilities_;
};

} // namespace host_test
