// The geometry side of tess_write: the shape description it hands to
// create_table and each row's point or shape buffer.
#pragma once

#include "r/r_api.h"
#include "shape_spec.h"
#include "wide_string.h"

#include "winc/platform.h"

#include <cstdint>
#include <vector>

namespace tess::r {

class shape_reader {
public:
    // 0: geometry described; 1: no geometry (coords or shape_info NULL, no
    // type); E_FAIL: an error was reported (in standalone R the report
    // throws instead). coords and shape_info must stay protected while the
    // reader is used.
    HRESULT init(SEXP coords, SEXP shape_info);

    // x, y, z, m (NaN where the geometry has none) for a point type and a row
    // below rows(); otherwise empty.
    std::vector<double> point(R_xlen_t row) const;
    // The row's host shape buffer; empty for a missing, NULL or numeric
    // element and for a row past the list's end. An element of any other type
    // reports "unknown structure" (and in process gives empty).
    std::vector<uint8_t> shape(R_xlen_t row) const;
    // Coordinates taken from data columns, in the order of the reference
    // names, put into the x, y, z, m order that point gives.
    std::vector<double> arrange(const std::vector<double>& values) const;

    const shape_spec& spec() const { return shape_; }
    R_xlen_t rows() const { return rows_; }
    bool is_point() const { return point_; }
    bool has_z() const { return has_z_; }
    bool has_m() const { return has_m_; }
    // Names of data columns that hold the point coordinates; empty when the
    // coordinates come with coords itself.
    const std::vector<wide_string>& reference_names() const { return reference_names_; }

private:
    HRESULT read_point_coordinates(SEXP coords);
    // The coordinate count a point of this reader takes: 2 plus Z plus M.
    size_t dimensions() const { return 2 + (has_z_ ? 1 : 0) + (has_m_ ? 1 : 0); }

    SEXP source_ = R_NilValue;
    const double* coordinates_[4] = {nullptr, nullptr, nullptr, nullptr};
    shape_spec shape_;
    R_xlen_t rows_ = 0;
    bool has_z_ = false;
    bool has_m_ = false;
    bool matrix_ = false;
    bool point_ = false;
    std::vector<wide_string> reference_names_;
};

} // namespace tess::r
