#pragma once

#include <windows.h>
#include <dshow.h>

class CBaseFilter;
class CBasePin;

// An enumerator over CBaseFilter::GetPin. It keeps the filter alive.
HRESULT createPinEnumerator(CBaseFilter& filter, IEnumPins** out);

// An enumerator over CBasePin::GetMediaType. It keeps the pin alive.
HRESULT createMediaTypeEnumerator(CBasePin& pin, IEnumMediaTypes** out);
