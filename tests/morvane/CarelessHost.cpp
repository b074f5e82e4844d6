// A program that ends, or first unloads the library, while a graph is streaming and nothing has been shut
// down. Arguments: the folder with the library, and "exit" or "unload".

#include <cstdlib>

#include "rig/Camera.h"
#include "tests/morvane/LibraryCopy.h"
#include "vnbase/api/IDShowFilter.h"
#include "vnbase/api/IDShowFilterGraph.h"
#include "vnbase/api/IDShowPin.h"
#include "vnbase/api/ObjectIds.h"
#include "win32/MissingDeclarations.h"

using namespace vnbase;

int main(int, char** argv) {
    const std::string_view ending = argv[2];
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    rig::CCamera camera;
    sLibraryCopy library(argv[1]);
    library.init();

    const auto graph = library.create<IDShowFilterGraph>(CATEGORY_InProcessObject, CLSID_DShowFilterGraph);
    const CLSID cameraClass = guid("{6D5A9999-3C41-4E7B-8F20-9B1E7C44A2D0}");
    const rig::CServedClass served(cameraClass, [&](IUnknown*) { return camera.createFilter().detach(); });
    const tComPtr<IDShowFilter> line[] = {
        library.create<IDShowFilter>(CATEGORY_DShowFilterByCLSID, cameraClass),
        library.create<IDShowFilter>(CATEGORY_InProcessObject, CLSID_MediaSampleGrabber),
        library.create<IDShowFilter>(CATEGORY_DShowFilterByCLSID, CLSID_NullRenderer),
    };
    for (size_t i = 0; i < std::size(line); ++i) {
        graph->attachFilter(line[i].get());
        if (i > 0) {
            adopt(line[i - 1]->getOutputPin_(0))->connect(adopt(line[i]->getInputPin_(0)).get());
        }
    }
    graph->start();
    if (ending == "unload") {
        library.module.reset();
    }
    // Frames still pass through the library's filter.
    const bool streams = camera.capture(3);
    camera.request(1000);
    std::exit(streams ? 0 : 1);
}
