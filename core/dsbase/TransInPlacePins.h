#pragma once

#include "dsbase/TransformPins.h"

class CTransInPlaceFilter;

// Both pins of an in-place filter always have the same type, so each speaks for the neighbour on the other
// side: it offers that neighbour's types, accepts only what that neighbour accepts, and has the other side
// reconnected when it agrees on a new type.

class CTransInPlaceInputPin : public CTransformInputPin {
public:
    CTransInPlaceInputPin(CTransInPlaceFilter& filter, std::wstring_view name);

    HRESULT CheckMediaType(const CMediaType* type) override;
    void SetMediaType(const CMediaType& type) override;

    HRESULT EnumMediaTypes(IEnumMediaTypes** types) override;
    HRESULT GetAllocator(IMemAllocator** allocator) override;
    HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;

protected:
    HRESULT CompleteConnect(IPin* peer) override;
};

class CTransInPlaceOutputPin : public CTransformOutputPin {
public:
    CTransInPlaceOutputPin(CTransInPlaceFilter& filter, std::wstring_view name);

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT EnumMediaTypes(IEnumMediaTypes** types) override;

    // Passes the input's allocator on where that is possible, so that samples need no copy. When it does not
    // suit the receiver and `mayReconnectInput`, upstream decides again on the input's connection, which
    // passes on the receiver's requirements and allocator; upstream's choice then reaches this pin through
    // the input's NotifyAllocator.
    HRESULT decideAllocator(bool mayReconnectInput);
    HRESULT DecideAllocator() override { return decideAllocator(true); }

    // Whether samples are copied, or will be whatever allocator is agreed.
    bool copies() const;

protected:
    HRESULT AgreeMediaType(IPin* receiver, const CMediaType& partial) override;
    HRESULT CompleteConnect(IPin* receiver) override;

private:
    // Connects the input again as it was, after a reconnection that has failed on the way.
    void restoreInput(IPin* upstream, const CMediaType& type);
    bool mustCopy() const;

    // Set while this pin has upstream decide again. Changes only under the state lock, while stopped.
    bool reconnectingInput_ = false;
};
