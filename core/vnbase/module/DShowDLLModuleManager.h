#pragma once

#include <list>
#include <string>

#include "vnbase/module/DShowModuleRep_root.h"
#include "win32/Owned.h"

namespace vnbase {

// Finds, loads, binds and unloads plug-in files on behalf of a root node.
class CDShowDLLModuleManager {
public:
    explicit CDShowDLLModuleManager(CDShowModuleRep_root* owner) : owner_(owner) {}
    virtual ~CDShowDLLModuleManager();

    // The folder for the plug-ins of all programs; empty when a marker file in `libraryFolder` switches it
    // off, and when that folder is empty, since the marker can't be looked for then.
    static std::wstring getGlobalModuleFolder(const std::wstring& libraryFolder);

    // Loads the files of that extension in `folder`, which ends in a backslash. A bad file is logged and
    // skipped.
    void loadAll(const std::wstring& extension, const std::wstring& folder, const std::wstring& entryName);

    // Logs and raises when the file can't be loaded or lacks the entry. A known path is ignored.
    void load(const std::wstring& path, const std::wstring& entryName);

    // Offers binding to each loaded module that is not bound yet.
    void bindAll();

    // Frees the file of a node that has shut down.
    void unload(IDShowModuleRep* node);

protected:
    virtual void onModuleBound(IDShowModuleRep* node) = 0;

    // The module's node is released and its file is about to be freed: nothing may call into it any more.
    virtual void onModuleUnloading(HMODULE) {}

private:
    struct sModuleRecord {
        std::wstring path;
        tLibrary module;
        tGetAdapterModuleRep entry;
        tComPtr<IDShowModuleRep> rep;  // set while bound; declared last, so released while its code is there
    };

    bool bind(sModuleRecord& record) noexcept;
    static void unbind(sModuleRecord& record);

    CDShowModuleRep_root* const owner_;
    std::list<sModuleRecord> records_;
};

}  // namespace vnbase
