#pragma once

#include "vnbase/api/Guid.h"

// A sink is an IDShowFilter that ends a capture graph: attach it, then connect the device to its input pin 0.
namespace vnbase {

struct IDShowFilter;

inline constexpr uint32_t kSinkModeRun = 1;
inline constexpr uint32_t kSinkModePause = 2;
inline constexpr uint32_t kSinkModeUnset = 0xFFFFFFFF;

// Offered by every sink.
struct IBaseSinkFilterType : IUnknown {
    // Shows or hides the window of a connected sink that has one. A hidden window stays hidden, also when the
    // video starts, until it is shown or the sink is connected again, which shows it.
    virtual void showSink(bool show) = 0;
    // Pauses or resumes the frames to this sink while the graph runs on, which needs stream control upstream;
    // either acts at once. Before the connection it sets the mode to begin in. Answers the mode that now
    // holds, which stays as it was when the stream control refuses. A sink that is disconnected lets go of
    // the stream that it held back.
    virtual uint32_t setSinkMode(uint32_t mode) = 0;
    virtual uint32_t getSinkMode() = 0;
    // Answers true, or what the sample-grabber sink's handler answers.
    virtual bool reserved(void* first, void* second, void* third) = 0;
    // The filter to put first when the sink is next attached, or null. The sample-grabber sink ignores it.
    // False, and the earlier filter stays, for the sink itself or a filter that holds it: a sink whose front
    // filter, codec or member is the sink, or holds it in turn.
    virtual bool setFrontFilter(IDShowFilter* filter) = 0;
};

// A sink that records, through a codec or uncompressed. Its file is named through IFileConfig.
struct IFileWriterSinkType : IUnknown {
    // Each of these two clears the other, and answers VFW_E_ALREADY_CONNECTED while the sink is in a graph.
    virtual HRESULT setCodec(IDShowFilter* codec) = 0;
    virtual HRESULT setSubtype(const GUID& subtype) = 0;
    // Null when there is none.
    virtual IDShowFilter* getCodec() = 0;
    virtual HRESULT getSubtype(GUID* subtype) = 0;
    // Answers true.
    virtual bool reserved() = 0;
    // Without the point, for CoTaskMemFree. Throws std::bad_alloc when it can't be copied.
    virtual wchar_t* getDefaultExtension() = 0;
    // False closes only the gaps that pausing the sink leaves; true closes every gap between frames. It acts
    // from the next frame on.
    virtual void setTimeStampMode(bool gapless) = 0;
    virtual bool getTimeStampMode() = 0;
};

// Optional on the handler of a sample-grabber sink. Called on the thread that attaches, connects or
// disconnects the sink.
struct ICBHandler : IUnknown {
    virtual bool reserved(void* first, void* second, void* third) = 0;
    virtual void onBuild(IDShowFilter* sink) = 0;
    virtual void onConnecting(IDShowFilter* sink) = 0;
    // `type` is that of the frames to come. A sink mode set here acts as one set before the connection.
    virtual void onConnected(IDShowFilter* sink, AM_MEDIA_TYPE* type) = 0;
    virtual void onDisconnecting(IDShowFilter* sink) = 0;
    virtual void onDisconnected(IDShowFilter* sink) = 0;
};

// Offered by the sample-grabber sink.
struct IRegisterCBHandler : IUnknown {
    // Sets the object that receives the frames, or none. E_NOINTERFACE unless it offers
    // IMediaSampleGrabberCB; VFW_E_ALREADY_CONNECTED while the sink is in a graph.
    virtual HRESULT registerCBHandler(IUnknown* handler) = 0;
    // Null when the handler does not offer it.
    virtual ICBHandler* getCBHandler() = 0;
};

// Offered by the video-renderer sink.
struct IDShowVideoRenderer : IUnknown {
    // The window to be a child of from the next connection on, or null for a window of its own.
    virtual bool setOwnerWindow(HWND owner) = 0;
    virtual HWND getOwnerWindow() = 0;
    // Answers false.
    virtual bool reservedA() = 0;
    // A width or height of -1 takes the video's. A connected sink moves its window at once, and throws
    // std::bad_alloc when it can't read the video's size for lack of memory.
    virtual bool setWindowRect(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
    // The values as they were set.
    virtual bool getWindowRect(int32_t* left, int32_t* top, int32_t* width, int32_t* height) = 0;
    // Answers false.
    virtual bool reservedB() = 0;
    // False unless the sink is connected. The height of a top-down picture is negative. Throws std::bad_alloc
    // when the connection type can't be read for lack of memory.
    virtual bool getVideoSize(int32_t* width, int32_t* height) = 0;
};

}  // namespace vnbase

VN_DECLARE_IID(vnbase::IBaseSinkFilterType, "{461EE836-EAC8-4B0E-AF5B-4AC7EED7AB37}")
VN_DECLARE_IID(vnbase::IFileWriterSinkType, "{849002F3-418D-4990-B5C4-ABD2B8EEBC18}")
VN_DECLARE_IID(vnbase::ICBHandler, "{7998B6E4-3E48-40F3-9579-011E7E1EB53C}")
VN_DECLARE_IID(vnbase::IRegisterCBHandler, "{6729B4C5-74A4-479C-91BA-BB2051C92C4F}")
VN_DECLARE_IID(vnbase::IDShowVideoRenderer, "{5BD3464E-AA2A-4DA7-90A6-1E908C2EDA4A}")
