// A program that uses every kind of test plug-in and then ends, in order or abruptly. Arguments: the folder
// with the library and the plug-ins, and "order" or "abrupt". It exits with 0 when all went as it should.

#include <cstdlib>

#include "tests/morvane/LibraryCopy.h"
#include "tests/plugins/PlugInIds.h"
#include "vnbase/api/IDShowError.h"
#include "vnbase/api/IDShowFilter.h"
#include "vnbase/api/ObjectIds.h"

using namespace vnbase;

int main(int, char** argv) {
    const std::string_view ending = argv[2];
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const sLibraryCopy library(argv[1]);
    library.init();

    tComPtr<IDShowError> kept;
    try {
        library.create<IUnknown>(CATEGORY_InProcessObject, kPlugInRaisesClass);
    } catch (const IDShowError& error) {
        kept = adopt(error.clone());
    }
    auto filter = library.create<IDShowFilter>(CATEGORY_InProcessObject, CLSID_MediaSampleGrabberSink);
    if (!kept || !filter) {
        return 1;
    }
    if (ending == "abrupt") {
        std::exit(0);
    }
    kept.releaseInterface();
    filter.releaseInterface();
    library.shutDown();
    return library.root() ? 2 : 0;
}
