#pragma once

#include <deque>
#include <functional>
#include <optional>

#include "dsbase/BaseInputPin.h"

namespace rig {

// A filter at the end of a line with the habits that the platform documents for renderers and multiplexers:
// it may insist on its own allocator, ask for a prefix and a number of buffers, keep samples queued, and
// propose a surface of its own. Set it up before it is connected.
class CReceiver final : public CBaseFilter {
public:
    CReceiver();
    ~CReceiver() override;

    // Proposed to the output pin while connecting (QueryAccept); when that agrees, it is attached to the
    // first buffer that this filter's allocator hands out. Only a receiver with its own allocator can attach
    // it.
    std::optional<CMediaType> proposal;
    bool ownAllocatorOnly = false;        // refuses to be told of any allocator but its own
    ALLOCATOR_PROPERTIES requirements{};  // asked of the output pin unless all of it is 0
    size_t held = 0;                      // the newest samples that it keeps until it stops or flushes

    // On the streaming thread, for each sample, with the type that the receiver then reads it by.
    std::function<void(IMediaSample& sample, const CMediaType& type)> onSample;

    bool proposalAccepted() const;
    // Of the allocator that it was told of, as it was then.
    ALLOCATOR_PROPERTIES granted() const;
    CBaseInputPin& input();

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override;

private:
    class CPin;
    const std::unique_ptr<CPin> pin_;
};

}  // namespace rig
