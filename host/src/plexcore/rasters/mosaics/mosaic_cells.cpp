/*
 * Computes one block of a mosaic dataset's cells from its member rasters. read_mosaic reads the
 * catalog rows that meet the block and ranks them with order_members by the rule's method. It then
 * reads each member's bands over the block as 64-bit floats and folds them into per-plane sums
 * with combine. Finally, store_plane writes the sums in each plane's pixel type. empty_cell marks
 * where a member has no cells, so combine can tell gaps from values; cells that no member covers
 * get the target's NoData, or 0.
 */
#include "rasters/mosaics/mosaic_cells.h"

#include "datasets/defined_srs.h"
#include "rasters/band_object.h"
#include "rasters/pixel_types.h"
#include "rasters/raster_view.h"
#include "spatial_reference/spatial_reference_object.h"

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace host {
namespace {

namespace method {
// These are the codes of rule.method. A code that order_members does not match keeps the id order.
constexpr LONG none = 0, center = 1, nadir = 2, viewpoint = 3, by_attribute = 4, lock_raster = 5, north_west = 6,
               seamline = 7;
}
namespace op {
// These are the codes of rule.operator_code. combine treats custom and any unlisted code as first.
constexpr LONG first = 1, last = 2, min = 3, max = 4, mean = 5, blend = 6, sum = 7, custom = 64;
}

// What a member's cells read as where it has none; no data value is the
// lowest double.
constexpr double empty_cell = std::numeric_limits<double>::lowest();

double distance(double x, double y, const OGRRawPoint& to) { return std::hypot(x - to.x, y - to.y); }

// Splits the list on ';' and then on ',', keeping each piece that strtoll can read a leading
// number from. For example, "3;1, 7x;abc" gives 3, 1, 7. Duplicates are kept here and dropped by
// order_members.
std::vector<long long> lock_ids_of(const std::string& text)
{
    std::vector<long long> ids;
    std::string token;
    std::istringstream in(text);
    while (std::getline(in, token, ';')) {
        std::istringstream parts(token);
        for (std::string word; std::getline(parts, word, ',');) {
            char* end = nullptr;
            const long long id = std::strtoll(word.c_str(), &end, 10);
            if (end != word.c_str()) ids.push_back(id);
        }
    }
    return ids;
}

// ByAttribute: numbers by their distance from the order value, texts by the
// text; rows without a value come last.
std::vector<const mosaic_item*> by_attribute(std::vector<const mosaic_item*> members, const order_value& wanted)
{
    // A text order value is read as a number, and a text that does not start with one targets 0.
    // For example, with target 10, the values 7, 12, "b", "a" and none sort as 12, 7, "a", "b",
    // none.
    double target = 0;
    if (const double* number = std::get_if<double>(&wanted)) target = *number;
    else if (const std::string* text = std::get_if<std::string>(&wanted)) target = std::strtod(text->c_str(), nullptr);
    const auto rank = [&](const mosaic_item* item) {
        if (const double* number = std::get_if<double>(&item->attribute)) return std::pair(0, std::abs(*number - target));
        return std::pair(std::holds_alternative<std::string>(item->attribute) ? 1 : 2, 0.0);
    };
    std::ranges::stable_sort(members, [&](const mosaic_item* a, const mosaic_item* b) {
        const auto ra = rank(a), rb = rank(b);
        if (ra != rb) return ra < rb;
        const auto* ta = std::get_if<std::string>(&a->attribute);
        const auto* tb = std::get_if<std::string>(&b->attribute);
        // Texts of equal rank sort lexically. Any other tie, such as two numbers at the same
        // distance, returns false, so the stable sort keeps their incoming order.
        return ta && tb && *ta < *tb;
    });
    return members;
}

// The target's grid cut to the block.
raster_grid block_grid(const raster_grid& grid, int x, int y, int columns, int rows)
{
    // Rows count down from the top. With xmin 100, ymax 500 and 10-unit cells, the 4 by 5 block at
    // x 3, y 2 spans x from 130 to 170 and y from 430 to 480.
    const double width = grid.cell_width(), height = grid.cell_height();
    raster_grid part;
    part.columns = columns;
    part.rows = rows;
    part.xmin = grid.xmin + x * width;
    part.ymax = grid.ymax - y * height;
    part.xmax = part.xmin + columns * width;
    part.ymin = part.ymax - rows * height;
    return part;
}

// Holds, for each cell of one plane, the running value and the number of members that gave it one.
// A count of 0 marks a cell no member has covered yet.
struct plane_sums {
    std::vector<double> value;
    std::vector<int> count;
};

void combine(plane_sums& sums, const double* cells, std::optional<double> member_nodata, LONG operator_code)
{
    for (std::size_t i = 0; i < sums.value.size(); ++i) {
        const double v = cells[i];
        // A value that is empty_cell, NaN or the member band's own NoData leaves both the value
        // and the count alone, so a later member can still fill the cell.
        if (v == empty_cell || std::isnan(v) || (member_nodata && v == *member_nodata)) continue;
        double& out = sums.value[i];
        // The count rises with every value taken, so store_plane can later divide mean and blend
        // sums by the number of values that went in.
        const bool first = sums.count[i]++ == 0;
        switch (operator_code) {
        case op::last: out = v; break;
        case op::min: out = first ? v : std::min(out, v); break;
        case op::max: out = first ? v : std::max(out, v); break;
        case op::mean:
        case op::blend:
        case op::sum: out = first ? v : out + v; break;
        default: // First, and Custom as First
            if (first) out = v;
        }
    }
}

// Under these operators a covered cell never changes, so reading can stop once the block is full.
bool takes_first(LONG operator_code) { return operator_code == op::first || operator_code == op::custom; }

void store_plane(const block_plane& plane, plane_sums& sums, LONG operator_code, double empty)
{
    if (plane.cells == nullptr) return;
    const std::size_t count = sums.value.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Cells still at count 0 take `empty`. Mean and blend sums become averages; for example,
        // values 2 and 5 give 3.5.
        if (sums.count[i] == 0) sums.value[i] = empty;
        else if (operator_code == op::mean || operator_code == op::blend) sums.value[i] /= sums.count[i];
    }
    // Signed 8-bit planes are filled by rounding and clamping to -128..127; for example, -130.6
    // becomes -128 and 4.5 becomes 5.
    if (plane.pixel_type == stelmar::pixel_type::s8) {
        auto* out = static_cast<signed char*>(plane.cells->pvData);
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<signed char>(std::clamp(std::round(sums.value[i]), -128.0, 127.0));
        return;
    }
    // Every other type goes through GDALCopyWords64, from the doubles to the plane's transfer
    // type, with a stride of the plane's cell size.
    GDALCopyWords64(sums.value.data(), GDT_Float64, 8, plane.cells->pvData, transfer_type(plane.pixel_type),
                    cell_bytes(plane.pixel_type), GPtrDiff_t(count));
}

// Moves a point from the target's reference into the mosaic's. If either reference is missing, the
// two are the same, or the transform fails, the point comes back unchanged.
OGRRawPoint in_mosaic(const OGRRawPoint& point, const OGRSpatialReference* from, const OGRSpatialReference* to)
{
    if (from == nullptr || to == nullptr || from->IsSame(to)) return point;
    std::unique_ptr<OGRCoordinateTransformation> transform(OGRCreateCoordinateTransformation(from, to));
    double x = point.x, y = point.y;
    if (!transform || !transform->Transform(1, &x, &y)) return point;
    return {x, y};
}

} // namespace

