#pragma once

#include "vnbase/sink/FileWriterSinkBase_Codec.h"

namespace morvane_dll {

// Records into an AVI file. Its members are put together anew each time it is attached.
class CAviSinkType final : public vnbase::CFileWriterSinkBase_Codec {
public:
    static IUnknown* CreateInstance();

    wchar_t* getDefaultExtension() override;
    void removeFromGraph() override;

private:
    void buildChain(vnbase::IDShowFilterGraph* graph) override;
    HRESULT passFileName(const std::wstring& name) override;

    tComPtr<vnbase::IDShowFilter> writer_;
};

}  // namespace morvane_dll
