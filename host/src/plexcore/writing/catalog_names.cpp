// Name objects parse a catalog path and open what it names on request; they
// never look at the disk before that.
#include "writing/catalog_names.h"

#include "com_object.h"
#include "datasets/catalog_path.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"

#include "stelmar/dataset.h"
#include "stelmar/workspace.h"

#include <optional>
#include <vector>

namespace host {
namespace {

// Folds the opener's result into one of three outcomes: S_OK passes through, failures keep their
// own code, and any other success code (such as S_FALSE) becomes E_FAIL with a message naming
// `what` and the path.
HRESULT open_named(const std::string& path, const char* what, IUnknown** object)
{
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    const HRESULT hr = open_catalog_path(widen_lossy(path), object);
    if (hr == S_OK) return S_OK;
    if (FAILED(hr)) return hr;
    return report_failure(E_FAIL, std::string("there is no ") + what + " at " + path);
}

// Holds only the UTF-8 path. Its workspace type is judged from the path text alone, so nothing
// touches the disk before open.
class workspace_name_object final
    : public com_object<workspace_name_object, stelmar::workspace_name, stelmar::openable_name> {
public:
    explicit workspace_name_object(std::string path) : path_(std::move(path)) {}

    HRESULT get_path_name(BSTR* path) override { return put_utf8(path_, path); }
    HRESULT get_workspace_type(LONG* type) override
    {
        // is_gdb_name or is_sqlite_name on the path decides "geodatabase"; any other path reports
        // a folder, whether or not it exists.
        return put_long(is_gdb_name(path_) || is_sqlite_name(path_) ? stelmar::workspace_type::geodatabase
                                                                     : stelmar::workspace_type::folder,
                        type);
    }

    // What opens at the path must also answer stelmar::workspace. Anything else, such as a
    // dataset, is released by `found`, and the call reports E_FAIL; *object is written only on
    // success.
    HRESULT open(IUnknown** object) override
    {
        return guarded([&]() -> HRESULT {
            CComPtr<IUnknown> found;
            const HRESULT hr = open_named(path_, "workspace", &found);
            if (FAILED(hr)) return hr;
            if (!CComQIPtr<stelmar::workspace>(found))
                return report_failure(E_FAIL, "there is no workspace at " + path_);
            *object = found.Detach();
            return S_OK;
        });
    }

private:
    std::string path_;
};

struct parsed_name {
    std::string workspace;       // the container's path
    std::string feature_dataset; // empty at the top level
    std::string name;
};

// Carries the parsed path parts, the dataset type chosen by make_catalog_name, and whether the
// name may answer feature_class_name.
class dataset_name_object final
    : public com_object<dataset_name_object, stelmar::dataset_name, stelmar::dataset_workspace_name,
                        stelmar::openable_name, stelmar::feature_class_name> {
public:
    dataset_name_object(parsed_name parts, LONG type, bool feature_class)
        : parts_(std::move(parts)), type_(type), feature_class_(feature_class)
    {
    }

    // Only names of feature classes carry their feature dataset.
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        // Declining before delegating makes table names, any-type names and the owner names built
        // in get_feature_dataset_name answer E_NOINTERFACE for feature_class_name, with *object
        // cleared as COM requires.
        if (riid == winc::iid_of<stelmar::feature_class_name>() && !feature_class_) {
            if (object != nullptr) *object = nullptr;
            return E_NOINTERFACE;
        }
        return com_object::QueryInterface(riid, object);
    }

    HRESULT get_name(BSTR* name) override { return put_utf8(parts_.name, name); }
    HRESULT get_type(LONG* type) override { return put_long(type_, type); }

    HRESULT get_workspace_name(stelmar::workspace_name** name) override
    {
        // Each call makes a new workspace name over the container path only.
        return make_workspace_name(parts_.workspace, name);
    }

    HRESULT open(IUnknown** object) override
    {
        // Unlike the workspace name's open, this does not check which interfaces the opened object
        // answers.
        return guarded([&] { return open_named(path(), "dataset", object); });
    }

