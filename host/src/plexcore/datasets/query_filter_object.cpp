// The host's query filter: a where clause and sub-fields, kept as given.
// Searches read them back through the interface (read_query), so a filter
// of any origin works.
#include "datasets/query_spec.h"

#include "com_object.h"
#include "datasets/text_out.h"

#include "stelmar/query.h"

#include "winc/atl.h"

#include <stdexcept>

namespace host {
namespace {

// Texts are stored exactly as set, with no checks. The defaults, "*" for sub-fields and an empty
// where clause, make read_query ask for every field and every row.
class query_filter_object final : public com_object<query_filter_object, stelmar::query_filter> {
public:
    HRESULT put_sub_fields(BSTR names) override { return keep(names, sub_fields_); }
    HRESULT get_sub_fields(BSTR* names) override { return put_text(sub_fields_, names); }
    HRESULT put_where_clause(BSTR where) override { return keep(where, where_); }
    HRESULT get_where_clause(BSTR* where) override { return put_text(where_, where); }

private:
    // Copies the BSTR's text into the member; the only failure caught is allocation, reported as
    // E_OUTOFMEMORY.
    static HRESULT keep(BSTR text, std::u16string& into)
    {
        try {
            into.assign(view_of(text));
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

    std::u16string sub_fields_ = u"*";
    std::u16string where_;
};

bool is_blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Calls the getter through the interface rather than reading members, so filters implemented
// elsewhere work too. A failing getter becomes an exception naming `what`.
std::u16string read_text(HRESULT (stelmar::query_filter::*getter)(BSTR*), stelmar::query_filter* filter,
                         const char* what)
{
    CComBSTR text;
    if (FAILED((filter->*getter)(&text)))
        throw std::runtime_error(std::string("the query filter's ") + what + " cannot be read");
    return std::u16string(view_of(text));
}

} // namespace

std::vector<std::u16string> split_sub_fields(std::u16string_view names)
{
    std::vector<std::u16string> items;
    std::size_t start = 0;
    // The `<=` also visits the text after the last comma. For "a,b , c" the raw items are "a", "b
    // " and " c", trimmed to a, b and c. For an empty string the one item is empty, so nothing is
    // kept.
    while (start <= names.size()) {
        std::size_t end = names.find(u',', start);
        if (end == std::u16string_view::npos) end = names.size();
        std::u16string_view item = names.substr(start, end - start);
        while (!item.empty() && is_blank(item.front())) item.remove_prefix(1);
        while (!item.empty() && is_blank(item.back())) item.remove_suffix(1);
        if (!item.empty()) items.emplace_back(item);
        // Steps past the comma; after the last item start becomes size + 1, which ends the loop.
        start = end + 1;
    }
    return items;
}

query_spec read_query(stelmar::query_filter* filter)
{
    query_spec spec;
    // A null filter returns the default spec: no clause and all fields.
    if (filter == nullptr) return spec;
    const std::u16string where = read_text(&stelmar::query_filter::get_where_clause, filter, "where clause");
    bool valid = true;
    // utf16_to_utf8 clears valid for ill-formed UTF-16, such as an unpaired surrogate.
    spec.where = winc::utf16_to_utf8(where, &valid);
    if (!valid) throw std::runtime_error("the where clause is not valid UTF-16 text");
    // Only blanks: no clause (the drivers would reject an empty condition).
    if (spec.where.find_first_not_of(" \t\r\n") == std::string::npos) spec.where.clear();
    spec.fields = split_sub_fields(read_text(&stelmar::query_filter::get_sub_fields, filter, "sub-fields"));
    // No names means every field. A "*" anywhere also means every field, so "*, a" reads all
    // fields, and the list is emptied to match.
    spec.all_fields = spec.fields.empty();
    for (const auto& name : spec.fields)
        if (name == u"*") spec.all_fields = true;
    if (spec.all_fields) spec.fields.clear();
    return spec;
}

} // namespace host

namespace plexcore {

HRESULT create_query_filter(REFIID riid, void** object)
{
    return host::query_filter_object::create_instance(riid, object);
}

} // namespace plexcore
