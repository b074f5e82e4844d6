#pragma once

#include "vnbase/api/IHeldFilters.h"
#include "vnbase/api/ISinkTypes.h"
#include "vnbase/chain/DynamicFilterChain.h"

namespace vnbase {

// The base of every sink: a chain whose members join the graph as they are connected, and which pauses
// through the stream control of the nearest upstream pin that has one.
class CBaseSinkFilterType : public CImplements<CDynamicFilterChain, IBaseSinkFilterType, IHeldFilters> {
public:
    CBaseSinkFilterType() : CImplements(true) {}
    ~CBaseSinkFilterType() override { releaseStream(); }

    void showSink(bool) override {}
    uint32_t setSinkMode(uint32_t mode) override;
    uint32_t getSinkMode() override { return mode_; }
    bool reserved(void*, void*, void*) override { return true; }
    bool setFrontFilter(IDShowFilter* filter) override;

    IDShowFilter* getHeldFilter(uint32_t index) override;

protected:
    // Puts the front filter, if there is one, before the other members.
    void buildChain(IDShowFilterGraph* graph) override;
    void connectInternal() override;
    // Lets go of the stream that this sink holds back, before the members part.
    void disconnectInternal() override;

    // Each answers the stream control's result; the sink mode changes only when it succeeded.
    virtual HRESULT resumeSink(IAMStreamControl& upstream);
    virtual HRESULT pauseSink(IAMStreamControl& upstream);

    // Sets the stream going or holds it back, as the stored mode says. The connection does this once the
    // members are connected; until the chain counts as connected, which is only after connectInternal,
    // setSinkMode only stores the mode, so that a mode set in between needs this again.
    void applyStoredMode();

    const tComPtr<IDShowFilter>& frontFilter() const { return frontFilter_; }
    // The front filter and the members; a derived sink adds the filters that its build puts in.
    virtual std::vector<tComPtr<IDShowFilter>> heldFilters() const;

    // Input pin 0 of the first member, or null.
    tComPtr<IDShowPin> firstInputPin();

private:
    tComPtr<IAMStreamControl> findStreamControl();
    // The stream that this sink holds back flows again, whoever streams from that pin next.
    void releaseStream();

    uint32_t mode_ = kSinkModeUnset;
    tComPtr<IDShowFilter> frontFilter_;
    // The upstream stream control while this sink holds its stream back; a pin may outlive its sink.
    tComPtr<IAMStreamControl> held_;
};

}  // namespace vnbase
