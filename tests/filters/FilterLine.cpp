/*
 * Builds the graph that the filter tests share: a camera, the filter under test, then a sink or a
 * receiver, with one collector for frames and one for events. The input is connected before the
 * output, and both before the graph runs, which is the order that start keeps. After that
 * nextFrame and abortsWith drive the camera one frame at a time, while the free functions make
 * variants of media types for the tests to offer.
 */
#include "tests/filters/FilterLine.h"

using namespace vnbase;
using namespace rig;

CFilterLine::CFilterLine(const GUID& clsid)
    : filter(create(clsid == CLSID_DShowCSCFilter ? CATEGORY_ColourSpaceConverter : CATEGORY_InProcessObject,
                    clsid)) {
    graph->attachFilter(filter.get());
    graph->addEventSink(events.get());
    // Without a clock, frames pass at once.
    adopt(static_cast<IMediaFilter*>(graph->queryGraphInterface(IID_IMediaFilter)))->SetSyncSource(nullptr);
}

void CFilterLine::connectInput(std::vector<CMediaType> types) {
    camera.formats = std::move(types);
    device = openCamera();
    graph->attachFilter(device.get());
    ASSERT_TRUE(connect(device, filter));
}

void CFilterLine::reconnect(const CMediaType& type) {
    // The device is kept and only its output pin gets the new type. The new sink feeds the same
    // collector, so frames from before and after the change end up in one place.
    outputOf(filter)->disconnect();
    inputOf(filter)->disconnect();
    ASSERT_TRUE(outputOf(device)->setMediaType_(type));
    ASSERT_TRUE(connect(device, filter));
    connectOutput();
}

void CFilterLine::connectOutput(const std::optional<CMediaType>& type) {
    const auto sink = createGrabberSink(collector.get());
    graph->attachFilter(sink.get());
    const auto pin = outputOf(filter);
    if (type) {
        pin->setMediaType_(*type);
    }
    ASSERT_TRUE(pin->connect(inputOf(sink).get()));
}

void CFilterLine::connectOutputTo(IBaseFilter& receiver, const CMediaType& type) {
    const auto builder = adopt(static_cast<IGraphBuilder*>(graph->queryGraphInterface(IID_IGraphBuilder)));
    ASSERT_EQ(builder->AddFilter(&receiver, L"Receiver"), S_OK);
    tComPtr<IEnumPins> pins;
    tComPtr<IPin> pin;
    ULONG fetched = 0;
    receiver.EnumPins(pins.put());
    // Takes the first pin that the receiver lists, so that pin must be its input.
    ASSERT_EQ(pins->Next(1, pin.put(), &fetched), S_OK);
    ASSERT_EQ(builder->ConnectDirect(output().get(), pin.get(), &type), S_OK);
}

void CFilterLine::start(std::vector<CMediaType> inputTypes, const std::optional<CMediaType>& outputType) {
    connectInput(std::move(inputTypes));
    connectOutput(outputType);
    graph->start();
}

std::vector<BYTE> CFilterLine::nextFrame() {
    camera.capture(1);
    const auto frames = collector->frames.take();
    // All waiting frames are taken and the last is returned, so older ones that were not taken
    // before are lost.
    return frames.empty() ? std::vector<BYTE>() : frames.back().bytes;
}

testing::AssertionResult CFilterLine::abortsWith(HRESULT reason) {
    // nextFrame must run first, as lastResult tells about the frame that it captures.
    if (!nextFrame().empty() || camera.lastResult() != reason) {
        return testing::AssertionFailure() << "the camera was answered " << camera.lastResult();
    }
    const auto codes = events->codes.take(1);
    return testing::AssertionResult(!codes.empty() && codes.front() == EC_ERRORABORT)
           << "no error was reported";
}

CMediaType asAudio(const CMediaType& type) {
    return altered(type, [](CMediaType& copy) { copy.majortype = MEDIATYPE_Audio; });
}

CMediaType withSampleSize(const CMediaType& type, ULONG size) {
    return altered(type, [size](CMediaType& copy) { copy.lSampleSize = size; });
}

CMediaType truncated(const CMediaType& type, ULONG missing) {
    // Only the stated length shrinks, the block itself stays. The number must not exceed cbFormat,
    // which is unsigned and would wrap.
    return altered(type, [missing](CMediaType& copy) { copy.cbFormat -= missing; });
}

std::vector<CMediaType> offeredTypes(IPin& pin) {
    std::vector<CMediaType> types;
    if (tComPtr<IEnumMediaTypes> enumerator; SUCCEEDED(pin.EnumMediaTypes(enumerator.put()))) {
        forEachMediaType(*enumerator, [&](const AM_MEDIA_TYPE& type) {
            types.emplace_back(type);
            return true;
        });
    }
    return types;
}

size_t pixelSize(const GUID& subtype) {
    // The subtype must be one that findColourFormat knows. Bits are divided down to whole bytes:
    // 24 gives 3, 12 would give 1.
    return findColourFormat(subtype)->info.bitsPerPixel / 8;
}
