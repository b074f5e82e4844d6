/*
 * Checks a filter that leaves its work to a client: it refuses types until a client is set, then
 * takes video but not audio.
 */
#include "tests/filters/FilterLine.h"

using namespace vnbase;
using namespace rig;

namespace {

using MediaSampleTransform = CLibraryTest;

TEST_F(MediaSampleTransform, ItTakesOnlyVideoAndDeliversWholeBuffersOfAFixedOrAStandardSize) {
    const CMediaType video = videoType(MEDIASUBTYPE_RGB24, 8, 4);
    for (const auto& [fixed, sampleSize, bufferSize] :
         {std::tuple(true, 10U, 10U), {false, 10U, 100'000U}, {false, 200'000U, 100'000U}}) {
        CFilterLine line(CLSID_MediaSampleTransform);
        EXPECT_FALSE(line.accepts(video)) << "there is no client yet";
        innerInterface<IMediaSampleTransform>(line.filter)
            ->SetCallback(makeObject<CAgreeingTransformClient>(1).get());
        EXPECT_FALSE(line.accepts(asAudio(video)));

        CMediaType output = withSampleSize(video, sampleSize);
        output.bFixedSizeSamples = fixed;
        line.start({video}, output);
        // The client says that it wrote one byte, yet the whole buffer arrives: 10 bytes as the
        // type states if samples are fixed in size, otherwise 100,000 whatever it states.
        EXPECT_EQ(line.nextFrame().size(), bufferSize);
    }
}

}  // namespace
