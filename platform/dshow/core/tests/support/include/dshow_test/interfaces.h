#pragma once
// Which interfaces a COM object answers and which it refuses, checked the way a filter's
// tests describe it: one call with both lists.
#include <gtest/gtest.h>
#include <vector>
#include "com/unknown.h"

namespace dshow_test {

// Every interface of `answered` must be given (S_OK, a pointer that leads back to the
// object's own IUnknown) and every one of `refused` refused (E_NOINTERFACE and a null
// pointer). A failure names every interface that went wrong.
::testing::AssertionResult HasInterfaces(IUnknown* object, const std::vector<GUID>& answered,
                                         const std::vector<GUID>& refused = {});

}  // namespace dshow_test
