#pragma once

#include <vector>

#include "vnbase/module/DShowModuleRep_leaf.h"

namespace vnbase {

// The node of a module with children, in the order in which they were bound.
class CDShowModuleRep_root : public CDShowModuleRep_leaf {
public:
    using CDShowModuleRep_leaf::CDShowModuleRep_leaf;

    bool canUnload() override;
    bool unloadUnusedChildren() override;
    bool shutdown(bool force) override;
    void removeChild(IDShowModuleRep* child) override;
    IUnknown* findInterface(REFIID iid, IDShowModuleRep* exclude) override;
    bool visitModules(IDShowModuleEnum* visitor, IDShowModuleRep* exclude) override;
    bool enumInterfaces(REFIID iid, IDShowModuleEnum* visitor, IDShowModuleRep* exclude) override;

protected:
    // Forgets and unloads the module of a child that has shut down.
    virtual void unloadModule(IDShowModuleRep* child) = 0;

    // No reference is added: whoever loaded the child's module holds it.
    void addChild(IDShowModuleRep* child) { children_.push_back(child); }

private:
    void shutDownChildren(bool force);

    std::vector<IDShowModuleRep*> children_;
};

}  // namespace vnbase
