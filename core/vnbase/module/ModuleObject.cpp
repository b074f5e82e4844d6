/*
 * Holds the module's handle and one counted reference to its tree node in plain statics. The node
 * changes hands through setModuleObject, which balances the count, while forgetModuleObject only
 * clears the pointer, for a node that is already being destroyed.
 */
#include "vnbase/module/ModuleObject.h"

#include "win32/ComPtr.h"
#include "win32/ModuleFile.h"

namespace vnbase {
namespace {

HMODULE moduleHandle = nullptr;

// Carries one reference. A plain pointer, so that it can still be read after the static destructors have run.
IDShowModuleRep* moduleObject = nullptr;

bool staticsEnded = false;

const struct sExitCleanUp {
    ~sExitCleanUp() {
        setModuleObject(nullptr);
        // Set after the release above, so a node that this release destroys still finds
        // haveStaticsEnded false and releases its factory in the normal way.
        staticsEnded = true;
    }
} exitCleanUp;

}  // namespace

IDShowModuleRep* getModuleObject() {
    return moduleObject;
}

void setModuleObject(IDShowModuleRep* module) {
    // The new node is referenced before the old one is released, and the old one goes only at the
    // end of the scope, when moduleObject no longer points to it. A destructor that runs then and
    // calls forgetModuleObject leaves the new node alone.
    const auto old = adopt(std::exchange(moduleObject, tComPtr(module).detach()));
}

void releaseModuleObject(IDShowModuleRep* node) {
    if (moduleObject == node) {
        setModuleObject(nullptr);
    }
}

void forgetModuleObject(IDShowModuleRep* node) {
    if (moduleObject == node) {
        moduleObject = nullptr;
    }
}

bool haveStaticsEnded() {
    return staticsEnded;
}

void storeModuleHandle(HMODULE handle, bool disableThreadNotifications) {
    moduleHandle = handle;
    if (disableThreadNotifications) {
        DisableThreadLibraryCalls(handle);
    }
}

void releaseModuleObject() {
    if (moduleObject) {
        moduleObject->shutdown(true);
        // A node with a parent may already have let go of itself during shutdown; this call then
        // finds null and releases nothing.
        setModuleObject(nullptr);
    }
    moduleHandle = nullptr;
}

std::wstring getLibraryPath() {
    return win32_utils::getModuleFileName(moduleHandle);
}

std::wstring getLibraryFolder() {
    return win32_utils::getModuleFolder(moduleHandle);
}

}  // namespace vnbase
