#pragma once

// Whether the Windows build runs under Wine, which this project's machines
// test it on: there no window manager places or frames the windows, so the
// cases that measure where a window lands are left out with that reason.
#ifdef Q_OS_WIN
#include <windows.h>

inline bool UnderWine()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
#else
inline bool UnderWine()
{
    return false;
}
#endif
