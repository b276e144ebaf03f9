// What the row-reading tests share: filters, reading a cursor to its end and
// looking at values.
#pragma once

#include "dataset_test_support.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace host_test {

inline CComPtr<stelmar::query_filter> make_filter(const char16_t* sub_fields = nullptr,
                                                 const char16_t* where = nullptr)
{
    CComPtr<stelmar::query_filter> filter;
    EXPECT_EQ(CoCreateInstance(stelmar::clsid::query_filter, nullptr, 0x17, winc::iid_of<stelmar::query_filter>(),
                               reinterpret_cast<void**>(&filter)),
              S_OK);
    if (filter && sub_fields) {
        EXPECT_EQ(filter->put_sub_fields(CComBSTR(sub_fields)), S_OK);
    }
    if (filter && where) {
        EXPECT_EQ(filter->put_where_clause(CComBSTR(where)), S_OK);
    }
    return filter;
}

inline LONG field_index(stelmar::cursor* rows, const char16_t* name)
{
    CComPtr<stelmar::fields> fields;
    EXPECT_EQ(rows->get_fields(&fields), S_OK);
    LONG index = -1;
    if (fields) fields->find_field(CComBSTR(name), &index);
    return index;
}

using row_values = std::vector<CComVariant>;

// Every row's values of every field, checking the end convention and that a
// recycling cursor hands out one row object.
inline std::vector<row_values> read_rows(stelmar::cursor* rows, bool recycling = true)
{
    CComPtr<stelmar::fields> fields;
    EXPECT_EQ(rows->get_fields(&fields), S_OK);
    LONG count = 0;
    fields->get_field_count(&count);
    std::vector<row_values> read;
    stelmar::row* first = nullptr;
    for (;;) {
        CComPtr<stelmar::row> row;
        const HRESULT hr = rows->next_row(&row);
        if (hr != S_OK) {
            EXPECT_EQ(hr, S_FALSE) << error_text();
            EXPECT_EQ(row.p, nullptr);
            break;
        }
        if (first == nullptr) first = row;
        if (recycling) {
            EXPECT_EQ(row.p, first);
        }
        row_values values(static_cast<std::size_t>(count));
        for (LONG i = 0; i < count; ++i) EXPECT_EQ(row->get_value(i, &values[std::size_t(i)]), S_OK);
        read.push_back(std::move(values));
    }
    CComPtr<stelmar::row> after;
    EXPECT_EQ(rows->next_row(&after), S_FALSE); // and on every later call
    return read;
}

inline std::vector<LONG> ids_of(const std::vector<row_values>& rows)
{
    std::vector<LONG> ids;
    for (const auto& row : rows) ids.push_back(row.at(0).vt == VT_I4 ? row[0].lVal : -1);
    return ids;
}

// Seconds since 1970 of a UTC clock time, as the C library counts them.
inline int64_t unix_seconds(int year, int month, int day, int hour, int minute, int second)
{
    std::tm broken{};
    broken.tm_year = year - 1900;
    broken.tm_mon = month - 1;
    broken.tm_mday = day;
    broken.tm_hour = hour;
    broken.tm_min = minute;
    broken.tm_sec = second;
    return int64_t(timegm(&broken));
}

// An OLE date as seconds since 1970, the way the column builders read it.
inline int64_t seconds_of(double date)
{
    const auto day = static_cast<int32_t>(date);
    return (int64_t(day) - 25569) * 86400 + static_cast<int32_t>(std::fabs(date - day) * 86400 + 0.5);
}

struct point_values {
    double x, y, z, m;
};

inline point_values point_of(const VARIANT& value)
{
    point_values p{NAN, NAN, NAN, NAN};
    EXPECT_EQ(value.vt, VT_UNKNOWN);
    CComQIPtr<stelmar::point> point(value.vt == VT_UNKNOWN ? value.punkVal : nullptr);
    EXPECT_TRUE(point);
    if (!point) return p;
    point->get_x(&p.x);
    point->get_y(&p.y);
    point->get_z(&p.z);
    point->get_m(&p.m);
    return p;
}

// The reader the Plexcore cursor uses ("features", "arrow" or "" for its own
// choice) and its Arrow batch size, for this test process.
inline void choose_reader(const char* reader, int batch_rows = 0)
{
    if (reader && *reader) setenv("PLEXCORE_CURSOR_READER", reader, 1);
    if (batch_rows > 0) setenv("PLEXCORE_CURSOR_BATCH_ROWS", std::to_string(batch_rows).c_str(), 1);
}

} // namespace host_test
