// The base classes on their own: media types, arithmetic, lists, samples, allocators,
// media-time seeking.
#include <gtest/gtest.h>
#include <algorithm>
#include <thread>
#include "dshow/streams.h"
#include "dshow_test/test_filters.h"

namespace {

using dshow_test::VideoType;

// Copying a media type duplicates its format block, so a and b point at different memory and the
// write through b's pointer cannot reach a. Equality therefore has to compare the block's bytes:
// the two are equal straight after the copy, and unequal once biWidth differs.
TEST(MediaType, CopiesOwnTheirFormatAndCompareByContent) {
    CMediaType a = VideoType(MEDIASUBTYPE_YUY2);
    CMediaType b(a);
    EXPECT_NE(a.Format(), b.Format());
    EXPECT_TRUE(a == b);
    reinterpret_cast<VIDEOINFOHEADER*>(b.Format())->bmiHeader.biWidth = 99;
    EXPECT_TRUE(a != b);

    // CreateMediaType allocates a new structure with a format block of its own. DeleteMediaType
    // has to free both; freeing only the structure would leak the block.
    AM_MEDIA_TYPE* copy = CreateMediaType(&a);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->cbFormat, sizeof(VIDEOINFOHEADER));
    DeleteMediaType(copy);

    // Fields left at GUID_NULL act as wildcards. Video with no subtype matches the YUY2 type; once
    // the subtype is set to RGB24 it becomes a condition, and the same match fails.
    CMediaType partial;
    partial.SetType(&MEDIATYPE_Video);
    EXPECT_TRUE(partial.IsPartiallySpecified());
    EXPECT_TRUE(a.MatchesPartial(&partial));
    partial.SetSubtype(&MEDIASUBTYPE_RGB24);
    EXPECT_FALSE(a.MatchesPartial(&partial));
}

TEST(MediaType, AudioTypeFromWaveFormat) {
    // The numbers agree with each other: 2 channels of 16 bits make 4 bytes per block, and 44100
    // blocks a second make 176400 bytes. Only the last field, cbSize, is false: it claims 99
    // trailing bytes that do not exist, so code that trusted it would read past the structure.
    WAVEFORMATEX wfx = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 99};
    CMediaType mt;
    // TRUE asks for the format block to be filled in as well. The sample size checked below comes
    // from the block alignment of 4.
    ASSERT_EQ(CreateAudioMediaType(&wfx, &mt, TRUE), S_OK);
    EXPECT_EQ(*mt.Subtype(), MEDIASUBTYPE_PCM);
    EXPECT_EQ(mt.GetSampleSize(), 4u);
    ASSERT_EQ(mt.FormatLength(), sizeof(WAVEFORMATEX));
    // PCM carries no extra bytes whatever cbSize said.
    EXPECT_EQ(reinterpret_cast<WAVEFORMATEX*>(mt.Format())->cbSize, 0);
}

// llMulDiv computes (a * b + d) / c, so d is a rounding term added before the division. 10 * 3 / 4
// truncates to 7, while (30 + 2) / 4 gives 8.
TEST(Arithmetic, MulDivRoundsAndSaturates) {
    // The product has to be held in more than 64 bits, since the third row overflows halfway yet
    // ends in range. Where the result itself does not fit, as with 2^62 * 4, it is clamped to
    // MAX_TIME or, for negatives, to -MAX_TIME - 1. The last row truncates 299700299.7.
    struct Case {
        LONGLONG a, b, c, d, expected;
    } cases[] = {
        {10, 3, 4, 0, 7},
        {10, 3, 4, 2, 8},
        {0x7FFFFFFFFFFFFFFFLL, 2, 2, 0, 0x7FFFFFFFFFFFFFFFLL},  // intermediate beyond 64 bits
        {0x4000000000000000LL, 4, 1, 0, MAX_TIME},              // result beyond 64 bits
        {-0x4000000000000000LL, 4, 1, 0, -MAX_TIME - 1},
        {UNITS, 30000, 1001, 0, 299700299},
    };
    // The operands are streamed into the message because a failure in a loop would not otherwise
    // show which row it came from.
    for (const Case& c : cases) {
        EXPECT_EQ(llMulDiv(c.a, c.b, c.c, c.d), c.expected) << c.a << "*" << c.b << "/" << c.c;
    }
    // The casts choose the constructor: a LONG is taken as milliseconds, a REFERENCE_TIME as 100
    // ns units. 40 ms times 10000 is 400000 units, and the second line goes back the other way.
    EXPECT_EQ(CRefTime(LONG(40)).GetUnits(), 400000);
    EXPECT_EQ(CRefTime(REFERENCE_TIME(400000)).Millisecs(), 40);
}

