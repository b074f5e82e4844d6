#include "morvane/sink/GateCBFilter.h"

#include "vnbase/factory/FactoryQuery.h"

using namespace vnbase;

namespace morvane_dll {
namespace {

constexpr uint32_t kOfferDeclined = 1;

template <class Client>
IUnknown* createGate(const GUID& innerClass, const tComPtr<Client>& client) {
    const auto inner =
        innerInterface<IBaseFilter>(createInProcessFilter(CATEGORY_InProcessObject, innerClass));
    return inner ? asUnknown(new CGateCBFilter(inner, client)) : nullptr;
}

}  // namespace

CGateCBFilter::CGateCBFilter(tComPtr<IBaseFilter> grabber, tComPtr<IMediaSampleGrabberCB> client)
    : CImplements(std::move(grabber), nullptr, L"Update Gate"), grabberClient_(std::move(client)) {}

CGateCBFilter::CGateCBFilter(tComPtr<IBaseFilter> transform, tComPtr<IMediaTransformCB> client)
    : CImplements(std::move(transform), nullptr, L"Transform Gate"), transformClient_(std::move(client)) {}

void CGateCBFilter::addToGraph(IDShowFilterGraph* graph) {
    if (!graph) {
        return;
    }
    if (const auto grabber = innerInterface<IMediaSampleGrabber>(this); grabber && grabberClient_) {
        grabber->SetModifiesData(true);
        grabber->SetCallback(grabberClient_.get());
    }
    if (const auto transform = innerInterface<IMediaSampleTransform>(this); transform && transformClient_) {
        transform->SetCallback(transformClient_.get());
    }
    CDShowFilter::addToGraph(graph);
}

uint32_t CGateCBFilter::offerSinkCallback(IMediaSampleGrabberCB* callback, bool noSubtype) {
    const auto client = grabberClient_ ? queryInterface<IGateFilter>(grabberClient_)
                                       : queryInterface<IGateFilter>(transformClient_);
    return client ? client->offerSinkCallback(callback, noSubtype) : kOfferDeclined;
}

IUnknown* createGateFilter(IUnknown* client) {
    if (const auto transformClient = queryInterface<IMediaTransformCB>(client)) {
        return createGate(CLSID_MediaSampleTransform, transformClient);
    }
    if (const auto grabberClient = queryInterface<IMediaSampleGrabberCB>(client)) {
        return createGate(CLSID_MediaSampleGrabber, grabberClient);
    }
    return nullptr;
}

}  // namespace morvane_dll
