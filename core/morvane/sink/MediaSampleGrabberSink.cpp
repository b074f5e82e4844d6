#include "morvane/sink/MediaSampleGrabberSink.h"

#include "dsbase/MediaType.h"
#include "vnbase/factory/FactoryQuery.h"
#include "vnbase/filter/InnerInterface.h"
#include "win32/Guarded.h"
#include "win32/MissingDeclarations.h"

using namespace vnbase;

namespace morvane_dll {

IUnknown* CMediaSampleGrabberSink::CreateInstance() {
    const auto grabber = createInProcessFilter(CATEGORY_InProcessObject, CLSID_MediaSampleGrabber);
    const auto renderer = createInProcessFilter(CATEGORY_DShowFilterByCLSID, CLSID_NullRenderer);
    if (!innerInterface<IMediaSampleGrabber>(grabber) || !renderer) {
        return nullptr;
    }
    return asUnknown(new CMediaSampleGrabberSink(grabber.get(), renderer.get()));
}

CMediaSampleGrabberSink::CMediaSampleGrabberSink(IDShowFilter* grabber, IDShowFilter* renderer)
    : grabber_(innerInterface<IMediaSampleGrabber>(grabber)) {
    pushBack(grabber);
    pushBack(renderer);
    grabber_->SetModifiesData(false);
}

HRESULT CMediaSampleGrabberSink::registerCBHandler(IUnknown* handler) {
    if (isInGraph()) {
        return VFW_E_ALREADY_CONNECTED;
    }
    const auto callback = queryInterface<IMediaSampleGrabberCB>(handler);
    if (handler && !callback) {
        return E_NOINTERFACE;
    }
    handler_ = queryInterface<ICBHandler>(callback);
    grabber_->SetCallback(callback.get());
    return S_OK;
}

// Each call to the handler goes through a reference of its own, since the handler may unregister itself.
bool CMediaSampleGrabberSink::reserved(void* first, void* second, void* third) {
    const auto handler = handler_;
    return !handler || handler->reserved(first, second, third);
}

void CMediaSampleGrabberSink::notify(void (ICBHandler::*notice)(IDShowFilter*)) {
    if (const auto handler = handler_) {
        (handler.get()->*notice)(this);
    }
}

// Without the base's step: the members never change, so there is no place for a front filter.
void CMediaSampleGrabberSink::buildChain(IDShowFilterGraph*) {
    notify(&ICBHandler::onBuild);
}

void CMediaSampleGrabberSink::connectInternal() {
    notify(&ICBHandler::onConnecting);
    CBaseSinkFilterType::connectInternal();
    if (const auto handler = handler_) {
        CMediaType type;
        // Only a format block that could not be copied is worth a look: the handler must not take an empty
        // type for that of the frames to come.
        throwIfOutOfMemory(grabber_->GetConnectedMediaType(&type));
        const uint32_t applied = getSinkMode();
        handler->onConnected(this, &type);
        if (getSinkMode() != applied) {
            applyStoredMode();
        }
    }
}

void CMediaSampleGrabberSink::disconnectInternal() {
    notify(&ICBHandler::onDisconnecting);
    CBaseSinkFilterType::disconnectInternal();
    notify(&ICBHandler::onDisconnected);
}

}  // namespace morvane_dll
