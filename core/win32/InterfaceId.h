#pragma once

#include <windows.h>
#include <dshow.h>

template <class I>
const IID& iidOf() noexcept {
    return __uuidof(I);
}

// MinGW-w64 declares these without a __uuidof.
template <>
inline const IID& iidOf<IAMAnalogVideoDecoder>() noexcept {
    return IID_IAMAnalogVideoDecoder;
}
template <>
inline const IID& iidOf<IAMStats>() noexcept {
    return IID_IAMStats;
}
template <>
inline const IID& iidOf<IGraphConfig>() noexcept {
    return IID_IGraphConfig;
}
template <>
inline const IID& iidOf<IMediaEventEx>() noexcept {
    return IID_IMediaEventEx;
}
template <>
inline const IID& iidOf<IVideoWindow>() noexcept {
    return IID_IVideoWindow;
}
template <>
inline const IID& iidOf<IAMVfwCompressDialogs>() noexcept {
    return IID_IAMVfwCompressDialogs;
}
