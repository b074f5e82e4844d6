#include "tests/filters/FilterLine.h"

using namespace vnbase;
using namespace rig;

namespace {

using AmongOtherFilters = CLibraryTest;

// Field 1 first, and a repeated field, as a sample's type-specific flags say them.
constexpr DWORD kFlags = 0x0004 | 0x0040;

// Agrees to everything and leaves the output buffer as it is.
class CPassiveTransformClient final : public CImplements<CUnknown, IMediaTransformCB> {
public:
    HRESULT Transform(IBaseFilter*, IMediaSample*, IMediaSample*) override { return S_OK; }
    HRESULT reserved() override { return E_NOTIMPL; }
    HRESULT CheckInputType(const CMediaType*) override { return S_OK; }
    HRESULT GetMediaType(int, const CMediaType*, CMediaType*) override { return VFW_S_NO_MORE_ITEMS; }
    HRESULT CheckTransform(const CMediaType*, const CMediaType*) override { return S_OK; }
    HRESULT StartStreaming(const CMediaType*, const CMediaType*) override { return S_OK; }
    HRESULT StopStreaming() override { return S_OK; }
};

TEST_F(AmongOtherFilters, FieldOrderAndInterlacingReachTheNextFilterInANewBuffer) {
    const CMediaType type = videoType(MEDIASUBTYPE_RGB24, 8, 4);
    for (const GUID& clsid : {CLSID_MediaSampleTransform, CLSID_DShowCSCFilter, CLSID_OverlayBitmap}) {
        SCOPED_TRACE(testing::PrintToString(clsid));
        CFilterLine line(clsid);
        if (const auto transform = innerInterface<IMediaSampleTransform>(line.filter)) {
            transform->SetCallback(makeObject<CPassiveTransformClient>().get());
        }
        // Behind a read-only source the overlay draws into a copy.
        line.camera.readOnlyBuffers = true;
        line.camera.typeSpecificFlags = [](uint32_t number) { return number % 2 == 0 ? kFlags : DWORD{0}; };
        line.start({type}, type);
        line.camera.capture(3);
        const auto frames = line.collector->frames.take();
        ASSERT_EQ(frames.size(), 3U);
        for (const sFrame& frame : frames) {
            EXPECT_EQ(frame.typeSpecificFlags, &frame == &frames[1] ? 0 : kFlags);
        }
    }
}

}  // namespace
