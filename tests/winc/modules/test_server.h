// The class an in-process test server serves, shared by the server and the tests.
#pragma once

#include "winc/unknown.h"

struct ITestCounter : IUnknown {
    WINC_IID("6B0C3E51-2F0A-4C9B-9A77-3D1E5B2C8A10");
    // The number of objects of this class the server has made so far.
    virtual HRESULT Serial(LONG* value) = 0;
};

constexpr CLSID CLSID_TestCounter = winc::make_guid("A3F1D2C4-5B6E-4F70-8192-A3B4C5D6E7F8");
