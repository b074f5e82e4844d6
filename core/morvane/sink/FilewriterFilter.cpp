#include "morvane/sink/FilewriterFilter.h"

#include "morvane/sink/CurrentFile.h"

using namespace vnbase;

namespace morvane_dll {
namespace {

constexpr sErrorSite kNameRefused{4, "FilewriterFilter", 33};
constexpr sErrorSite kNameUnknown{3, "FilewriterFilter", 48};

}  // namespace

IUnknown* CFilewriterFilter::CreateInstance(IUnknown* outer) {
    return asUnknown(new CFilewriterFilter(outer));
}

CFilewriterFilter::CFilewriterFilter(IUnknown* outer)
    : CImplements(CLSID_FileWriter, nullptr, nullptr, outer),
      sink_(queryInterface<IFileSinkFilter2>(innerFilter())) {
    if (!sink_) {
        sink_ = queryInterface<IFileSinkFilter>(innerFilter());
    }
}

HRESULT CFilewriterFilter::setFileName(const wchar_t* name) {
    const HRESULT hr = !name ? E_POINTER : sink_ ? sink_->SetFileName(name, nullptr) : E_NOINTERFACE;
    return raiseIfFailed(hr, kNameRefused, L"Failed to set new filename for the filtewriter.Due to : ");
}

wchar_t* CFilewriterFilter::getFileName() {
    return getCurrentFile(sink_, kNameUnknown,
                          L"Failed to get the current filename for the filtewriter.Due to : ");
}

}  // namespace morvane_dll
