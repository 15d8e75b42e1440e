/* Compiled for the MSVC ABI and linked by lld-link, the MSVC-compatible linker, against
   lib/qz34_ic.lib alone: no C runtime, so its exit code is the major version ICGetVersion reports. */
__declspec(dllimport) int __stdcall ICGetVersion(void);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);

void __stdcall ProbeStart(void) { ExitProcess((unsigned int)(ICGetVersion() / 100)); }
