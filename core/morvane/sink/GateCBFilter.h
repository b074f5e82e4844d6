#pragma once

#include "vnbase/api/IMediaSampleGrabber.h"
#include "vnbase/api/IMediaSampleTransform.h"
#include "vnbase/filter/DShowFilter.h"

namespace morvane_dll {

// A filter that the caller writes as a callback object only: an in-process sample grabber (the update gate)
// or sample transform (the transform gate) together with its client.
class CGateCBFilter final : public CImplements<vnbase::CDShowFilter, vnbase::IGateFilter> {
public:
    CGateCBFilter(tComPtr<IBaseFilter> grabber, tComPtr<IMediaSampleGrabberCB> client);
    CGateCBFilter(tComPtr<IBaseFilter> transform, tComPtr<IMediaTransformCB> client);

    // Hands the client to the inner filter, which keeps it from then on.
    void addToGraph(vnbase::IDShowFilterGraph* graph) override;

    uint32_t offerSinkCallback(IMediaSampleGrabberCB* callback, bool noSubtype) override;

private:
    // Exactly one is set.
    const tComPtr<IMediaSampleGrabberCB> grabberClient_;
    const tComPtr<IMediaTransformCB> transformClient_;
};

// A transform gate when `client` offers IMediaTransformCB, else an update gate when it offers
// IMediaSampleGrabberCB, else null.
IUnknown* createGateFilter(IUnknown* client);

}  // namespace morvane_dll
