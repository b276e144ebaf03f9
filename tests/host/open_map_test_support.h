// A fixture with the host's open map, emptied after every test so that the
// layers one test registers do not reach the next.
#pragma once

#include "dataset_test_support.h"

namespace host_test {

class open_map_test : public dataset_test {
protected:
    void SetUp() override
    {
        dataset_test::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(CoCreateInstance(stelmar::clsid::open_map, nullptr, 0x17, winc::iid_of<stelmar::map_registration>(),
                                   reinterpret_cast<void**>(&map_)),
                  S_OK);
    }
    void TearDown() override
    {
        if (map_) map_->clear();
        map_.Release();
        dataset_test::TearDown();
    }

    // The layer of that name through the geoprocessing utilities.
    CComPtr<IUnknown> layer(const char16_t* name, HRESULT expected = S_OK)
    {
        CComPtr<IUnknown> found;
        EXPECT_EQ(utilities_->find_layer(CComBSTR(name), &found), expected);
        return found;
    }

    CComPtr<stelmar::map_registration> map_;
};

} // namespace host_test
