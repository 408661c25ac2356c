#pragma once
// The profile objects: IWMProfileManager loads ".prx" text into IWMProfile objects whose
// streams are IWMStreamConfig objects. The writer reads a profile's data through the
// private IWmProfileData, so only profiles made here configure it.
#include "dshow/streams.h"
#include "dshow/wmsdk.h"
#include "wm_profile_data.h"

namespace dshow::filters {

// {5B2E7D41-93A6-4C1F-8E0B-6D4A2F9C3E17}
inline const GUID IID_IWmProfileData = {0x5b2e7d41, 0x93a6, 0x4c1f, {0x8e, 0x0b, 0x6d, 0x4a, 0x2f, 0x9c, 0x3e, 0x17}};

interface IWmProfileData : public IUnknown {
    virtual const WmProfileData& ProfileData() = 0;
};

// A new profile object holding a copy of data.
HRESULT CreateWmProfile(const WmProfileData& data, IWMProfile** ppProfile);

}  // namespace dshow::filters
