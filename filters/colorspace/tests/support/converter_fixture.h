#pragma once
// A graph with the converter module registered and a way to build
// source -> converter -> sink; every object must be gone at the end.
#include <gtest/gtest.h>

#include "colorspace/colorspace.h"
#include "dshow/streams.h"
#include "dshow_test/graph_fixture.h"
#include "dshow_test/test_filters.h"
#include "testing/temp_dir.h"

namespace colorspace_test {

inline bool RegisterConverter() { return testing_support::RegisterModule("KVColorSpaceConverter.so"); }

class ConverterGraph : public dshow_test::GraphTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(RegisterConverter()); }

    void SetUp() override {
        GraphTest::SetUp();
        seeking = Query<IMediaSeeking>(graph, IID_IMediaSeeking);
    }

    IBaseFilter* AddConverter() { return Create(CLSID_KVColorSpaceConverter, u"KV Color Space Converter"); }

    IMediaSeeking* seeking = nullptr;
};

}  // namespace colorspace_test
