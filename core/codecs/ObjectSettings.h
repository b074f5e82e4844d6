#pragma once

#include <cstdint>

#include "win32/ComPtr.h"
#include "win32/Owned.h"

// Saving, loading and showing the settings of any COM object. Its IPersistStream is used or, lacking that,
// its IPersistStreamInit.
namespace codec_adapter {

bool hasPersistStream(const tComPtr<IUnknown>& object);

HRESULT saveToStream(IStream* stream, IUnknown& object, bool clearDirty);
HRESULT loadFromStream(IStream* stream, IUnknown& object);

// The length is that of the stream's memory, which can exceed what the object wrote. Stored settings have it
// so. Both results are written only on success.
HRESULT saveObjectToMemory(tTaskMem<BYTE>& block, uint64_t& length, const tComPtr<IUnknown>& object);
HRESULT loadObjectFromMemory(const void* block, uint32_t length, const tComPtr<IUnknown>& object);

// Shows the object's property pages as a modal dialog; false when it has none or they can't be shown.
bool showPropertyFrame(const tComPtr<IUnknown>& object, HWND parent);

}  // namespace codec_adapter
