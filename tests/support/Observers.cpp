/*
 * Copies samples and events as they pass through a graph, so that a test can examine them later
 * from its own thread. The callbacks run the test's hook first and then push into an inbox, on
 * which the test waits. Collected frames are compared with the bytes and times that the camera
 * must have produced for given frame numbers.
 */
#include "tests/support/Observers.h"

#include <cstddef>

#include "rig/Camera.h"

sFrame::sFrame(IMediaSample& sample) : discontinuity(sample.IsDiscontinuity() == S_OK) {
    BYTE* data = nullptr;
    sample.GetPointer(&data);
    address = data;
    bytes.assign(data, data + sample.GetActualDataLength());
    if (REFERENCE_TIME from = 0, to = 0; SUCCEEDED(sample.GetTime(&from, &to))) {
        start = from;
    }
    // Compared with S_OK because S_FALSE, also a success code, means that the type has not
    // changed.
    if (tMediaTypePtr type; sample.GetMediaType(type.put()) == S_OK) {
        newType = *type.get();
    }
    AM_SAMPLE2_PROPERTIES properties{};
    // Asks only for the fields in front of dwSampleFlags, which are the size and the type-specific
    // flags.
    if (const auto extended = queryInterface<IMediaSample2>(&sample);
        extended && SUCCEEDED(extended->GetProperties(offsetof(AM_SAMPLE2_PROPERTIES, dwSampleFlags),
                                                      reinterpret_cast<BYTE*>(&properties)))) {
        typeSpecificFlags = properties.dwTypeSpecificFlags;
    }
}

testing::AssertionResult areCameraFrames(const std::vector<sFrame>& frames,
                                         const std::vector<uint32_t>& numbers, BYTE mask) {
    if (frames.size() != numbers.size()) {
        return testing::AssertionFailure() << frames.size() << " frames came, not " << numbers.size();
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        auto expected = rig::frameBytes(numbers[i], frames[i].bytes.size());
        for (BYTE& byte : expected) {
            byte ^= mask;
        }
        // Two empty buffers would compare equal, so an empty frame is refused outright. A frame
        // without a start time fails too, since an empty optional differs from any number.
        if (expected.empty() || frames[i].bytes != expected ||
            frames[i].start != numbers[i] * rig::kFrameDuration) {
            return testing::AssertionFailure() << "the frame at " << i << " is not frame " << numbers[i];
        }
    }
    return testing::AssertionSuccess();
}

HRESULT CFrameCollector::SampleCB(IBaseFilter*, IMediaSample* sample) {
    const HRESULT hr = onSample ? onSample(*sample) : S_OK;
    if (hr == S_OK) {
        frames.push(sFrame(*sample));
    }
    return hr;
}

void CEventCollector::onMediaEvent(IMediaEventEx*, long code, LONG_PTR, LONG_PTR) {
    if (code != EC_ERRORABORT && code != EC_COMPLETE && code != EC_DEVICE_LOST && code < EC_USER) {
        return;
    }
    if (onEvent) {
        onEvent(code);
    }
    // Pushed after the hook, so whoever waits for the code knows that the hook has finished.
    codes.push(code);
}
