#pragma once
// The colour space converter filter (module KVColorSpaceConverter): its class,
// its property page class and its private interfaces.
#include "com/com.h"
#include "colorspace/format_codes.h"

// {747F0221-0571-4555-9741-BB2F2D64D2A0}
DEFINE_GUID(CLSID_KVColorSpaceConverter, 0x747f0221, 0x0571, 0x4555, 0x97, 0x41, 0xbb, 0x2f, 0x2d, 0x64, 0xd2, 0xa0);
// {747F0221-0571-4555-9741-BB2F2D64D2A1}: the "Setting" property page
DEFINE_GUID(CLSID_KVColorSpacePage, 0x747f0221, 0x0571, 0x4555, 0x97, 0x41, 0xbb, 0x2f, 0x2d, 0x64, 0xd2, 0xa1);
// {747F0221-0571-4555-9741-BB2F2D64D2A3}
DEFINE_GUID(IID_IColorSpaceSettings, 0x747f0221, 0x0571, 0x4555, 0x97, 0x41, 0xbb, 0x2f, 0x2d, 0x64, 0xd2, 0xa3);
// {747F0222-0572-4555-9741-BB2F2D64D2A3}
DEFINE_GUID(IID_IColorSpaceInfo, 0x747f0222, 0x0572, 0x4555, 0x97, 0x41, 0xbb, 0x2f, 0x2d, 0x64, 0xd2, 0xa3);
// {747F0223-0573-4555-9741-BB2F2D64D2A3}
DEFINE_GUID(IID_IColorSpaceSnapshot, 0x747f0223, 0x0573, 0x4555, 0x97, 0x41, 0xbb, 0x2f, 0x2d, 0x64, 0xd2, 0xa3);

// The converter's settings. Format types: 0 any, 1 VideoInfo, 2 VideoInfo2.
// Aspect: 0 as the input, 1 4:3, 2 16:9. Subtypes: ColorFormatCode, 0 any.
// Only SetAspect acts at once (it reconnects the output); the others apply at the
// next connection.
interface IColorSpaceSettings : public IUnknown {
    STDMETHOD(GetInFormatType)(int* value) = 0;
    STDMETHOD(SetInFormatType)(int value) = 0;
    STDMETHOD(GetOutFormatType)(int* value) = 0;
    STDMETHOD(SetOutFormatType)(int value) = 0;
    STDMETHOD(GetAspect)(int* value) = 0;
    STDMETHOD(SetAspect)(int value) = 0;
    STDMETHOD(GetInSubtype)(int* value) = 0;
    STDMETHOD(SetInSubtype)(int value) = 0;
    STDMETHOD(GetOutSubtype)(int* value) = 0;
    STDMETHOD(SetOutSubtype)(int value) = 0;
};

interface IColorSpaceInfo : public IUnknown {
    // 1 when the planar input holds U before V (I420, IYUV), else 0.
    STDMETHOD(GetI420Input)(int* value) = 0;
};

// Called on the streaming thread with the next input frame as bottom-up 24-bit
// RGB, rows of exactly width × 3 bytes, valid during the call only. It must not
// call the filter back.
typedef void (*ColorSnapshotCallback)(void* context, BYTE* picture, int* width, int* height);

interface IColorSpaceSnapshot : public IUnknown {
    STDMETHOD(RequestSnapshot)() = 0;
    STDMETHOD(GetSize)(int* width, int* height) = 0;
    STDMETHOD(SetCallback)(void* context, ColorSnapshotCallback callback) = 0;
};
