#pragma once

#include "vnbase/api/IMediaSampleGrabber.h"
#include "vnbase/sink/BaseSinkFilterType.h"

namespace morvane_dll {

// Hands every frame to the caller's handler: a sample grabber and a Null Renderer, for the sink's whole life.
class CMediaSampleGrabberSink final
    : public CImplements<vnbase::CBaseSinkFilterType, vnbase::IRegisterCBHandler> {
public:
    // Null when no factory makes one of the two members.
    static IUnknown* CreateInstance();
    CMediaSampleGrabberSink(vnbase::IDShowFilter* grabber, vnbase::IDShowFilter* renderer);

    HRESULT registerCBHandler(IUnknown* handler) override;
    vnbase::ICBHandler* getCBHandler() override { return handler_.share(); }
    bool reserved(void* first, void* second, void* third) override;

private:
    void buildChain(vnbase::IDShowFilterGraph* graph) override;
    void connectInternal() override;
    void disconnectInternal() override;

    void notify(void (vnbase::ICBHandler::*notice)(vnbase::IDShowFilter*));

    tComPtr<vnbase::ICBHandler> handler_;
    const tComPtr<IMediaSampleGrabber> grabber_;
};

}  // namespace morvane_dll
