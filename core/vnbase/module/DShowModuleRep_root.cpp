#include "vnbase/module/DShowModuleRep_root.h"

#include <algorithm>

namespace vnbase {

// The tree never frees the root's own file, so an error that the root's module made may outlive a shut-down.
bool CDShowModuleRep_root::canUnload() {
    return holdsOnlyItsOwnObjects() && std::ranges::all_of(children_, &IDShowModuleRep::canUnload);
}

void CDShowModuleRep_root::shutDownChildren(bool force) {
    // A copy, since a child that shuts down takes itself off the list.
    for (IDShowModuleRep* child : std::vector(children_)) {
        if (child->shutdown(force) || force) {
            // A node of a plug-in's own making may not have done so, and its code is about to go.
            removeChild(child);
            unloadModule(child);
        }
    }
}

bool CDShowModuleRep_root::unloadUnusedChildren() {
    shutDownChildren(false);
    return children_.empty();
}

bool CDShowModuleRep_root::shutdown(bool force) {
    if (force) {
        shutDownChildren(true);
    } else if (!unloadUnusedChildren()) {
        return false;
    }
    return CDShowModuleRep_leaf::shutdown(force);
}

void CDShowModuleRep_root::removeChild(IDShowModuleRep* child) {
    if (const auto entry = std::ranges::find(children_, child); entry != children_.end()) {
        children_.erase(entry);
    }
}

IUnknown* CDShowModuleRep_root::findInterface(REFIID iid, IDShowModuleRep* exclude) {
    IUnknown* found = CDShowModuleRep_leaf::findInterface(iid, exclude);
    for (IDShowModuleRep* child : children_) {
        if (!found && child != exclude) {
            found = child->findInterface(iid, this);
        }
    }
    return found;
}

// In both walks, one that climbs from here comes down again from the top and covers the children then.
bool CDShowModuleRep_root::visitModules(IDShowModuleEnum* visitor, IDShowModuleRep* exclude) {
    if (!visitor) {
        return true;
    }
    const auto visit = [&](IDShowModuleRep* child) { return child->visitModules(visitor, this); };
    return CDShowModuleRep_leaf::visitModules(visitor, exclude) &&
           (climbs(exclude) || std::ranges::all_of(children_, visit));
}

bool CDShowModuleRep_root::enumInterfaces(REFIID iid, IDShowModuleEnum* visitor, IDShowModuleRep* exclude) {
    if (!visitor) {
        return true;
    }
    const auto visit = [&](IDShowModuleRep* child) { return child->enumInterfaces(iid, visitor, this); };
    return CDShowModuleRep_leaf::enumInterfaces(iid, visitor, exclude) &&
           (climbs(exclude) || std::ranges::all_of(children_, visit));
}

}  // namespace vnbase
