#pragma once

// The exports of Morvane.dll, and with them every interface that a caller sees.

#include "vnbase/api/IBasicVideoTransformFilter.h"
#include "vnbase/api/ICodecFilter.h"
#include "vnbase/api/IDShowError.h"
#include "vnbase/api/IDShowFactory.h"
#include "vnbase/api/IDShowFilter.h"
#include "vnbase/api/IDShowFilterGraph.h"
#include "vnbase/api/IDShowModuleRep.h"
#include "vnbase/api/IDShowPin.h"
#include "vnbase/api/IDynamicChain.h"
#include "vnbase/api/IFileConfig.h"
#include "vnbase/api/ILogUtil.h"
#include "vnbase/api/IMediaSampleGrabber.h"
#include "vnbase/api/IMediaSampleTransform.h"
#include "vnbase/api/IOverlayBitmap.h"
#include "vnbase/api/ISinkTypes.h"
#include "vnbase/api/IVCDProperty.h"
#include "vnbase/api/IVideoCaptureDevice.h"
#include "vnbase/api/ObjectIds.h"
#include "vnbase/api/VCDPropertyIds.h"

#ifdef Morvane_EXPORTS
#define MORVANE_API __declspec(dllexport)
#else
#define MORVANE_API __declspec(dllimport)
#endif

namespace hvn_morvane {

// The first call starts the library and loads the plug-in modules; later ones only count. Pair every call,
// even one that raised, with ShutDownMorvane. Call neither from DllMain, nor while another thread uses the
// library.
MORVANE_API void InitMorvane();

// The last call shuts the library down, unless one of its objects is still alive.
MORVANE_API void ShutDownMorvane();

// The root of the module tree, without a reference; null while the library is shut down.
MORVANE_API vnbase::IDShowModuleRep* getMorvaneDLLRep_();

// The way to every object. The same query is answered at all times.
MORVANE_API vnbase::IDShowFactoryQuery& getMorvaneFactory();

// Throws an IDShowError with these values; `message` is UTF-16. An inner error given by pointer, which may be
// null, is shared. One given by reference is cloned, so that is the form for an error that was just caught.
[[noreturn]] MORVANE_API void raise_morvaneerror(const unsigned short* message, uint32_t code,
                                                 const char* sourceFile, uint32_t line,
                                                 vnbase::IDShowError* inner);
[[noreturn]] MORVANE_API void raise_morvaneerror(const unsigned short* message, uint32_t code,
                                                 const char* sourceFile, uint32_t line,
                                                 vnbase::IDShowError& inner);

// Answers true: a call that succeeds shows that the DLL can be loaded.
MORVANE_API bool testMorvaneInstall(bool);

}  // namespace hvn_morvane

namespace morvane_dll {

// Fills `info` from the device's vendor property sets, and answers whether the newer set gave anything. The
// two prop102 fields are left as they were unless they are read. Never raises.
MORVANE_API bool getHVNDeviceInfo(vnbase::IDShowFilter& device, sHVNVidCapDevInfo& info);

}  // namespace morvane_dll
