#include "morvane/sink/FileSourceFilter.h"

#include "morvane/sink/CurrentFile.h"

using namespace vnbase;

namespace morvane_dll {
namespace {

constexpr sErrorSite kNotOpened{4, "FileSourceFilter", 33};
constexpr sErrorSite kNameUnknown{3, "FileSourceFilter", 49};

}  // namespace

CFileSourceFilter::CFileSourceFilter()
    : CImplements(CLSID_AsyncReader), source_(queryInterface<IFileSourceFilter>(innerFilter())) {}

HRESULT CFileSourceFilter::setFileName(const wchar_t* name) {
    const HRESULT hr = !name ? E_POINTER : source_ ? source_->Load(name, nullptr) : E_NOINTERFACE;
    return raiseIfFailed(hr, kNotOpened, L"Failed to open a file with the FileSourceFilter.Due to : ");
}

wchar_t* CFileSourceFilter::getFileName() {
    return getCurrentFile(source_, kNameUnknown,
                          L"Failed to get the current filename for the FileSourceFilter.Due to : ");
}

}  // namespace morvane_dll
