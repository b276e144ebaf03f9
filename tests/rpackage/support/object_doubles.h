// Test doubles of the objects the host-access library hands out. Each records
// its destruction in a shared log, so tests see what was destroyed, how often
// and in which order.
#pragma once

#include "dataset_object.h"
#include "raster_object.h"

#include "winc/variant.h"

#include <string>
#include <vector>

namespace tess::r::testing {

inline std::vector<std::string>& destroy_log()
{
    static std::vector<std::string> log;
    return log;
}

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
    explicit fake_dataset(std::string name, bool table = true, std::string type = "Table")
        : name_(std::move(name)), table_(table), type_(std::move(type))
    {
    }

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
    children_list children() override { return {}; }
    std::vector<column_record*> select(const std::vector<wide_string>&, const wide_string&, bool, const sr_spec&,
                                       bool, int) override
    {
        return {};
    }

private:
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

private:
    ~fake_raster() = default;
    std::string name_;
};

} // namespace tess::r::testing
