#include "tests/filters/FilterLine.h"

using namespace vnbase;
using namespace rig;

namespace {

using MediaSampleTransform = CLibraryTest;

// Agrees to everything and writes nothing.
class CIdleTransformClient final : public CImplements<CUnknown, IMediaTransformCB> {
public:
    HRESULT Transform(IBaseFilter*, IMediaSample*, IMediaSample* out) override {
        return out->SetActualDataLength(1);
    }
    HRESULT reserved() override { return E_NOTIMPL; }
    HRESULT CheckInputType(const CMediaType*) override { return S_OK; }
    HRESULT GetMediaType(int, const CMediaType*, CMediaType*) override { return VFW_S_NO_MORE_ITEMS; }
    HRESULT CheckTransform(const CMediaType*, const CMediaType*) override { return S_OK; }
    HRESULT StartStreaming(const CMediaType*, const CMediaType*) override { return S_OK; }
    HRESULT StopStreaming() override { return S_OK; }
};

TEST_F(MediaSampleTransform, ItTakesOnlyVideoAndDeliversWholeBuffersOfAFixedOrAStandardSize) {
    const CMediaType video = videoType(MEDIASUBTYPE_RGB24, 8, 4);
    for (const auto& [fixed, sampleSize, bufferSize] :
         {std::tuple(true, 10U, 10U), {false, 10U, 100'000U}, {false, 200'000U, 100'000U}}) {
        CFilterLine line(CLSID_MediaSampleTransform);
        EXPECT_FALSE(line.accepts(video)) << "there is no client yet";
        innerInterface<IMediaSampleTransform>(line.filter)
            ->SetCallback(makeObject<CIdleTransformClient>().get());
        EXPECT_FALSE(line.accepts(asAudio(video)));

        CMediaType output = withSampleSize(video, sampleSize);
        output.bFixedSizeSamples = fixed;
        line.start({video}, output);
        EXPECT_EQ(line.nextFrame().size(), bufferSize);
    }
}

}  // namespace
