/*
 * Loads a copy of Morvane.dll at run time and reaches it through function pointers, so that a test
 * can start, stop and unload it apart from any other copy in the process. The constructor copies
 * the file if needed, loads it and binds four exports; the factory is then used through its
 * pointer. The remaining functions place plug-in files and measure heap use.
 */
#include "tests/morvane/LibraryCopy.h"

#include <algorithm>
#include <iterator>

#include "dsbase/Unknown.h"
#include "win32/ModuleFile.h"

namespace fs = std::filesystem;

namespace {

template <class Function>
void bind(Function*& function, const tLibrary& module, const char* name) {
    // The step through a plain function pointer type avoids a warning about casting between
    // unrelated function types.
    function = reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(module.get(), name)));
    if (!function) {
        throw std::runtime_error(std::string("not exported: ") + name);
    }
}

}  // namespace

sLibraryCopy::sLibraryCopy(const fs::path& folder, const fs::path& name) : path(folder / name) {
    if (!fs::exists(path)) {
        fs::copy_file(win32_utils::getModuleFolder(nullptr) + L"Morvane.dll", path);
    }
    module.reset(LoadLibraryW(path.c_str()));
    // The exports are C++ functions, so they are looked up by their mangled names.
    bind(init, module, "_ZN11hvn_morvane11InitMorvaneEv");
    bind(shutDown, module, "_ZN11hvn_morvane15ShutDownMorvaneEv");
    bind(root, module, "_ZN11hvn_morvane17getMorvaneDLLRep_Ev");
    bind(factory, module, "_ZN11hvn_morvane17getMorvaneFactoryEv");
}

tComPtr<vnbase::IVideoCaptureDevice> sLibraryCopy::openFirstCamera() const {
    struct sFirst final : CDelegating<CUnknown, vnbase::IDShowFactoryEnumCB> {
        bool onObject(vnbase::IDShowFactoryImpl*, vnbase::IDShowFactoryObjectInfo* info) override {
            found = info;
            // Ends the enumeration, so the first entry is the one kept.
            return false;
        }
        tComPtr<vnbase::IDShowFactoryObjectInfo> found;
    } first;
    factory().enumObjects(CLSID_VideoInputDeviceCategory, GUID_NULL, &first);
    return first.found ? queryInterface<vnbase::IVideoCaptureDevice>(adopt(first.found->create(nullptr)))
                       : nullptr;
}

void installPlugIn(const std::string& kind, const fs::path& target) {
    fs::create_directories(target.parent_path());
    fs::copy_file(fs::path(win32_utils::getModuleFolder(nullptr)) / "plugins" / (kind + ".vda"), target);
}

double heapBytesInUse() {
    HANDLE heaps[256];
    const DWORD count = std::min<DWORD>(GetProcessHeaps(std::size(heaps), heaps), std::size(heaps));
    double bytes = 0;
    for (DWORD i = 0; i < count; ++i) {
        // Keeps other threads from changing the heap during the walk.
        HeapLock(heaps[i]);
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heaps[i], &entry)) {
            bytes += (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) ? entry.cbData : 0;
        }
        HeapUnlock(heaps[i]);
    }
    return bytes;
}
