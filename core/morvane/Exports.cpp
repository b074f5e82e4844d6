#include "morvane/MorvaneDLL.h"
#include "morvane/graph/MediaEvent.h"
#include "vnbase/api/Morvane.h"
#include "vnbase/error/Errors.h"
#include "vnbase/factory/FactoryQuery.h"
#include "vnbase/module/ModuleObject.h"

using namespace vnbase;
using morvane_dll::CMorvaneDLL;

namespace {

// It has no floor, and a start that raises keeps its increment: callers pair the two calls whatever happens.
uint32_t initCount = 0;

const wchar_t* asWideText(const unsigned short* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

}  // namespace

namespace hvn_morvane {

void InitMorvane() {
    if (initCount++ != 0) {
        return;
    }
    if (IDShowModuleRep* survivor = getModuleObject()) {
        static_cast<CMorvaneDLL*>(survivor)->bindAll();
    } else {
        setModuleObject(makeObject<CMorvaneDLL>().get());
    }
}

void ShutDownMorvane() {
    if (--initCount == 0 && getModuleObject() && getModuleObject()->shutdown(false)) {
        morvane_dll::stopMediaEventThread();
        setModuleObject(nullptr);
    }
}

IDShowModuleRep* getMorvaneDLLRep_() {
    return getModuleObject();
}

IDShowFactoryQuery& getMorvaneFactory() {
    return getFactoryQuery();
}

void raise_morvaneerror(const unsigned short* message, uint32_t code, const char* sourceFile, uint32_t line,
                        IDShowError* inner) {
    raiseError(asWideText(message), code, sourceFile, line, inner);
}

void raise_morvaneerror(const unsigned short* message, uint32_t code, const char* sourceFile, uint32_t line,
                        IDShowError& inner) {
    raiseErrorWithInner(asWideText(message), code, sourceFile, line, inner);
}

bool testMorvaneInstall(bool) {
    return true;
}

}  // namespace hvn_morvane

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) {
        storeModuleHandle(instance, true);
    } else if (reason == DLL_PROCESS_DETACH) {
        morvane_dll::abandonMediaEventThread();
        try {
            releaseModuleObject();
        } catch (...) {
            // From a plug-in module. Nothing may be thrown into the loader.
        }
    }
    return TRUE;
}
