// GPMultiValue: members of one type, their texts joined by the separator; a
// list made from member texts keeps each whole. A member type
// "GPMultiValue:<type>" makes members that are lists of <type>, joined by ','
// inside a member; lists nest no deeper than that.
#include "geoprocessing/value_base.h"
#include "geoprocessing/value_kinds.h"

#include <vector>

namespace host {
namespace {

constexpr std::u16string_view nested_prefix = u"GPMultiValue:";

class gp_multi_value_object final : public gp_value_base<gp_multi_value_object, stelmar::gp_multi_value> {
public:
    gp_multi_value_object(std::u16string member_type, char16_t separator)
        : gp_value_base(u"GPMultiValue"), member_type_(std::move(member_type)), separator_(separator)
    {
    }

    bool empty() const { return members_.empty(); }
    void clear() { members_.clear(); }

    // Members' texts are joined with the separator, so "a" and "b" give "a;b". A member whose text
    // contains the separator reads back through assign_text as two members.
    std::u16string text() const
    {
        std::u16string joined;
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (i > 0) joined += separator_;
            CComBSTR text;
            members_[i]->get_text(&text);
            joined += view_of(text);
        }
        return joined;
    }

    HRESULT assign_text(std::u16string_view text)
    {
        std::vector<std::u16string_view> texts;
        // Every separator splits the text. An empty text gives one empty member, "a;;b" gives
        // three members with an empty middle one, and a trailing ';' gives an empty last member.
        for (std::size_t start = 0;;) {
            const std::size_t end = std::min(text.find(separator_, start), text.size());
            texts.push_back(text.substr(start, end - start));
            if (end == text.size()) break;
            start = end + 1;
        }
        return assign_members(texts);
    }

    // Each text is one member's, whole: a separator inside it stays there.
    template <class Text> HRESULT assign_members(const std::vector<Text>& texts)
    {
        // Members are built in a local vector, so a member that fails leaves the old members in
        // place.
        std::vector<CComPtr<stelmar::gp_value>> made;
        for (const Text& text : texts) {
            CComPtr<stelmar::gp_value> member;
            HRESULT hr = make_member(&member);
            if (FAILED(hr)) return hr;
            CComPtr<IUnknown> answer;
            // The length is passed explicitly so that both u16string_view pieces, which are not
            // NUL-terminated, and u16strings can be used.
            hr = member->set_text(CComBSTR(int(text.size()), text.data()), &answer);
            if (FAILED(hr)) return hr;
            made.push_back(member);
        }
        members_ = std::move(made);
        return S_OK;
    }

    HRESULT get_member_data_type(stelmar::gp_data_type** type) override
    {
        // A nested member type is reported as plain "GPMultiValue".
        return guarded([&] { return make_gp_data_type(member_type_name(), type); });
    }

    HRESULT get_count(LONG* count) override { return put_long(LONG(members_.size()), count); }

    HRESULT get_member(LONG index, stelmar::gp_value** member) override
    {
        // Unlike element_list, *member is not cleared when the index is out of range.
        if (member == nullptr) return E_POINTER;
        if (index < 0 || std::size_t(index) >= members_.size()) return E_INVALIDARG;
        members_[std::size_t(index)].CopyTo(member);
        return S_OK;
    }

private:
    std::u16string_view member_type_name() const
    {
        return member_type_.starts_with(nested_prefix) ? u"GPMultiValue" : std::u16string_view(member_type_);
    }

    HRESULT make_member(stelmar::gp_value** member) const
    {
        // A plain member type goes through make_gp_value with no member type of its own. So a
        // member type of "GPMultiValue" gives members that are GPString lists, which also split on
        // ';'.
        if (!member_type_.starts_with(nested_prefix)) return make_gp_value(member_type_, u"", member);
        // Inner lists use ','. For example, "GPMultiValue:GPMultiValue:GPLong" makes inner lists
        // of type "GPMultiValue:GPLong", and creating their members is refused here.
        if (separator_ != u';') return refuse(u"lists nest one level deep");
        // For example, member type "GPMultiValue:GPLong" with text "1,2;3" gives two members: a
        // list of 1 and 2, and a list of 3.
        return make_multi_value(std::u16string_view(member_type_).substr(nested_prefix.size()), u',', member);
    }

    std::u16string member_type_;
    char16_t separator_;
    std::vector<CComPtr<stelmar::gp_value>> members_;
};

} // namespace

HRESULT make_multi_value(std::u16string_view member_type, char16_t separator, stelmar::gp_value** out)
{
    return gp_multi_value_object::create_instance(winc::iid_of<stelmar::gp_value>(), reinterpret_cast<void**>(out),
                                                  std::u16string(member_type), separator);
}

HRESULT make_multi_value_of_members(std::u16string_view member_type, const std::vector<std::u16string>& texts,
                                    stelmar::gp_value** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    CComPtr<stelmar::gp_value> list;
    HRESULT hr = make_multi_value(member_type, u';', &list);
    if (FAILED(hr)) return hr;
    // The cast holds because make_multi_value always creates a gp_multi_value_object. Each text is
    // assigned whole, with no splitting.
    hr = static_cast<gp_multi_value_object*>(list.p)->assign_members(texts);
    if (FAILED(hr)) return hr;
    *out = list.Detach();
    return S_OK;
}

} // namespace host
