// Starts the library beside it and has the example plug-in make its object; raises and catches one of the
// library's errors. Exits with 0 when both work.

#include <cstdio>

#include "vnbase/api/Morvane.h"

constexpr GUID CLSID_Mine = vnbase::guid("{9C1E5A40-6B2F-4D83-A1C7-5E0F38B2D964}");  // as the plug-in has it

int main() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    bool caught = false;
    try {
        const auto* message = reinterpret_cast<const unsigned short*>(u"A test.");
        hvn_morvane::raise_morvaneerror(message, 1, "UsePlugIn", 1,
                                        static_cast<vnbase::IDShowError*>(nullptr));
    } catch (const vnbase::IDShowError& error) {
        caught = error.getCode() == 1;
    }
    hvn_morvane::InitMorvane();
    IUnknown* const mine = hvn_morvane::getMorvaneFactory().getObjectItf(
        nullptr, vnbase::CATEGORY_InProcessObject, CLSID_Mine, nullptr);
    if (mine) {
        mine->Release();
    }
    hvn_morvane::ShutDownMorvane();
    std::fprintf(stderr, "%s%s", caught ? "" : "The library's error was not caught.\n",
                 mine ? "" : "The plug-in did not make its object.\n");
    return caught && mine ? 0 : 1;
}