    HRESULT get_feature_dataset_name(stelmar::dataset_name** name) override
    {
        if (name == nullptr) return E_POINTER;
        *name = nullptr;
        // S_FALSE with a null *name when the dataset sits directly in its container.
        if (parts_.feature_dataset.empty()) return S_FALSE;
        // The owner is a feature-dataset name at the top level of the same workspace. It is made
        // with feature_class false, so it does not answer feature_class_name itself.
        parsed_name owner{parts_.workspace, "", parts_.feature_dataset};
        return create_instance(winc::iid_of<stelmar::dataset_name>(), reinterpret_cast<void**>(name),
                               std::move(owner), stelmar::dataset_type::feature_dataset, false);
    }

private:
    // Rebuilds the catalog path: {"/d/a.gdb", "roads", "lines"} gives "/d/a.gdb/roads/lines", and
    // without a feature dataset it gives "/d/a.gdb/lines".
    std::string path() const
    {
        std::string full = parts_.workspace;
        if (!parts_.feature_dataset.empty()) full += "/" + parts_.feature_dataset;
        return full + "/" + parts_.name;
    }

    parsed_name parts_;
    LONG type_;
    bool feature_class_;
};

// The element must be longer than the extension, so a bare ".gdb" is not a container; the suffix
// is compared with same_name.
bool is_container(const std::string& element)
{
    for (const char* extension : {".gdb", ".gpkg", ".sqlite"}) {
        const std::size_t size = std::char_traits<char>::length(extension);
        if (element.size() > size && same_name(std::string_view(element).substr(element.size() - size), extension))
            return true;
    }
    return false;
}

// Splits the path on '/' and drops empty elements, so doubled and trailing slashes vanish; any "."
// or ".." element refuses the whole path. The first container element then decides the layout.
std::optional<parsed_name> parse(const std::string& text, catalog_name_kind kind)
{
    std::vector<std::string> elements;
    std::size_t start = 0;
    // The `<=` bound lets one more pass take the element after the last slash, where find returns
    // npos and end clamps to the size.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        if (end > start) elements.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // A leading slash is kept as the root, so joined workspace paths stay absolute.
    const std::string root = !text.empty() && text.front() == '/' ? "/" : "";
    const auto join = [&](std::size_t count) {
        std::string out = root;
        for (std::size_t i = 0; i < count; ++i) out += (i == 0 ? "" : "/") + elements[i];
        return out;
    };
    for (const std::string& element : elements)
        if (element == "." || element == "..") return std::nullopt;

    // Trace "/d/a.gdb/roads/lines": the container is at k=1 with 2 elements below and is a .gdb,
    // giving {"/d/a.gdb", "roads", "lines"}; for the table kind, or with a .gpkg there, the path
    // is refused. A container that is the last element, or that has 3 or more elements below it,
    // is refused too.
    for (std::size_t k = 0; k < elements.size(); ++k) {
        if (!is_container(elements[k])) continue;
        const std::size_t below = elements.size() - k - 1;
        const bool gdb = is_gdb_name(elements[k]);
        if (below == 1) return parsed_name{join(k + 1), "", elements.back()};
        if (below == 2 && gdb && kind != catalog_name_kind::table)
            return parsed_name{join(k + 1), elements[k + 1], elements.back()};
        return std::nullopt;
    }
    // Without a container the parent folder is the workspace: "/d/t.csv" gives {"/d", "", "t.csv"}
    // and "/t" gives workspace "/". A single relative element such as "t" has no parent and is
    // refused.
    if (elements.empty() || (elements.size() == 1 && root.empty())) return std::nullopt;
    return parsed_name{elements.size() == 1 ? root : join(elements.size() - 1), "", elements.back()};
}

} // namespace

// The path is stored as given, with no parsing or checking.
HRESULT make_workspace_name(std::string path, stelmar::workspace_name** name)
{
    return workspace_name_object::create_instance(winc::iid_of<stelmar::workspace_name>(),
                                                  reinterpret_cast<void**>(name), std::move(path));
}

// S_FALSE with a null *name when parse refuses the path; E_INVALIDARG only for text that is not
// valid UTF-16.
HRESULT make_catalog_name(std::u16string_view path, catalog_name_kind kind, stelmar::dataset_name** name)
{
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    return guarded([&]() -> HRESULT {
        bool ok = false;
        std::string text = winc::utf16_to_utf8(path, &ok);
        if (!ok) return report_failure(E_INVALIDARG, u"the catalog path is not valid text");
        auto parts = parse(text, kind);
        if (!parts) return S_FALSE;
        // Only the feature_class kind sets the flag that lets the name answer feature_class_name.
        const LONG type = kind == catalog_name_kind::feature_class ? stelmar::dataset_type::feature_class
                        : kind == catalog_name_kind::table         ? stelmar::dataset_type::table
                                                                   : stelmar::dataset_type::any;
        return dataset_name_object::create_instance(winc::iid_of<stelmar::dataset_name>(),
                                                    reinterpret_cast<void**>(name), std::move(*parts), type,
                                                    kind == catalog_name_kind::feature_class);
    });
}

} // namespace host