// Returns pointers into `items`, so the result is valid only while `items` lives. The list starts
// in the id order read_mosaic_items gives, and the stable sorts keep that order for ties.
std::vector<const mosaic_item*> order_members(const std::vector<mosaic_item>& items, const mosaic_rule_settings& rule,
                                              const OGRRawPoint& center, const OGRRawPoint& corner)
{
    std::vector<const mosaic_item*> members;
    for (const mosaic_item& item : items) members.push_back(&item);
    const auto by_key = [&](auto key) {
        std::ranges::stable_sort(members, [&](const mosaic_item* a, const mosaic_item* b) { return key(a) < key(b); });
    };
    switch (rule.method) {
    case method::center:
    case method::nadir:
    case method::viewpoint:
        // Center, nadir and viewpoint all rank members by the distance from a footprint's middle
        // to `center`, nearest first.
        by_key([&](const mosaic_item* item) {
            const OGREnvelope& f = item->footprint;
            return distance((f.MinX + f.MaxX) / 2, (f.MinY + f.MaxY) / 2, center);
        });
        break;
    case method::north_west:
    case method::seamline:
        // North-west and seamline rank members by the distance from a footprint's upper-left
        // corner to `corner`.
        by_key([&](const mosaic_item* item) { return distance(item->footprint.MinX, item->footprint.MaxY, corner); });
        break;
    case method::by_attribute: members = by_attribute(std::move(members), rule.order); break;
    // Only listed members take part, each once, in the list's order. With ids 1, 2, 3 and the list
    // 3;1,3, the order is 3, 1, and member 2 is left out.
    case method::lock_raster: {
        std::vector<const mosaic_item*> locked;
        for (long long id : lock_ids_of(rule.lock_ids))
            for (const mosaic_item* item : members)
                if (item->id == id && std::ranges::find(locked, item) == locked.end()) locked.push_back(item);
        members = std::move(locked);
        break;
    }
    default: break; // None: by id
    }
    // A descending rule reverses whatever order the method gave, including a lock list.
    if (!rule.ascending) std::ranges::reverse(members);
    return members;
}

