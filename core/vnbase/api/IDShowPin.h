#pragma once

#include "vnbase/api/Guid.h"

namespace vnbase {

struct IDShowFilter;
struct IDShowPin;

// Implemented by the caller, and called on its thread during enumMediaTypes. It needs no IID.
struct IDShowPinMediaTypeCB : IUnknown {
    // For a pin without stream capabilities `index` is -1 and there are no caps. `type` is null when the pin
    // failed to give it. Answering false ends the enumeration.
    virtual bool onMediaType(IDShowPin* pin, int index, int capsSize, BYTE* caps, AM_MEDIA_TYPE* type) = 0;
};

// One DirectShow pin.
struct IDShowPin : IUnknown {
    virtual bool isConnected() = 0;
    // Connects the pins and tells the filters on both sides. False when this pin is connected already or a
    // side refuses; raises what the graph or a chain raises. With chains, call it on the output pin.
    virtual bool connect(IDShowPin* other) = 0;
    // Breaks the connection. Only the chain on this pin's side is told, so call it on a sink's input pin.
    virtual void disconnect() = 0;
    virtual PIN_DIRECTION getDirection() = 0;
    // Raises when the pin has no category.
    virtual GUID getCategory() = 0;
    virtual bool hasKsPropertySet() = 0;

    // IAMStreamControl. Each raises when the pin lacks it or the call fails.
    virtual void startAt(REFERENCE_TIME start, uint32_t cookie) = 0;
    virtual void stopAtSendExtra(REFERENCE_TIME stop, bool sendExtra, uint32_t cookie) = 0;
    virtual void stopAt(REFERENCE_TIME stop, uint32_t cookie) = 0;
    virtual void getStreamInfo(AM_STREAM_INFO* info) = 0;

    // That interface of the DirectShow pin, to be cast to its type; null when it has none.
    virtual IUnknown* getInterface(REFIID iid) = 0;

    // Offers the pin's types one by one, after resetting a capture pin to its default format. False when the
    // pin can't say how many it has. Without a callback it changes nothing and answers true.
    virtual bool enumMediaTypes(IDShowPinMediaTypeCB* callback) = 0;
    // Sets a capture pin's format, and raises when it is refused. Any other pin remembers the type for the
    // next connect on this same object.
    virtual bool setMediaType_(const AM_MEDIA_TYPE& type) = 0;
    // A capture pin's format or any other pin's connection type, for DeleteMediaType; false and null if none.
    // Throws std::bad_alloc when there is a type but no memory to hand it out.
    virtual bool getMediaType(AM_MEDIA_TYPE** type) = 0;
    // Sets a capture pin's format and answers whether it was taken. True, and nothing done, for any other
    // pin.
    virtual bool applyMediaType(const AM_MEDIA_TYPE& type) = 0;

    // Raises when the pin is not connected.
    virtual IDShowPin* getConnectedPin() = 0;
    // Null when the pin does not say; throws std::bad_alloc when it has no memory to say it.
    virtual wchar_t* getId() = 0;
    // The filter that handed the pin out or, for a pin from getConnectedPin, a new wrapper of its filter.
    virtual IDShowFilter* getFilter() = 0;
};

}  // namespace vnbase

VN_DECLARE_IID(vnbase::IDShowPin, "{5B25A5D5-E09E-4BA9-BE10-C3FC5B61829D}")
