#pragma once

#include <filesystem>

#include "vnbase/api/IDShowFactory.h"
#include "vnbase/api/IDShowModuleRep.h"
#include "vnbase/api/IVideoCaptureDevice.h"
#include "win32/ComPtr.h"
#include "win32/Owned.h"

// A copy of Morvane.dll in a folder of its own, loaded at run time: for plug-in files, and for unloading.
struct sLibraryCopy {
    // Copies the library into `folder` under `name` unless it is there already.
    explicit sLibraryCopy(const std::filesystem::path& folder,
                          const std::filesystem::path& name = "Morvane.dll");

    template <class I>
    tComPtr<I> create(const GUID& category, const GUID& clsid) const {
        return queryInterface<I>(adopt(factory().getObjectItf(nullptr, category, clsid, nullptr)));
    }
    // The first camera that this copy lists, opened; null when it lists none.
    tComPtr<vnbase::IVideoCaptureDevice> openFirstCamera() const;

    const std::filesystem::path path;
    tLibrary module;
    void (*init)();
    void (*shutDown)();
    vnbase::IDShowModuleRep* (*root)();
    vnbase::IDShowFactoryQuery& (*factory)();
};

// Puts the test plug-in of that kind at `target`.
void installPlugIn(const std::string& kind, const std::filesystem::path& target);

// The bytes in use in all of the process's heaps.
double heapBytesInUse();
