// Extends a fixture with the host's open map, empty when the test starts and
// emptied again after it, so that one test's layers never reach the next.
#pragma once

#include "stelmar/class_ids.h"
#include "stelmar/map_layers.h"

#include "winc/atl.h"
#include "winc/platform.h"

#include <gtest/gtest.h>

#include <string>

namespace tess {

template <class Base>
class with_open_map : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->HasFatalFailure()) return;
        ASSERT_EQ(map.CoCreateInstance(stelmar::clsid::open_map, nullptr, 0x17), S_OK);
        ASSERT_EQ(map->clear(), S_OK);
    }
    void TearDown() override
    {
        if (map) map->clear();
        map.Release();
        Base::TearDown();
    }

    void add_layer(const std::u16string& name, LONG kind, const std::u16string& catalog_path, bool valid = true)
    {
        CComBSTR name_text(static_cast<int>(name.size()), name.data());
        CComBSTR path_text(static_cast<int>(catalog_path.size()), catalog_path.data());
        ASSERT_EQ(map->add_layer(name_text, kind, path_text, valid ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
    }

    CComPtr<stelmar::map_registration> map;
};

} // namespace tess
