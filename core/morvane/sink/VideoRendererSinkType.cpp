#include "morvane/sink/VideoRendererSinkType.h"

#include <cstdlib>

#include "vnbase/api/IDShowPin.h"
#include "vnbase/filter/DShowFilter.h"
#include "vnbase/media/VideoMediaTypes.h"
#include "win32/Guarded.h"

using namespace vnbase;

namespace morvane_dll {

IUnknown* CVideoRendererSinkType::CreateInstance() {
    return asUnknown(new (std::nothrow) CVideoRendererSinkType);
}

bool CVideoRendererSinkType::setOwnerWindow(HWND owner) {
    owner_ = owner;
    return true;
}

HWND CVideoRendererSinkType::getOwnerWindow() {
    OAHWND current = 0;
    return isInGraph() && window_ && FAILED(window_->get_Owner(&current)) ? nullptr : owner_;
}

bool CVideoRendererSinkType::setWindowRect(int32_t left, int32_t top, int32_t width, int32_t height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (isChainConnected() && window_) {
        placeWindow();
    }
    return true;
}

bool CVideoRendererSinkType::getWindowRect(int32_t* left, int32_t* top, int32_t* width, int32_t* height) {
    storeResult(left, left_);
    storeResult(top, top_);
    storeResult(width, width_);
    storeResult(height, height_);
    return true;
}

bool CVideoRendererSinkType::getVideoSize(int32_t* width, int32_t* height) {
    if (!width || !height || !isInGraph()) {
        return false;
    }
    const auto type = inputType();
    GUID subtype;
    REFERENCE_TIME frameDuration;
    return type && SUCCEEDED(extractVideoInfo(*type.get(), subtype, *width, *height, frameDuration));
}

// The renderer shows its window by itself when the video starts, unless it is told not to.
void CVideoRendererSinkType::showSink(bool show) {
    if (isChainConnected() && window_) {
        window_->put_AutoShow(show ? OATRUE : OAFALSE);
        window_->put_Visible(show ? OATRUE : OAFALSE);
    }
}

void CVideoRendererSinkType::buildChain(IDShowFilterGraph* graph) {
    const auto renderer = makeObject<CDShowFilter>(CLSID_VideoRenderer);
    // A sink that is attached already keeps the renderer that it has.
    if (SUCCEEDED(pushBack(renderer.get()))) {
        window_ = innerInterface<IVideoWindow>(renderer);
    }
    CBaseSinkFilterType::buildChain(graph);
}

void CVideoRendererSinkType::removeFromGraph() {
    CBaseSinkFilterType::removeFromGraph();
    if (SUCCEEDED(clearAfterRemoval())) {
        window_.releaseInterface();
    }
}

void CVideoRendererSinkType::connectInternal() {
    CBaseSinkFilterType::connectInternal();
    if (!window_) {
        return;
    }
    const auto owner = reinterpret_cast<OAHWND>(owner_);
    window_->put_Owner(owner);
    if (owner_) {
        window_->put_MessageDrain(owner);
    }
    window_->put_WindowStyle(owner_ ? WS_CHILD : WS_POPUP | WS_CAPTION | WS_SYSMENU);
    placeWindow();
    window_->put_AutoShow(OATRUE);
    window_->put_Visible(OATRUE);
}

void CVideoRendererSinkType::disconnectInternal() {
    if (window_) {
        window_->put_Visible(OAFALSE);
    }
    CBaseSinkFilterType::disconnectInternal();
}

tMediaTypePtr CVideoRendererSinkType::inputType() {
    tMediaTypePtr type;
    if (const auto input = firstInputPin()) {
        input->getMediaType(type.put());
    }
    return type;
}

void CVideoRendererSinkType::placeWindow() {
    const auto type = inputType();
    const auto [videoWidth, videoHeight] = getImageSize(type ? *type.get() : AM_MEDIA_TYPE{});
    window_->SetWindowPosition(
        left_, top_, width_ == kSizeOfVideo ? videoWidth : width_,
        height_ == kSizeOfVideo ? static_cast<LONG>(std::llabs(videoHeight)) : height_);
}

}  // namespace morvane_dll
