#pragma once

#include <condition_variable>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "rig/Client.h"

// A list that one thread fills and another waits on.
template <class T>
class CInbox {
public:
    void push(T item) {
        const std::scoped_lock lock(mutex_);
        items_.push_back(std::move(item));
        arrived_.notify_all();
    }

    // Waits until there are at least `count` items, for ten seconds at most, and takes all there are.
    std::vector<T> take(size_t count = 0) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return items_.size() >= count; });
        return std::exchange(items_, {});
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<T> items_;
};

// A sample as it was seen on its way.
struct sFrame {
    explicit sFrame(IMediaSample& sample);

    std::vector<BYTE> bytes;
    const BYTE* address = nullptr;
    std::optional<REFERENCE_TIME> start;
    std::optional<CMediaType> newType;
    bool discontinuity;
    DWORD typeSpecificFlags = 0;
};

// Whether `frames` are the camera's frames of those numbers, byte for byte and with their times. The camera's
// bytes are XORed with `mask` first.
testing::AssertionResult areCameraFrames(const std::vector<sFrame>& frames,
                                         const std::vector<uint32_t>& numbers, BYTE mask = 0);

// A grabber's client that keeps every frame.
class CFrameCollector : public rig::CIdleGrabberClient {
public:
    HRESULT SampleCB(IBaseFilter*, IMediaSample* sample) override;
    HRESULT CheckMediaType(const CMediaType* type) override {
        return !accepts || accepts(*type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    CInbox<sFrame> frames;
    std::function<bool(const CMediaType&)> accepts;  // all types when empty
    std::function<HRESULT(IMediaSample&)> onSample;  // runs first; only after S_OK is the frame kept
};

// An event sink that keeps the codes of the events that a test can cause: errors, completion, loss of the
// device, and EC_USER and above.
class CEventCollector : public CDelegating<CUnknown, vnbase::IMediaEventCB> {
public:
    void onMediaEvent(IMediaEventEx*, long code, LONG_PTR, LONG_PTR) override;

    CInbox<long> codes;
    std::function<void(long code)> onEvent;  // runs first
};
