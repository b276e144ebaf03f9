// GPExtent: a kind and, for gp_extent_kind::envelope, four coordinates.
#include "geoprocessing/value_base.h"
#include "geoprocessing/value_kinds.h"
#include "geoprocessing/value_texts.h"

#include "datasets/envelope_object.h"

#include <ogr_core.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace host {
namespace {

struct extent_keyword {
    LONG kind;
    const char16_t* text;
};
// The keyword table is used both ways: text() writes a keyword for a kind and assign_text reads it
// back. The match is exact, so "maxof" is not a keyword and falls through to number parsing.
constexpr extent_keyword extent_keywords[] = {
    {stelmar::gp_extent_kind::union_of_inputs, u"MAXOF"},
    {stelmar::gp_extent_kind::intersection_of_inputs, u"MINOF"},
    {stelmar::gp_extent_kind::display, u"DISPLAY"},
};

class gp_extent_object final : public gp_value_base<gp_extent_object, stelmar::gp_extent_value> {
public:
    gp_extent_object() : gp_value_base(u"GPExtent") {}

    // Empty means the kind is none. clear resets only the kind, and the old box is ignored until
    // the next envelope is set.
    bool empty() const { return kind_ == stelmar::gp_extent_kind::none; }
    void clear() { kind_ = stelmar::gp_extent_kind::none; }

    std::u16string text() const
    {
        // An envelope is written as "xmin ymin xmax ymax".
        if (kind_ == stelmar::gp_extent_kind::envelope)
            return double_text(box_.MinX) + u' ' + double_text(box_.MinY) + u' ' + double_text(box_.MaxX) + u' ' +
                   double_text(box_.MaxY);
        for (const auto& keyword : extent_keywords)
            if (keyword.kind == kind_) return keyword.text;
        // A kind that is neither an envelope nor in the table, such as none, gives empty text.
        return {};
    }

    HRESULT assign_text(std::u16string_view text)
    {
        const std::u16string_view word = trim_blanks(text);
        for (const auto& keyword : extent_keywords)
            if (word == keyword.text) {
                kind_ = keyword.kind;
                return S_OK;
            }
        // The corners are parsed into a local array and kind_ and box_ are written only after all
        // four are read. A refused text therefore leaves the previous value in place.
        std::array<double, 4> corners{};
        std::u16string_view rest = word;
        for (double& corner : corners) {
            rest = trim_blanks(rest);
            // Each turn skips leading blanks and reads the piece up to the next space or tab. NaN
            // and infinities are refused.
            const auto number = read_double(rest.substr(0, rest.find_first_of(u" \t")));
            if (!number || !std::isfinite(*number))
                return refuse(u"neither 'xmin ymin xmax ymax' nor MAXOF, MINOF, DISPLAY: '" + std::u16string(text) + u"'");
            corner = *number;
            // When no blank follows, find returns npos and the min clamps the cut to the size, so
            // rest becomes empty.
            rest = rest.substr(std::min(rest.size(), rest.find_first_of(u" \t")));
        }
        // Anything left after four numbers, such as a fifth number, is refused.
        if (!trim_blanks(rest).empty()) return refuse(u"an extent has four numbers: '" + std::u16string(text) + u"'");
        // The corners are reordered, so "5 1 2 4" gives MinX 2, MaxX 5, MinY 1 and MaxY 4.
        box_.MinX = std::min(corners[0], corners[2]);
        box_.MaxX = std::max(corners[0], corners[2]);
        box_.MinY = std::min(corners[1], corners[3]);
        box_.MaxY = std::max(corners[1], corners[3]);
        kind_ = stelmar::gp_extent_kind::envelope;
        return S_OK;
    }

    HRESULT get_kind(LONG* kind) override { return put_long(kind_, kind); }

    HRESULT get_envelope(stelmar::envelope** extent) override
    {
        return guarded([&] {
            // The box is passed only when the kind is envelope. The keyword kinds pass null
            // instead.
            return make_envelope(kind_ == stelmar::gp_extent_kind::envelope ? &box_ : nullptr, nullptr, extent);
        });
    }

private:
    LONG kind_ = stelmar::gp_extent_kind::none;
    OGREnvelope box_;
};

} // namespace

HRESULT make_extent_value(stelmar::gp_value** out)
{
    return gp_extent_object::create_instance(winc::iid_of<stelmar::gp_value>(), reinterpret_cast<void**>(out));
}

} // namespace host
