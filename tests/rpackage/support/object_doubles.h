// Test doubles of the objects the host-access library hands out. Each records
// its destruction in a shared log, so tests see what was destroyed, how often
// and in which order.
#pragma once

#include "dataset_object.h"
#include "raster_object.h"
#include "value_builders.h"

#include "winc/variant.h"

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tess::r::testing {

// One process-wide log, to which each double's destroy appends its name in call order. The handles
// fixture clears it before each test.
inline std::vector<std::string>& destroy_log()
{
    static std::vector<std::string> log;
    return log;
}

// Counts entries equal to name, so two destructions of one object and two objects of the same name
// count alike.
inline int destroyed(const std::string& name)
{
    int n = 0;
    for (const std::string& entry : destroy_log())
        n += entry == name;
    return n;
}

inline VARIANT real_variant(double value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

inline VARIANT null_variant()
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_NULL;
    return v;
}

// Operation n returns n + 0.5 (props 4.5, metadata 5.5, ...), sr none.
class fake_dataset final : public dataset_object {
public:
    // table decides is_table and is_feature_class, which always answer opposite to each other;
    // type is what type_name reports.
    explicit fake_dataset(std::string name, bool table = true, std::string type = "Table")
        : name_(std::move(name)), table_(table), type_(std::move(type))
    {
    }

    // Every call is logged. Only when bit 0 of flags is set does the object delete itself; without
    // it the object stays alive and can be destroyed again.
    void destroy(unsigned flags) override
    {
        destroy_log().push_back(name_);
        if (flags & 1)
            delete this;
    }
    const char* type_name() override { return type_.c_str(); }
    bool is_table() override { return table_; }
    bool is_feature_class() override { return !table_; }
    VARIANT props() override { return real_variant(4.5); }
    VARIANT metadata() override { return real_variant(5.5); }
    VARIANT shape_info() override { return real_variant(6.5); }
    VARIANT sr() override { return null_variant(); }
    VARIANT extent() override { return real_variant(8.5); }
    VARIANT fields() override { return real_variant(9.5); }
    // No children and no selected records, whatever the arguments.
    children_list children() override { return {}; }
    std::vector<column_record*> select(const std::vector<wide_string>&, const wide_string&, bool, const sr_spec&,
                                       bool, int) override
    {
        return {};
    }

private:
    // With the destructor private, destroy with bit 0 set is the only way to delete a
    // fake_dataset.
    ~fake_dataset() = default;
    std::string name_;
    bool table_;
    std::string type_;
};

class fake_raster final : public raster_object {
public:
    explicit fake_raster(std::string name) : name_(std::move(name)) {}

    void destroy(unsigned flags) override
    {
        destroy_log().push_back(name_);
        if (flags & 1)
            delete this;
    }
    VARIANT sr() override { return null_variant(); }
    VARIANT rasterinfo() override { return null_variant(); }
    std::vector<column_record*> attribute_table() override { return {}; }
    bool update(const std::string&, const VARIANT&) override { return false; }
    bool set_sr(const sr_spec&) override { return false; }
    bool select_block(int32_t, int32_t, int32_t, int32_t) override { return false; }
    bool read_block(void*, int32_t, uint8_t, int32_t, int32_t) override { return false; }
    bool write_block(const void*, uint8_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    void release_block() override {}
    dataset_object* commit(const std::string&) override { return nullptr; }
    bool save_as(const wide_string&) override { return false; }
    raster_object* clone() override { return nullptr; }
    raster_source_role source_role(const wide_string&) override { return raster_source_role::none; }

private:
    ~fake_raster() = default;
    std::string name_;
};

// A raster that writes each call it gets into `calls`, in order, as text
// ("select x y rows columns", "read offset band size rows columns" with the
// value offset from `base`, "update name" with " list" for a named_list
// value, ...), and answers what the test set.
class recording_raster final : public raster_object {
public:
    // The name goes into destroy_log and forms the name of a clone.
    explicit recording_raster(std::string name = "recorded raster") : name_(std::move(name)) {}

    std::vector<std::string> calls;
    // The first value of the px the reads and writes go to.
    const void* base = nullptr;
    // Bands rasterinfo lists; negative: a description without "bands".
    int bands = 1;
    // What select_block answers.
    bool select_result = true;
    // Reads counted from 0; the one of this number fails.
    int failing_read = -1;
    // What write_block answers.
    bool write_result = true;
    // Property names (and "sr") the raster refuses.
    std::set<std::string> refused;
    // Words of the last colormap update that came as an I4 array.
    std::vector<int32_t> colormap;
    // The four doubles of the last extent update that came by reference.
    std::vector<double> extent;
    // What commit and attribute_table hand out; none by default.
    std::function<dataset_object*()> committed;
    std::function<std::vector<column_record*>()> table;
    // What save_as answers.
    bool save_result = true;
    // The paths source_role answers for, and how.
    std::vector<std::pair<wide_string, raster_source_role>> sources;

    void destroy(unsigned flags) override
    {
        destroy_log().push_back(name_);
        if (flags & 1) delete this;
    }
    VARIANT sr() override { return null_variant(); }
    // The description holds a names array and a values array: "width" is 3 and "bands" holds a
    // nested pair of names and values for the bands, Band_1 to Band_n with values 1 to n. With
    // bands 0 that nested list is empty. A negative count leaves out "bands" entirely.
    VARIANT rasterinfo() override
    {
        if (bands < 0) return array_variant(VT_VARIANT, variant_array({array_variant(VT_BSTR, bstr_array({u"width"})),
                                                                       array_variant(VT_VARIANT, variant_array({i4(3)}))}));
        std::vector<std::u16string> names;
        std::vector<VARIANT> values;
        for (int b = 1; b <= bands; ++b) {
            // Only the last digit goes into the name, so band 10 is named Band_0 and band 12 is
            // named Band_2.
            names.push_back(u"Band_" + std::u16string(1, static_cast<char16_t>(u'0' + b % 10)));
            values.push_back(i4(b));
        }
        VARIANT band_list = array_variant(VT_VARIANT, variant_array({array_variant(VT_BSTR, bstr_array(names)),
                                                                     array_variant(VT_VARIANT, variant_array(values))}));
        return array_variant(VT_VARIANT, variant_array({array_variant(VT_BSTR, bstr_array({u"width", u"bands"})),
                                                        array_variant(VT_VARIANT, variant_array({i4(3), band_list}))}));
    }
    std::vector<column_record*> attribute_table() override { return table ? table() : std::vector<column_record*>{}; }
    bool update(const std::string& key, const VARIANT& value) override
    {
        // A list argument arrives as a named_list.
        calls.push_back("update " + key + (value.vt == (VT_ARRAY | VT_VARIANT) ? " list" : ""));
        if (key == "colormap" && value.vt == (VT_ARRAY | VT_I4)) {
            // The element count comes from the array's first dimension.
            const auto* words = static_cast<const int32_t*>(value.parray->pvData);
            colormap.assign(words, words + value.parray->rgsabound[0].cElements);
        }
        // Reads exactly four doubles through the pointer, so any extent passed by reference must
        // hold at least four.
        if (key == "extent" && value.vt == (VT_R8 | VT_BYREF)) extent.assign(value.pdblVal, value.pdblVal + 4);
        // The call is recorded whether or not the key is refused; refused keys answer false.
        return !refused.count(key);
    }
    bool set_sr(const sr_spec& sr) override
    {
        calls.push_back("set_sr " + std::to_string(sr.wkid));
        return !refused.count("sr");
    }
    bool select_block(int32_t x, int32_t y, int32_t rows, int32_t columns) override
    {
        calls.push_back("select " + numbers({x, y, rows, columns}));
        return select_result;
    }
    bool read_block(void* buffer, int32_t band, uint8_t value_size, int32_t rows, int32_t columns) override
    {
        // The offset is counted in values, not bytes: with a value_size of 8 and a buffer 96 bytes
        // past base, the offset is 12.
        const std::ptrdiff_t offset = (static_cast<const char*>(buffer) - static_cast<const char*>(base)) / value_size;
        calls.push_back("read " + numbers({offset, band, value_size, rows, columns}));
        // The counter is compared before it is incremented, so with failing_read 2 the third read
        // fails, and only that one.
        return reads_++ != failing_read;
    }
    bool write_block(const void* buffer, uint8_t value_size, int32_t rows, int32_t columns, int32_t x,
                     int32_t y) override
    {
        // A write records only whether its buffer is base itself, not how far from base it starts.
        calls.push_back(std::string("write ") + (buffer == base ? "px " : "elsewhere ") +
                        numbers({value_size, rows, columns, x, y}));
        return write_result;
    }
    void release_block() override { calls.push_back("release"); }
    dataset_object* commit(const std::string& option) override
    {
        calls.push_back("commit " + option);
        return committed ? committed() : nullptr;
    }
    bool save_as(const wide_string& path) override
    {
        // The path is copied unit by unit into chars, so the recorded text matches the path for
        // ASCII paths.
        calls.push_back("save_as " + std::string(path.begin(), path.end()));
        return save_result;
    }
    raster_object* clone() override
    {
        calls.push_back("clone");
        // The clone is a fresh raster with default settings: it starts with no calls and none of
        // this raster's answers.
        return new recording_raster(name_ + " clone");
    }
    raster_source_role source_role(const wide_string& path) override
    {
        // The first entry for the path wins, and a path with no entry gives none.
        for (const auto& [source, role] : sources)
            if (source == path) return role;
        return raster_source_role::none;
    }

private:
    ~recording_raster() = default;
    static std::string numbers(std::initializer_list<long long> values)
    {
        std::string text;
        // Joins the values with single spaces: {1, 2, 3} gives "1 2 3".
        for (long long v : values) text += (text.empty() ? "" : " ") + std::to_string(v);
        return text;
    }
    std::string name_;
    int reads_ = 0;
};

} // namespace tess::r::testing
