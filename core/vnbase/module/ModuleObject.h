#pragma once

#include <string>

#include "vnbase/api/IDShowModuleRep.h"

// The handle and the tree node of the module that this code is linked into. They have no lock: they change
// only while the module starts and stops.
namespace vnbase {

// No reference is added; null when there is none.
IDShowModuleRep* getModuleObject();

// Holds the node until it is replaced or the module is unloaded. A plug-in module that uses the factory query
// sets its own node here.
void setModuleObject(IDShowModuleRep* module);

// When `node` is the one held, releases it (it may then be destroyed) or forgets it without a release.
void releaseModuleObject(IDShowModuleRep* node);
void forgetModuleObject(IDShowModuleRep* node);

// Whether the module's file has been detached: its statics are destroyed, and when the process is ending, its
// threads are gone too. Only a process that ends without shutting the library down still calls into it then.
bool haveStaticsEnded();

void storeModuleHandle(HMODULE handle, bool disableThreadNotifications);

// For process detach: shuts the node down with force, releases it and forgets the handle.
void releaseModuleObject();

std::wstring getLibraryPath();
// Ends in a backslash; empty when the library's path can't be learnt whole.
std::wstring getLibraryFolder();

}  // namespace vnbase
