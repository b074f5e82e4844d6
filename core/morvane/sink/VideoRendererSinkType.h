#pragma once

#include "dsbase/MediaType.h"
#include "vnbase/sink/BaseSinkFilterType.h"

namespace morvane_dll {

// Shows the video in the window of a Video Renderer, which is made anew each time the sink is attached.
class CVideoRendererSinkType final
    : public CImplements<vnbase::CBaseSinkFilterType, vnbase::IDShowVideoRenderer> {
public:
    // Null without memory.
    static IUnknown* CreateInstance();

    bool setOwnerWindow(HWND owner) override;
    HWND getOwnerWindow() override;
    bool reservedA() override { return false; }
    bool setWindowRect(int32_t left, int32_t top, int32_t width, int32_t height) override;
    bool getWindowRect(int32_t* left, int32_t* top, int32_t* width, int32_t* height) override;
    bool reservedB() override { return false; }
    bool getVideoSize(int32_t* width, int32_t* height) override;

    void showSink(bool show) override;
    void removeFromGraph() override;

private:
    static constexpr int32_t kSizeOfVideo = -1;

    void buildChain(vnbase::IDShowFilterGraph* graph) override;
    void connectInternal() override;
    void disconnectInternal() override;

    tMediaTypePtr inputType();
    void placeWindow();

    tComPtr<IVideoWindow> window_;
    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t width_ = kSizeOfVideo;
    int32_t height_ = kSizeOfVideo;
    HWND owner_ = nullptr;
};

}  // namespace morvane_dll