void read_mosaic(mosaic_source& source, const mosaic_rule_settings& rule, const mosaic_target& target, int x, int y,
                 const block_cells& block)
{
    if (block.planes == nullptr) throw std::runtime_error("the pixel block is not one of this host's");
    const raster_grid& grid = target.grid;
    if (grid.columns <= 0 || grid.rows <= 0) throw std::runtime_error("the raster has no cells to mosaic");
    // The block's grid limits the catalog read. The center and corner below come from the whole
    // target grid, so every block ranks the members by the same points.
    const raster_grid part = block_grid(grid, x, y, block.columns, block.rows);

    // Footprints are in the mosaic's reference; a target in another one
    // takes every member and leaves the rest to the warp.
    const OGRSpatialReference* view_srs = defined_srs(ogr_spatial_reference(target.reference));
    const OGRSpatialReference* mosaic_srs = source.srs();
    // A missing reference on either side counts as the same, so the block's rectangle still
    // filters the catalog.
    const bool same = view_srs == nullptr || mosaic_srs == nullptr || view_srs->IsSame(mosaic_srs);
    std::optional<OGREnvelope> within;
    if (same) {
        within.emplace();
        within->MinX = part.xmin, within->MaxX = part.xmax, within->MinY = part.ymin, within->MaxY = part.ymax;
    }
    const std::vector<mosaic_item> items =
        read_mosaic_items(source.gdb(), source.definition(), rule.order_field, within);
    const OGRRawPoint center =
        in_mosaic({(grid.xmin + grid.xmax) / 2, (grid.ymin + grid.ymax) / 2}, view_srs, mosaic_srs);
    const OGRRawPoint corner = in_mosaic({grid.xmin, grid.ymax}, view_srs, mosaic_srs);

    const std::size_t cells = std::size_t(block.columns) * block.rows;
    // Keeps one sums entry for every plane of the block, even planes without cells, so the indexes
    // match block.planes.
    std::vector<plane_sums> sums(block.planes->size(), plane_sums{std::vector<double>(cells), std::vector<int>(cells)});
    // A plane with cells needs a target band, because target.bands[p] picks the member band the
    // plane reads.
    for (std::size_t p = 0; p < sums.size(); ++p)
        if ((*block.planes)[p].cells != nullptr && p >= target.bands.size())
            throw std::runtime_error("the pixel block has more planes than the raster bands");
    // The block is full when every plane with cells has a value in every cell.
    const auto full = [&] {
        for (std::size_t p = 0; p < sums.size(); ++p)
            if ((*block.planes)[p].cells != nullptr && std::ranges::find(sums[p].count, 0) != sums[p].count.end())
                return false;
        return true;
    };
    for (const mosaic_item* item : order_members(items, rule, center, corner)) {
        const std::shared_ptr<raster_store> member = source.member(item->raster);
        // Each plane reads the member's band of the plane's number; a member
        // without that band gives the plane nothing.
        raster_view view;
        std::vector<std::size_t> planes;
        for (std::size_t p = 0; p < sums.size(); ++p) {
            // A plane is skipped for this member when it has no cells or when the member lacks the
            // band the plane reads. `planes` records which block plane each view band feeds.
            if ((*block.planes)[p].cells == nullptr || target.bands[p] > member->band_count()) continue;
            view.bands.push_back({member, target.bands[p], nullptr});
            planes.push_back(p);
        }
        if (planes.empty()) continue;
        view.grid = part;
        view.extent_put = true;
        view.reference = target.reference;
        view.pixel_type = stelmar::pixel_type::f64;
        view.resampling = target.resampling;
        // Members are read as doubles with empty_cell as NoData, so any source type fits and cells
        // outside a member are recognisable in combine.
        view.nodata = empty_cell;
        CComPtr<stelmar::pixel_block> read;
        // Each member gets a fresh block with one plane per view band.
        const HRESULT hr = make_pixel_block(block.columns, block.rows, int(view.bands.size()), *view.pixel_type, &read);
        if (FAILED(hr)) throw std::runtime_error("cannot hold a member's cells");
        const block_cells member_cells = cells_of_block(read);
        read_view(view, 0, 0, member_cells);
        // View band i feeds block plane planes[i]. Passing band_nodata of that view band makes
        // combine skip the member's own NoData cells as well.
        for (std::size_t i = 0; i < planes.size(); ++i)
            combine(sums[planes[i]], static_cast<const double*>((*member_cells.planes)[i].cells->pvData),
                    band_nodata(view.bands[i]), rule.operator_code);
        // First takes nothing from the members after a block is full.
        if (takes_first(rule.operator_code) && full()) break;
    }
    // store_plane skips planes without cells. Cells that no member filled take the target's
    // NoData, or 0 when it has none.
    for (std::size_t p = 0; p < sums.size(); ++p)
        store_plane((*block.planes)[p], sums[p], rule.operator_code, target.nodata.value_or(0));
}

} // namespace host
