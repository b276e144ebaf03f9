// One reader per kind of R column; make_column_reader picks it.
#include "routines/write/column_reader.h"

#include "r/posixct_date.h"
#include "r/r_readers.h"
#include "r/r_text.h"
#include "r/text_input.h"
#include "r/r_warning.h"
#include "routines/write/string_field_length.h"

#include <cmath>
#include <new>
#include <vector>

namespace tess::r {

// A lone CHARSXP counts as a one-row column whose row is the element itself. The name is kept in
// UTF-8 for refusal texts.
column_reader::column_reader(int field, SEXP column, const wide_string& name)
    : field_(field), column_(column), length_(TYPEOF(column) == CHARSXP ? 1 : safe_length(column)),
      name_(wide_to_utf8(name))
{
}

std::string column_reader::row_context(R_xlen_t row) const
{
    // Rows are reported one-based, so row 2 reads "row 3".
    return "column '" + name_ + "', row " + std::to_string(row + 1);
}

namespace {

void set_null(VARIANT* out) { out->vt = VT_NULL; }

// A null BSTR when null_when_empty and the text is empty.
void set_text(VARIANT* out, const wide_string& text, bool null_when_empty)
{
    BSTR copy = nullptr;
    // string_reader passes false, so an R "" becomes an empty BSTR; factor_reader passes true, so
    // an empty level becomes a null BSTR.
    if (!text.empty() || !null_when_empty) {
        copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (!copy) throw std::bad_alloc();
    }
    out->vt = VT_BSTR;
    out->bstrVal = copy;
}

// The BSTR of an ASCII text, widened straight into it (most text is ASCII,
// and this runs for every row of a string column); false for other text.
bool set_ascii_text(VARIANT* out, SEXP element)
{
    const char* text = CHAR(element);
    const std::size_t length = static_cast<std::size_t>(LENGTH(element));
    for (std::size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    // SysAllocStringLen with a null source allocates the units without filling them; the next loop
    // fills each one.
    BSTR copy = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (!copy) throw std::bad_alloc();
    // An ASCII byte and its UTF-16 unit have the same value, so 'A' (0x41) becomes u'A'.
    for (std::size_t i = 0; i < length; ++i) copy[i] = static_cast<char16_t>(text[i]);
    out->vt = VT_BSTR;
    out->bstrVal = copy;
    return true;
}

class string_reader final : public column_reader {
public:
    using column_reader::column_reader;

    bool value(R_xlen_t row, VARIANT* out) const override
    {
        if (row < 0 || row >= length_) return set_null(out), true;
        SEXP element = TYPEOF(column_) == CHARSXP ? column_ : STRING_ELT(column_, row);
        // NA_STRING must be caught here, because its characters are "NA" and the ASCII path would
        // write them as text.
        if (element == NA_STRING) return set_null(out), true;
        if (set_ascii_text(out, element)) return true;
        wide_string text;
        if (const text_fault fault = element_wide(element, text); fault != text_fault::none)
            throw text_input_error(fault, row_context(row));
        set_text(out, text, false);
        return true;
    }
};

class factor_reader final : public column_reader {
public:
    factor_reader(int field, SEXP column, const wide_string& name) : column_reader(field, column, name)
    {
        // A level is refused only where a row uses it.
        SEXP levels = Rf_getAttrib(column, R_LevelsSymbol);
        // A levels attribute that is not character gives no levels, so every row reads as missing.
        // The levels are converted once here rather than on each row.
        const R_xlen_t n = TYPEOF(levels) == STRSXP ? XLENGTH(levels) : 0;
        levels_.resize(static_cast<size_t>(n));
        faults_.resize(static_cast<size_t>(n), text_fault::none);
        for (R_xlen_t i = 0; i < n; ++i) {
            SEXP level = STRING_ELT(levels, i);
            // An NA level stays empty with no fault, so rows using it are written as a null BSTR.
            if (level != NA_STRING) faults_[static_cast<size_t>(i)] = element_wide(level, levels_[static_cast<size_t>(i)]);
        }
    }

    bool value(R_xlen_t row, VARIANT* out) const override
    {
        if (row < 0 || row >= length_) return set_null(out), true;
        const int code = INTEGER(column_)[row];
        // R code can build a factor whose codes name no level.
        if (code == NA_INTEGER || code < 1 || static_cast<size_t>(code) > levels_.size())
            return set_null(out), true;
        // Codes are one-based, so code 2 reads levels_[1].
        const auto level = static_cast<size_t>(code) - 1;
        if (faults_[level] != text_fault::none) throw text_input_error(faults_[level], row_context(row));
        set_text(out, levels_[level], true);
        return true;
    }

private:
    std::vector<wide_string> levels_;
    std::vector<text_fault> faults_;
};

class integer_reader final : public column_reader {
public:
    using column_reader::column_reader;

    bool value(R_xlen_t row, VARIANT* out) const override
    {
        // Any other int32 is written unchanged as VT_I4.
        if (row < 0 || row >= length_ || INTEGER(column_)[row] == NA_INTEGER) return set_null(out), true;
        out->vt = VT_I4;
        out->lVal = INTEGER(column_)[row];
        return true;
    }
};

class logical_reader final : public column_reader {
public:
    using column_reader::column_reader;

    bool value(R_xlen_t row, VARIANT* out) const override
    {
        if (row < 0 || row >= length_ || LOGICAL(column_)[row] == NA_LOGICAL) return set_null(out), true;
        out->vt = VT_BOOL;
        // Any non-NA value other than 0 is written as VARIANT_TRUE.
        out->boolVal = LOGICAL(column_)[row] ? VARIANT_TRUE : VARIANT_FALSE;
        return true;
    }
};

class date_reader final : public column_reader {
public:
    using column_reader::column_reader;

    bool value(R_xlen_t row, VARIANT* out) const override
    {
        // isnan covers both NA_real_ and NaN, and each is written as VT_NULL.
        if (row < 0 || row >= length_ || std::isnan(REAL(column_)[row])) return set_null(out), true;
        out->vt = VT_DATE;
        out->date = posixct_to_ole_date(REAL(column_)[row]);
        return true;
    }
};

class double_reader final : public column_reader {
public:
    using column_reader::column_reader;

    bool value(R_xlen_t row, VARIANT* out) const override
    {
        // NA_real_ and NaN become VT_NULL; infinities are written as they are.
        if (row < 0 || row >= length_ || std::isnan(REAL(column_)[row])) return set_null(out), true;
        out->vt = VT_R8;
        out->dblVal = REAL(column_)[row];
        return true;
    }
};

template <class Reader>
std::unique_ptr<column_reader> with_field(table_writer* writer, SEXP column, const wide_string& name,
                                          const char* keyword, int length)
{
    // The reader is made whatever add_field returns, so a field of -1 still yields a reader.
    const int field = writer->add_field(name, keyword, length);
    return std::make_unique<Reader>(field, column, name);
}

} // namespace

std::unique_ptr<column_reader> make_column_reader(table_writer* writer, SEXP column, const wide_string& name)
{
    // With no writer or no column, no field is added.
    if (!writer || !column) return nullptr;
    switch (TYPEOF(column)) {
    case STRSXP:
    // A single CHARSXP is written as a one-row string column.
    case CHARSXP:
        return with_field<string_reader>(writer, column, name, "String", string_field_length(column));
    case INTSXP:
        // Factors are integer vectors, so this test must come before the plain integer case. They
        // are written as String fields holding their level texts.
        if (Rf_isFactor(column))
            return with_field<factor_reader>(writer, column, name, "String", string_field_length(column));
        return with_field<integer_reader>(writer, column, name, "Integer", 0);
    case LGLSXP:
        // A logical column gets an Integer field, though its values are written as VT_BOOL.
        return with_field<logical_reader>(writer, column, name, "Integer", 0);
    case REALSXP:
        // Tested before POSIXct, and no field is added for it.
        if (Rf_inherits(column, "POSIXlt")) {
            raise_r_warning("POSIXlt type is not supported, coerce it to POSIXct");
            return nullptr;
        }
        if (Rf_inherits(column, "POSIXct")) return with_field<date_reader>(writer, column, name, "Date", 0);
        return with_field<double_reader>(writer, column, name, "Double", 0);
    default:
        return nullptr;
    }
}

bool has_column_reader(SEXP column)
{
    // A null column is treated as NILSXP and has no reader.
    switch (column ? TYPEOF(column) : NILSXP) {
    case STRSXP:
    case CHARSXP:
    case INTSXP:
    case LGLSXP: return true;
    // These cases follow make_column_reader's switch. If the two differ, column_length_mismatch
    // and references_name_written_columns would judge columns differently from how they are
    // written.
    case REALSXP: return !Rf_inherits(column, "POSIXlt");
    default: return false;
    }
}

} // namespace tess::r
