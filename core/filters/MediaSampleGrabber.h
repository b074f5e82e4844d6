#pragma once

#include <vector>

#include "dsbase/TransInPlaceFilter.h"
#include "vnbase/api/IMediaSampleGrabber.h"

// Shows each sample to a client, which also decides on the types unless a list of accepted types does.
class CMediaSampleGrabber final : public CImplements<CTransInPlaceFilter, IMediaSampleGrabber> {
public:
    static CUnknown* CreateInstance(IUnknown* outer, HRESULT* result);
    explicit CMediaSampleGrabber(IUnknown* outer);

    HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT SetCallback(IMediaSampleGrabberCB* callback) override;
    HRESULT GetCallback(IMediaSampleGrabberCB** callback) override;
    HRESULT AddAcceptedMediaTypes(const AM_MEDIA_TYPE* types, int count) override;
    HRESULT ClearAcceptedMediaTypes() override;
    HRESULT SetModifiesData(bool modifies) override;

    CBasePin* GetPin(int index) override;
    HRESULT CheckInputType(const CMediaType* type) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    HRESULT Transform(IMediaSample* sample) override;

    // For the input pin: the verdict of the list or the client on a type, and the types that they prefer.
    HRESULT checkAccepted(const CMediaType& type);
    HRESULT getPreferredType(int position, CMediaType* type);

protected:
    HRESULT finishSample(HRESULT transformResult, IMediaSample* sample) override;

private:
    // Calls the client under the lock; S_OK when there is none.
    template <class Call>
    HRESULT callClient(Call call);

    std::atomic<bool> pinsRequested_ = false;

    CCriticalSection lock_;
    std::vector<CMediaType> acceptedTypes_;
    tComPtr<IMediaSampleGrabberCB> callback_;
};
