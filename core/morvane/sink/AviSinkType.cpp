#include "morvane/sink/AviSinkType.h"

#include "vnbase/factory/FactoryQuery.h"
#include "win32/Strings.h"

using namespace vnbase;

namespace morvane_dll {
namespace {

constexpr sLogSite kLogNoWriter{"AviSinkType", 53};
constexpr sErrorSite kNoWriter{5, "AviSinkType", 54};

}  // namespace

IUnknown* CAviSinkType::CreateInstance() {
    return asUnknown(new CAviSinkType);
}

wchar_t* CAviSinkType::getDefaultExtension() {
    return win32_utils::copyToTaskMem(L"avi");
}

void CAviSinkType::buildChain(IDShowFilterGraph* graph) {
    CFileWriterSinkBase_Codec::buildChain(graph);
    try {
        const auto writer = createInProcessFilter(CATEGORY_SinkHelper, CLSID_AviFileWriter);
        // A sink that is attached already keeps the writer that it has.
        if (SUCCEEDED(pushBack(writer.get()))) {
            writer_ = writer;
        }
    } catch (const IDShowError& error) {
        failBuild(kLogNoWriter, kNoWriter, error);
    }
}

void CAviSinkType::removeFromGraph() {
    CFileWriterSinkBase_Codec::removeFromGraph();
    if (SUCCEEDED(clearAfterRemoval())) {
        writer_.releaseInterface();
    }
}

HRESULT CAviSinkType::passFileName(const std::wstring& name) {
    if (!writer_) {
        return S_FALSE;
    }
    const auto file = queryInterface<IFileConfig>(writer_);
    return file ? file->setFileName(name.c_str()) : E_UNEXPECTED;
}

}  // namespace morvane_dll
