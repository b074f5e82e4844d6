#include "codecs/ObjectSettings.h"

#include <olectl.h>

#include <cstring>
#include <tuple>

#include "win32/Persistence.h"

namespace codec_adapter {
namespace {

using tGlobalMemory = tOwned<HGLOBAL, GlobalFree>;

// Hands `use` the address of `memory` while that is locked. Memory of no length has none and counts as done.
template <class Use>
bool withLocked(HGLOBAL memory, size_t length, Use use) {
    void* bytes = length > 0 ? GlobalLock(memory) : nullptr;
    if (bytes) {
        use(bytes);
        GlobalUnlock(memory);
    }
    return bytes || length == 0;
}

}  // namespace

bool hasPersistStream(const tComPtr<IUnknown>& object) {
    return object && SUCCEEDED(withPersistStream(*object, [](auto&) { return S_OK; }));
}

HRESULT saveToStream(IStream* stream, IUnknown& object, bool clearDirty) {
    return withPersistStream(object, [&](auto& persist) { return persist.Save(stream, clearDirty); });
}

HRESULT loadFromStream(IStream* stream, IUnknown& object) {
    return withPersistStream(object, [&](auto& persist) { return persist.Load(stream); });
}

HRESULT saveObjectToMemory(tTaskMem<BYTE>& block, uint64_t& length, const tComPtr<IUnknown>& object) {
    if (!object) {
        return E_POINTER;
    }
    tComPtr<IStream> stream;
    HGLOBAL memory = nullptr;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    if (SUCCEEDED(hr)) {
        hr = saveToStream(stream.get(), *object, false);
    }
    if (SUCCEEDED(hr)) {
        hr = GetHGlobalFromStream(stream.get(), &memory);
    }
    if (FAILED(hr)) {
        return hr;
    }
    const size_t size = GlobalSize(memory);
    auto copy = allocateTaskMem<BYTE>(size);
    if (!copy || !withLocked(memory, size, [&](void* bytes) { std::memcpy(copy.get(), bytes, size); })) {
        return E_OUTOFMEMORY;
    }
    block = std::move(copy);
    length = size;
    return S_OK;
}

HRESULT loadObjectFromMemory(const void* block, uint32_t length, const tComPtr<IUnknown>& object) {
    if (!object || (!block && length > 0)) {
        return E_POINTER;
    }
    tGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, length));
    if (!memory ||
        !withLocked(memory.get(), length, [&](void* bytes) { std::memcpy(bytes, block, length); })) {
        return E_OUTOFMEMORY;
    }
    tComPtr<IStream> stream;
    if (const HRESULT hr = CreateStreamOnHGlobal(memory.get(), TRUE, stream.put()); FAILED(hr)) {
        return hr;
    }
    std::ignore = memory.detach();  // the stream frees it
    return loadFromStream(stream.get(), *object);
}

bool showPropertyFrame(const tComPtr<IUnknown>& object, HWND parent) {
    constexpr UINT kPosition = 30;
    const auto specify = queryInterface<ISpecifyPropertyPages>(object);
    CAUUID pages{};
    if (!specify || FAILED(specify->GetPages(&pages))) {
        return false;
    }
    const tTaskMem<GUID> classes(pages.pElems);
    IUnknown* shown = object.get();
    return pages.cElems > 0 && classes &&
           SUCCEEDED(OleCreatePropertyFrame(parent, kPosition, kPosition, nullptr, 1, &shown, pages.cElems,
                                            classes.get(), 0, 0, nullptr));
}

}  // namespace codec_adapter
