#pragma once
// Shared by the dialog tests: layouts registered in code, a pump for the
// thread's messages, OLE for the test's thread.
#include <gtest/gtest.h>

#include <string>

#include "mfc/afxole.h"
#include "mfc/afxwin.h"
#include "testing/window_support.h"
#include "user/test_hooks.h"

namespace dialog_test {

inline void Register(UINT id, const DLGLAYOUT& layout) {
    ASSERT_TRUE(::RegisterDialogLayout(AfxGetResourceHandle(), MAKEINTRESOURCE(id), &layout));
}

using testing_support::Pump;
using testing_support::PumpUntil;

// OLE for the test's thread, as a program's start-up sets it up.
class OleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(AfxOleInit()); }
    void TearDown() override { ::OleUninitialize(); }
};

}  // namespace dialog_test
