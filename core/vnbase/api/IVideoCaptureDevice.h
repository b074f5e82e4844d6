#pragma once

#include "vnbase/api/Guid.h"

namespace Morvane {
struct IVCDPropertyItems;
}

namespace vnbase {

// The switches and frame rates of one output pin of a device. Every answer comes from the device.
struct IVideoControl : IUnknown {
    // False also when the device does not say.
    virtual bool canFlipHorizontal() = 0;
    virtual bool canFlipVertical() = 0;
    virtual bool hasExternalTrigger() = 0;

    // These seven raise code 3 when the mode can't be read and code 4 when it can't be set.
    virtual void softwareTrigger() = 0;
    virtual bool getFlipHorizontal() = 0;
    virtual void setFlipHorizontal(bool on) = 0;
    virtual bool getFlipVertical() = 0;
    virtual void setFlipVertical(bool on) = 0;
    virtual bool getExternalTrigger() = 0;
    virtual void setExternalTrigger(bool on) = 0;

    // Rates are frame durations in units of 100 ns; a failure gives -1 or false.
    virtual int64_t getCurrentActualFrameRate() = 0;
    virtual bool getFrameRateList(int32_t formatIndex, SIZE dimensions, int64_t** list, int32_t* length) = 0;
    virtual int64_t getMaxAvailableFrameRate(int32_t formatIndex, SIZE dimensions) = 0;
};

// Routes the connectors of an analogue device; reached through the device's IDShowFilter::getInterface. Types
// are PhysicalConnectorType values. All but the counts raise when the crossbar fails.
struct IDShowCrossbar : IUnknown {
    // Routes the input to the first output of its class, video or audio, that takes it, if there is one.
    virtual void autoRoute(int32_t input) = 0;
    virtual HRESULT route(int32_t input, int32_t output) = 0;
    // The input that is routed to the first output of that type.
    virtual int32_t getRoutedInputByType(int32_t outputType) = 0;
    virtual int32_t getRoutedInput(int32_t output) = 0;
    // -1 when the crossbar does not say.
    virtual int32_t getInputPinCount() = 0;
    virtual int32_t getOutputPinCount() = 0;
    virtual int32_t getInputPinType(int32_t input) = 0;
    virtual int32_t getOutputPinType(int32_t output) = 0;
};

// A camera, together with its crossbar when it has one. It is also an IDShowFilter.
struct IVideoCaptureDevice : IUnknown {
    // Forgets the video control that getVideoControl keeps.
    virtual HRESULT releaseVideoControl() = 0;
    // A new collection of the device's settings. Throws std::bad_alloc without memory, and what the category
    // map's creators raise.
    virtual Morvane::IVCDPropertyItems* getVCDPropertyItems() = 0;
    // The control of the output pin of that category, or null. Pin 0 stands in for a missing capture pin.
    // Raises when a pin has a property set but no category.
    virtual IVideoControl* getVideoControl(const GUID& pinCategory) = 0;
};

}  // namespace vnbase

namespace morvane_dll {

// The identity that a device publishes in its vendor's property sets. The texts are null when empty.
struct sHVNVidCapDevInfo {
    uint32_t prop100Value;
    wchar_t* prop100Text;
    uint64_t prop101Value;
    wchar_t* prop101Text;
    uint32_t prop103Value;
    uint32_t prop102ValueA;
    uint32_t prop102ValueB;
};

inline constexpr GUID PROPSETID_VidCapDevInfo = vnbase::guid("{17B1576B-4B1B-4E5B-A677-EA9F62033727}");
inline constexpr GUID PROPSETID_VidCapDevInfoLegacy = vnbase::guid("{C44A1A1F-0A38-11D2-8328-006097BA83AB}");

}  // namespace morvane_dll

VN_DECLARE_IID(vnbase::IVideoCaptureDevice, "{93E51252-1D40-4744-BA7F-DC345503A042}")
VN_DECLARE_IID(vnbase::IVideoControl, "{93E51252-1D40-4744-BA7F-DC345503A043}")
VN_DECLARE_IID(vnbase::IDShowCrossbar, "{93E51252-1D40-4744-BA7F-DC345503A050}")