// The list stores pointers and never owns what they point to, which is why addresses of locals may
// go in. Adding b, then a at the head, then c at the tail gives the order 1, 2, 3.
TEST(GenericList, AddFindRemoveInOrder) {
    int a = 1, b = 2, c = 3;
    CGenericList<int> list(TEXT("list"));
    list.AddTail(&b);
    list.AddHead(&a);
    // The position is kept because it names this one node, and Remove below uses it to take c out
    // without a search.
    POSITION pc = list.AddTail(&c);
    EXPECT_EQ(list.GetCount(), 3);
    // GetNext returns the item at pos and moves pos on; it becomes null after the last item, which
    // ends the loop.
    POSITION pos = list.GetHeadPosition();
    std::vector<int> seen;
    while (pos) seen.push_back(*list.GetNext(pos));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.Find(&b) != nullptr, true);
    // Removing by position takes 3 away first, leaving 1 and 2, so the head and tail removals that
    // follow each have one item to take.
    EXPECT_EQ(*list.Remove(pc), 3);
    EXPECT_EQ(*list.RemoveHead(), 1);
    EXPECT_EQ(*list.RemoveTail(), 2);
    // Removing from an empty list is allowed and gives null.
    EXPECT_EQ(list.RemoveHead(), nullptr);
}

// Gives each test a fresh memory allocator holding a single reference. TearDown drops that
// reference and expects a count of zero, so a test that forgets to release something that keeps
// the allocator alive fails here.
class AllocatorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateMemoryAllocator(&alloc), S_OK); }
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so alloc may still be null.
    void TearDown() override {
        if (alloc) {
            EXPECT_EQ(alloc->Release(), 0u);
        }
    }
    // Returns the allocator's own result and drops the actual figures, for tests that care only
    // whether the request was accepted.
    HRESULT Configure(LONG buffers, LONG size, LONG align) {
        ALLOCATOR_PROPERTIES req = {buffers, size, align, 0}, actual;
        return alloc->SetProperties(&req, &actual);
    }
    IMemAllocator* alloc = nullptr;
};

