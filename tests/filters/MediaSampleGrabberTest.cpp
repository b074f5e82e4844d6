/*
 * Exercises a filter that shows samples to a client and passes them on or not as the client
 * answers. Types are judged by a list while it has entries, otherwise by the client, and the list
 * also shapes what the input pin offers. sGrabberLine adds the filter's own interface to a
 * CFilterLine, and the clients are CFrameCollector objects whose accepts or onSample function the
 * test sets.
 */
#include "tests/filters/FilterLine.h"

using namespace vnbase;
using namespace rig;

namespace {

using MediaSampleGrabber = CLibraryTest;

struct sGrabberLine : CFilterLine {
    sGrabberLine() : CFilterLine(CLSID_MediaSampleGrabber) {}

    const tComPtr<IMediaSampleGrabber> grabber = innerInterface<IMediaSampleGrabber>(filter);
};

CMediaType typeOf(const GUID& subtype) {
    return videoType(subtype, 8, 4);
}

TEST_F(MediaSampleGrabber, TheListDecidesOnTypesBeforeTheClientDoes) {
    const CMediaType rgb24 = typeOf(MEDIASUBTYPE_RGB24);
    const CMediaType rgb32 = typeOf(MEDIASUBTYPE_RGB32);
    sGrabberLine line;
    EXPECT_TRUE(line.accepts(asAudio(rgb24)));
    EXPECT_FALSE(line.accepts(altered(rgb24, [](CMediaType& type) { type.formattype = FORMAT_MPEGVideo; })));

    const auto client = makeObject<CFrameCollector>();
    client->accepts = [](const CMediaType& type) { return type.subtype == MEDIASUBTYPE_RGB24; };
    line.grabber->SetCallback(client.get());
    EXPECT_FALSE(line.accepts(rgb32));
    // The function above would say yes, since it looks at the subtype alone, so this refusal comes
    // from elsewhere.
    EXPECT_FALSE(line.accepts(asAudio(rgb24)));

    const std::vector list = {typeOf(MEDIASUBTYPE_YUY2), videoType(MEDIASUBTYPE_RGB32, 0, 0)};
    // None of these three calls may add an entry, or the comparison with the list below would
    // fail.
    EXPECT_EQ(line.grabber->AddAcceptedMediaTypes(nullptr, 1), E_POINTER);
    EXPECT_EQ(line.grabber->AddAcceptedMediaTypes(list.data(), -1), E_INVALIDARG);
    EXPECT_EQ(line.grabber->AddAcceptedMediaTypes(list.data(), 0), S_OK);
    EXPECT_EQ(line.grabber->AddAcceptedMediaTypes(list.data(), 2), S_OK);
    EXPECT_EQ(offeredTypes(*line.input()), list);
    // The YUY2 entry also covers its alias but holds to its size of 8 x 4, while the RGB32 entry
    // of 0 x 0 lets an 8 x 4 type through.
    EXPECT_TRUE(line.accepts(typeOf(fourCCSubtype("YUNV"))));
    EXPECT_FALSE(line.accepts(videoType(MEDIASUBTYPE_YUY2, 8, 8)));
    // The list overrules the client in both directions: RGB32 passes though the client refuses it,
    // and RGB24 fails though the client takes it.
    EXPECT_TRUE(line.accepts(rgb32));
    EXPECT_FALSE(line.accepts(rgb24));

    line.grabber->ClearAcceptedMediaTypes();
    EXPECT_TRUE(line.accepts(rgb24));
}

TEST_F(MediaSampleGrabber, ItsInputOffersThoseTypesOfTheNextFilterThatItAccepts) {
    const std::vector downstream = {typeOf(MEDIASUBTYPE_RGB32), typeOf(MEDIASUBTYPE_RGB24),
                                    typeOf(kSubtypeY800)};
    sGrabberLine line;
    // This filter takes the second and third type and the next one takes all three, so the first
    // is the one to be refused.
    line.grabber->AddAcceptedMediaTypes(&downstream[1], 2);
    const auto next = create(CATEGORY_InProcessObject, CLSID_MediaSampleGrabber);
    innerInterface<IMediaSampleGrabber>(next)->AddAcceptedMediaTypes(downstream.data(), 3);
    line.graph->attachFilter(next.get());
    line.connectInput({downstream[1]});
    ASSERT_TRUE(connect(line.filter, next));

    tComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(line.input()->EnumMediaTypes(types.put()), S_OK);
    AM_MEDIA_TYPE* slots[3] = {};
    ULONG fetched = 9;
    // The failed call must not move the position, for the next one still meets the refused type in
    // first place.
    EXPECT_EQ(types->Next(2, slots, nullptr), E_INVALIDARG);
    EXPECT_EQ(types->Next(1, slots, &fetched), S_FALSE) << "a refused type looks like the end";
    EXPECT_EQ(fetched, 0U);

    tComPtr<IEnumMediaTypes> clone;
    // The clone starts where the original stands, after the refused type, and gets two of two. The
    // original goes back to the start, asks for three and gets the same two, hence S_FALSE.
    ASSERT_EQ(types->Clone(clone.put()), S_OK);
    types->Reset();
    for (const auto& [enumerator, wanted, result] : {std::tuple(types, 3, S_FALSE), {clone, 2, S_OK}}) {
        EXPECT_EQ(enumerator->Next(wanted, slots, &fetched), result);
        ASSERT_EQ(fetched, 2U);
        for (const size_t i : {0, 1}) {
            EXPECT_EQ(CMediaType(*tMediaTypePtr(slots[i]).get()), downstream[i + 1]);
        }
    }
}

TEST_F(MediaSampleGrabber, TheClientsAnswerConcernsOneSampleOnly) {
    std::atomic<HRESULT> answer = S_OK;
    sGrabberLine line;
    const auto client = makeObject<CFrameCollector>();
    client->onSample = [&](IMediaSample&) { return answer.load(); };
    line.grabber->SetCallback(client.get());
    line.start({typeOf(MEDIASUBTYPE_RGB24)});
    // S_FALSE drops frame 1 but tells the camera S_OK, E_ABORT stops frame 2 and goes upstream,
    // and neither affects the frame after it, so 0 and 3 arrive.
    for (const auto& [given, upstream] :
         {std::pair(S_OK, S_OK), {S_FALSE, S_OK}, {E_ABORT, E_ABORT}, {S_OK, S_OK}}) {
        answer = given;
        line.camera.capture(1);
        EXPECT_EQ(line.camera.lastResult(), upstream);
    }
    EXPECT_TRUE(areCameraFrames(line.collector->frames.take(), {0, 3}));
}

TEST_F(MediaSampleGrabber, ATypeChangeOnADroppedSampleGoesOnWithTheNextOneDelivered) {
    const CMediaType larger = videoType(MEDIASUBTYPE_RGB24, 64, 48);
    const CMediaType smaller = videoType(MEDIASUBTYPE_RGB24, 32, 24);
    sGrabberLine line;
    const auto client = makeObject<CFrameCollector>();
    client->onSample = [&](IMediaSample& sample) {
        tMediaTypePtr type;
        return sample.GetMediaType(type.put()) == S_OK ? S_FALSE : S_OK;
    };
    line.grabber->SetCallback(client.get());
    line.start({larger, smaller});
    line.camera.changeFormat(smaller);
    line.camera.capture(3);
    const auto frames = line.collector->frames.take();
    ASSERT_TRUE(areCameraFrames(frames, {1, 2}));
    // The change came with frame 0, which the client dropped. Frame 1 reached the client without a
    // type, or it would have been dropped as well, so the filter attaches the kept type after the
    // client has answered.
    EXPECT_TRUE(frames[0].newType == smaller);
    EXPECT_FALSE(frames[1].newType);
    EXPECT_EQ(frames[0].bytes.size(), smaller.lSampleSize);
}

TEST_F(MediaSampleGrabber, ItTellsTheTypeLastAgreedOnceItHasPins) {
    CMediaType type;
    EXPECT_EQ(innerInterface<IMediaSampleGrabber>(create(CATEGORY_InProcessObject, CLSID_MediaSampleGrabber))
                  ->GetConnectedMediaType(&type),
              VFW_E_NOT_CONNECTED);
    sGrabberLine line;
    line.connectInput({typeOf(kSubtypeY800)});
    // The type outlives the connection and can still be asked for.
    inputOf(line.filter)->disconnect();
    EXPECT_EQ(line.grabber->GetConnectedMediaType(nullptr), E_POINTER);
    EXPECT_EQ(line.grabber->GetConnectedMediaType(&type), S_OK);
    EXPECT_EQ(type, typeOf(kSubtypeY800));
}

}  // namespace
