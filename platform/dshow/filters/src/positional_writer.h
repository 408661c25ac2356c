#pragma once
// How the AVI Mux writes into the File Writer: at byte positions, including after the
// graph has stopped (the mux completes its headers and index on stop), then Finish
// closes the file. Offered by the File Writer's input pin; private to this library.
#include "dshow/dshow.h"

namespace dshow::filters {

// {6F3A8C21-4D7B-4E19-A2C5-8B1D0E7F3A64}
inline const GUID IID_IPositionalWriter = {
    0x6f3a8c21, 0x4d7b, 0x4e19, {0xa2, 0xc5, 0x8b, 0x1d, 0x0e, 0x7f, 0x3a, 0x64}};

interface IPositionalWriter : public IUnknown {
    STDMETHOD(WriteAt)(ULONGLONG offset, const BYTE* data, ULONG size) = 0;
    STDMETHOD(Finish)() = 0;
};

}  // namespace dshow::filters