TEST_F(AllocatorTest, PropertiesAreCheckedAndRounded) {
    // An alignment has to be a power of two, so 3 is refused.
    EXPECT_EQ(Configure(2, 100, 3), VFW_E_BADALIGN);
    ALLOCATOR_PROPERTIES req = {2, 100, 16, 0}, actual;
    ASSERT_EQ(alloc->SetProperties(&req, &actual), S_OK);
    // The size is rounded up to a multiple of the alignment: 100 becomes 112, which is 7 * 16.
    EXPECT_EQ(actual.cbBuffer, 112);
    IMediaSample* sample = nullptr;
    // Setting properties is not enough to hand out buffers; that takes a Commit. Once committed,
    // the properties are fixed, as the next refusal shows.
    EXPECT_EQ(alloc->GetBuffer(&sample, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    ASSERT_EQ(alloc->Commit(), S_OK);
    EXPECT_EQ(Configure(2, 100, 1), VFW_E_ALREADY_COMMITTED);
    ASSERT_EQ(alloc->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    BYTE* p = nullptr;
    sample->GetPointer(&p);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    sample->Release();
    alloc->Decommit();
}

// A pool of one buffer makes exhaustion easy to reach: while first is held, another GetBuffer must
// wait, or with AM_GBF_NOWAIT return VFW_E_TIMEOUT at once.
TEST_F(AllocatorTest, SamplesComeBackAndWaitersWake) {
    ASSERT_EQ(Configure(1, 64, 1), S_OK);
    ASSERT_EQ(alloc->Commit(), S_OK);
    IMediaSample* first = nullptr;
    ASSERT_EQ(alloc->GetBuffer(&first, nullptr, nullptr, 0), S_OK);
    IMediaSample* second = nullptr;
    EXPECT_EQ(alloc->GetBuffer(&second, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);

    // A waiter blocks until the buffer is released...
    std::thread waiter([&] {
        IMediaSample* s = nullptr;
        EXPECT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
        // The waiter gives the buffer back, otherwise the main thread's next GetBuffer would block
        // for good.
        s->Release();
    });
    // Gives the thread time to enter its wait before the buffer is released. If it starts late it
    // finds the buffer free, so the result is the same either way.
    Sleep(20);
    first->Release();
    waiter.join();

    // ...or until the allocator is decommitted.
    ASSERT_EQ(alloc->GetBuffer(&first, nullptr, nullptr, 0), S_OK);
    // Starts as S_OK so that only a value written by the thread can satisfy the check. It is read
    // after join, so it needs no lock.
    HRESULT waited = S_OK;
    std::thread blocked([&] {
        IMediaSample* s = nullptr;
        waited = alloc->GetBuffer(&s, nullptr, nullptr, 0);
    });
    Sleep(20);
    // The decommit comes while first is still out: it must wake the blocked thread at once, though
    // one buffer has not yet returned.
    alloc->Decommit();
    blocked.join();
    EXPECT_EQ(waited, VFW_E_NOT_COMMITTED);
    // The outstanding sample still goes home; the allocator then frees itself normally.
    first->Release();
}

TEST_F(AllocatorTest, SampleTimesFlagsAndLengths) {
    ASSERT_EQ(Configure(1, 64, 1), S_OK);
    ASSERT_EQ(alloc->Commit(), S_OK);
    IMediaSample* s = nullptr;
    ASSERT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
    REFERENCE_TIME start = 0, stop = 0;
    EXPECT_EQ(s->GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET);
    REFERENCE_TIME t0 = 100;
    // With no stop time given, GetTime reports start plus one unit, 101 for 100. It says so
    // through VFW_S_NO_STOP_TIME, a success code that a comparison with S_OK would miss.
    s->SetTime(&t0, nullptr);
    EXPECT_EQ(s->GetTime(&start, &stop), VFW_S_NO_STOP_TIME);
    EXPECT_EQ(stop, 101);
    // The accepted range is 0 to the buffer size of 64, and a negative length gets the same error
    // as one that is too long.
    EXPECT_EQ(s->SetActualDataLength(65), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(s->SetActualDataLength(-1), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(s->SetActualDataLength(64), S_OK);
    CMediaType mt = VideoType(MEDIASUBTYPE_YUY2);
    ASSERT_EQ(s->SetMediaType(&mt), S_OK);
    // GetMediaType hands back an allocated copy that the caller must delete, even though the
    // sample keeps its own.
    AM_MEDIA_TYPE* got = nullptr;
    ASSERT_EQ(s->GetMediaType(&got), S_OK);
    EXPECT_EQ(got->subtype, MEDIASUBTYPE_YUY2);
    DeleteMediaType(got);
    // Set only to leave something behind: the pool has one buffer, so the next GetBuffer must
    // return this same sample, and the flag and media type must be gone by then.
    s->SetDiscontinuity(TRUE);
    s->Release();

    // A reused sample comes back clean.
    ASSERT_EQ(alloc->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(s->GetMediaType(&got), S_FALSE);
    EXPECT_EQ(s->IsDiscontinuity(), S_FALSE);
    s->Release();
    alloc->Decommit();
}

// Gives smaller buffers than asked, which a pin's DecideBufferSize has to notice.
class CappedAllocator : public CMemAllocator {
public:
    CappedAllocator(LONG cap, HRESULT* phr) : CMemAllocator(TEXT("Capped allocator"), nullptr, phr), m_cap(cap) {}
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest, ALLOCATOR_PROPERTIES* pActual) override {
        // The limit is applied to a copy, so the caller's request stays as it was. Only the size
        // is lowered and the call still succeeds: with a cap of 64, a request for 65 returns S_OK
        // with 64. A caller notices only by comparing the actual size with what it needs.
        ALLOCATOR_PROPERTIES capped = *pRequest;
        capped.cbBuffer = std::min(capped.cbBuffer, m_cap);
        return CMemAllocator::SetProperties(&capped, pActual);
    }

private:
    LONG m_cap;
};

// The request is edited in place. AtLeast raises count and size separately, 1 to 3 and 10 to 100,
// and turns a zero alignment into 1, since zero is not a usable alignment.
TEST_F(AllocatorTest, SetAtLeastRaisesModestRequestsAndKeepsGenerousOnesSetExactlyOverrides) {
    ALLOCATOR_PROPERTIES modest = {1, 10, 0, 0};
    ASSERT_EQ(SetAllocatorAtLeast(alloc, &modest, 3, 100), S_OK);
    EXPECT_EQ(modest.cBuffers, 3);
    EXPECT_EQ(modest.cbBuffer, 100);
    EXPECT_EQ(modest.cbAlign, 1);
    ALLOCATOR_PROPERTIES actual{};
    // Read back from the allocator itself, to show that the raised figures were really applied and
    // not just written into the request.
    ASSERT_EQ(alloc->GetProperties(&actual), S_OK);
    EXPECT_EQ(actual.cBuffers, 3);
    EXPECT_EQ(actual.cbBuffer, 100);

    ALLOCATOR_PROPERTIES generous = {8, 4096, 16, 0};
    ASSERT_EQ(SetAllocatorAtLeast(alloc, &generous, 2, 100), S_OK);
    EXPECT_EQ(generous.cBuffers, 8);
    EXPECT_EQ(generous.cbBuffer, 4096);
    EXPECT_EQ(generous.cbAlign, 16);

    // Exactly: the pin's own figures, whatever was asked.
    ALLOCATOR_PROPERTIES asked = {8, 4096, 0, 0};
    ASSERT_EQ(SetAllocatorExactly(alloc, &asked, 2, 100), S_OK);
    EXPECT_EQ(asked.cBuffers, 2);
    EXPECT_EQ(asked.cbBuffer, 100);
    EXPECT_EQ(asked.cbAlign, 1);

    // The allocator's own refusal comes back as it is.
    ASSERT_EQ(alloc->Commit(), S_OK);
    // These figures would be acceptable before a commit, so the committed state alone explains the
    // refusal.
    ALLOCATOR_PROPERTIES late = {1, 10, 1, 0};
    EXPECT_EQ(SetAllocatorAtLeast(alloc, &late, 1, 10), VFW_E_ALREADY_COMMITTED);
    alloc->Decommit();
}

TEST(AllocatorAtLeast, BuffersSmallerThanNeededFail) {
    HRESULT hr = S_OK;
    IMemAllocator* capped = nullptr;
    // A new object starts with a count of zero, and this query adds its first and only reference.
    // That is why the Release at the end returns zero and destroys it.
    ASSERT_EQ((new CappedAllocator(64, &hr))
                  ->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(&capped)),
              S_OK);
    // 64 is exactly the cap and passes. 65 is cut to 64 without an error from SetProperties, so
    // SetAllocatorAtLeast has to compare the actual size itself and return E_FAIL.
    ALLOCATOR_PROPERTIES fits = {1, 0, 1, 0};
    EXPECT_EQ(SetAllocatorAtLeast(capped, &fits, 1, 64), S_OK);
    ALLOCATOR_PROPERTIES tooBig = {1, 0, 1, 0};
    EXPECT_EQ(SetAllocatorAtLeast(capped, &tooBig, 1, 65), E_FAIL);
    EXPECT_EQ(capped->Release(), 0u);
}

// A source's seeking with nothing behind it: only its time formats are looked at.
class StillSeeking : public CSourceSeeking {
public:
    // m_lock is a member and is constructed after the base class, so during the base constructor
    // its address is valid but the lock must not be taken.
    explicit StillSeeking(HRESULT* phr) : CSourceSeeking(TEXT("Still seeking"), nullptr, phr, &m_lock) {}

protected:
    // The base calls these three hooks when start, stop or rate changes. They must be defined for
    // the class to be instantiated; accepting everything is enough here.
    HRESULT ChangeStart() override { return S_OK; }
    HRESULT ChangeStop() override { return S_OK; }
    HRESULT ChangeRate() override { return S_OK; }

private:
    CCritSec m_lock;
};

TEST(MediaTimeSeeking, MediaTimeIsTheOnlyFormat) {
    HRESULT hr = S_OK;
    StillSeeking still(&hr);
    // A borrowed pointer to an object on the stack. No reference is taken, so none may be
    // released.
    IMediaSeeking* seeking = &still;
    // Cleared before each query, so that a call returning S_OK without writing the format would be
    // caught.
    GUID format = GUID_NULL;
    ASSERT_EQ(seeking->GetTimeFormat(&format), S_OK);
    EXPECT_TRUE(IsEqualGUID(format, TIME_FORMAT_MEDIA_TIME));
    format = GUID_NULL;
    ASSERT_EQ(seeking->QueryPreferredFormat(&format), S_OK);
    EXPECT_TRUE(IsEqualGUID(format, TIME_FORMAT_MEDIA_TIME));

    struct Case {
        const GUID* format;
        HRESULT supported;  // IsFormatSupported and IsUsingTimeFormat
        HRESULT set;
    } cases[] = {
        {&TIME_FORMAT_MEDIA_TIME, S_OK, S_OK},
        {&TIME_FORMAT_FRAME, S_FALSE, E_INVALIDARG},
        {&TIME_FORMAT_SAMPLE, S_FALSE, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(seeking->IsFormatSupported(c.format), c.supported);
        EXPECT_EQ(seeking->IsUsingTimeFormat(c.format), c.supported);
        EXPECT_EQ(seeking->SetTimeFormat(c.format), c.set);
    }
    // A null pointer is reported as E_POINTER, apart from the E_INVALIDARG given for a format that
    // is known but unsupported.
    EXPECT_EQ(seeking->IsFormatSupported(nullptr), E_POINTER);
    EXPECT_EQ(seeking->SetTimeFormat(nullptr), E_POINTER);
    EXPECT_EQ(seeking->GetTimeFormat(nullptr), E_POINTER);

    // Media time to media time (null: the format in use) is the identity; nothing else converts.
    LONGLONG out = 0;
    // The arguments run target value, target format, source value, source format. Null may stand
    // on either side, and a frame format is refused on either side.
    EXPECT_EQ(seeking->ConvertTimeFormat(&out, nullptr, 1234, &TIME_FORMAT_MEDIA_TIME), S_OK);
    EXPECT_EQ(out, 1234);
    EXPECT_EQ(seeking->ConvertTimeFormat(&out, &TIME_FORMAT_MEDIA_TIME, 5678, nullptr), S_OK);
    EXPECT_EQ(out, 5678);
    EXPECT_EQ(seeking->ConvertTimeFormat(&out, &TIME_FORMAT_FRAME, 1, nullptr), E_INVALIDARG);
    EXPECT_EQ(seeking->ConvertTimeFormat(&out, nullptr, 1, &TIME_FORMAT_FRAME), E_INVALIDARG);
    EXPECT_EQ(seeking->ConvertTimeFormat(nullptr, nullptr, 1, nullptr), E_POINTER);
}

TEST(Aggregation, CUnknownHandsOutItsOwnInnerUnknown) {
    // A minimal controlling object that only counts. It lives on the stack, so Release must not
    // delete, and the count starts at 1 for the test's own hold.
    struct Outer : IUnknown {
        LONG refs = 1;
        STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
        STDMETHODIMP_(ULONG) Release() override { return --refs; }
    } outer;
    HRESULT hr = S_OK;
    CUnknown* inner = CMemAllocator::CreateInstance(&outer, &hr);
    IUnknown* innerUnknown = nullptr;
    // This query has to return the inner object's own IUnknown, which counts on the inner object.
    // If it delegated, the outer count would move and the final Release could not destroy the
    // allocator.
    ASSERT_EQ(inner->NonDelegatingQueryInterface(IID_IUnknown, reinterpret_cast<void**>(&innerUnknown)), S_OK);
    IMemAllocator* alloc = nullptr;
    ASSERT_EQ(innerUnknown->QueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(&alloc)), S_OK);
    // Interface references go to the outer object.
    EXPECT_EQ(outer.refs, 2);
    // Dropping the interface takes the outer count from 2 back to 1. The inner unknown then holds
    // the last reference to the allocator, so releasing it gives zero.
    alloc->Release();
    EXPECT_EQ(outer.refs, 1);
    EXPECT_EQ(innerUnknown->Release(), 0u);
}

}  // namespace

namespace {

TEST(AllocatorLifetime, RecommitWhileBuffersAreOutLeaksNothing) {
    IMemAllocator* alloc = nullptr;
    ASSERT_EQ(CreateMemoryAllocator(&alloc), S_OK);
    ALLOCATOR_PROPERTIES req = {2, 32, 1, 0}, actual;
    ASSERT_EQ(alloc->SetProperties(&req, &actual), S_OK);
    ASSERT_EQ(alloc->Commit(), S_OK);
    IMediaSample* out = nullptr;
    ASSERT_EQ(alloc->GetBuffer(&out, nullptr, nullptr, 0), S_OK);
    // Decommit with a buffer out, then commit again before it returns.
    alloc->Decommit();
    // With out still held, the first decommit cannot be complete, so this Commit lands in the
    // middle of it. The second Decommit makes out return to a decommitted allocator, and the final
    // count of zero shows no reference was lost on the way.
    ASSERT_EQ(alloc->Commit(), S_OK);
    alloc->Decommit();
    out->Release();
    EXPECT_EQ(alloc->Release(), 0u);
}

// Persists one integer through the base class: Save and Load handle the version, then call
// WriteToStream and ReadFromStream for the data. Instances live on the stack, so the reference
// counts are constants and nothing deletes them.
class TestPersist : public CPersistStream {
public:
    TestPersist() : CPersistStream(nullptr, nullptr) {}
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetClassID(CLSID* clsid) override {
        *clsid = GUID_NULL;
        return S_OK;
    }
    // Saved ahead of the data and compared on loading. It is a variable so that a test can act as
    // an older program.
    DWORD GetSoftwareVersion() override { return version; }
    HRESULT WriteToStream(IStream* s) override { return WriteInt(s, value); }
    HRESULT ReadFromStream(IStream* s) override {
        HRESULT hr = S_OK;
        // ReadInt returns the number and reports failure only through hr, so hr must be passed on
        // or a short stream would look like a good load.
        value = ReadInt(s, hr);
        return hr;
    }
    DWORD version = 2;
    int value = 0;
};

TEST(PersistStream, RoundTripAndRefusals) {
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    TestPersist saved;
    saved.value = -12345;
    saved.SetDirty(TRUE);
    // The second argument asks Save to clear the dirty flag, which is why it is set beforehand and
    // checked afterwards.
    ASSERT_EQ(saved.Save(stream, TRUE), S_OK);
    EXPECT_EQ(saved.IsDirty(), S_FALSE);

    LARGE_INTEGER zero{};
    // Saving leaves the position at the end of the data, so every load needs the stream wound back
    // first.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    TestPersist loaded;
    ASSERT_EQ(loaded.Load(stream), S_OK);
    EXPECT_EQ(loaded.value, -12345);

    // Data from a newer version is refused; a short stream is an error, not garbage.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    TestPersist older;
    // The stream was written by version 2, so a reader at version 1 must refuse it.
    older.version = 1;
    EXPECT_EQ(older.Load(stream), E_UNEXPECTED);
    ULARGE_INTEGER size;
    // Ten bytes is less than Save wrote, so the load runs out of data partway.
    size.QuadPart = 10;
    stream->SetSize(size);
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    EXPECT_TRUE(FAILED(loaded.Load(stream)));
    stream->Release();
}

}  // namespace
