/*
 * Attaches the library when a process loads it, where a failure makes the load fail, and detaches
 * it at unload.
 */
#include "control/window_class.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return wk::qzic::AttachLibrary(module) ? TRUE : FALSE;
    case DLL_PROCESS_DETACH:
        wk::qzic::DetachLibrary();
        return TRUE;
    default:
        return TRUE;
    }
}
