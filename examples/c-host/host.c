/* c-host: a window with one IC34 image control and an Open button.

   The Open button asks for a file with the common file dialog, using the filter list that the
   control itself supplies (GetFilterStringsW), and loads it through message ICM_LOAD (1626) from
   an open file handle. "+" and "-" (main keyboard or keypad) zoom in and out by 25 %, "0"
   returns to 100 %. Errors arrive as WM_COMMAND notifications ICN_ERROR and are shown in the
   title bar.

   For automated checks the same code runs without showing a window:
     c-host --filters                              prints the file-dialog filters
     c-host --snapshot OUT.bmp FILE [--keys KEYS]  loads FILE, presses the zoom keys in KEYS
                                                   (+, -, 0), writes what the control draws

   Build with mingw-w64 (from the unpacked package):
     x86_64-w64-mingw32-gcc -municode -O2 host.c -I../../include -L../../lib -lqz34_ic
                            -lcomdlg32 -lgdi32 -luser32 -mwindows -mconsole -o c-host.exe
   or with MSVC:
     cl /W4 host.c /I..\..\include ..\..\lib\qz34_ic.lib comdlg32.lib gdi32.lib user32.lib
   and put bin\qz34_ic.dll beside c-host.exe. */
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#include <windows.h>
#include <commdlg.h>

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include "qz34_ic.h"

enum {
    ID_OPEN = 1,
    ID_CONTROL = 100,
    ID_ZOOM_IN = 200,
    ID_ZOOM_OUT,
    ID_ZOOM_RESET,
    BUTTON_HEIGHT = 28
};

typedef struct Host {
    HWND frame;
    HWND open;
    HWND control;
} Host;

static Host host;

/* The rectangle of the control at 100 % zoom, in the frame's client area. */
static const RECT controlRect = {8, BUTTON_HEIGHT + 16, 328, BUTTON_HEIGHT + 256};

static void ShowStatus(const wchar_t* text) {
    wchar_t title[300];
    swprintf(title, 300, L"c-host - %ls", text);
    SetWindowTextW(host.frame, title);
}

/* Loads a file through ICM_LOAD from an open handle. Returns 0, or the error the control reported
   (0x030008 is "not a picture the control can read", which the load itself keeps silent). */
static DWORD LoadFile(const wchar_t* path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();

    ICLoadRequest request;
    ZeroMemory(&request, sizeof request);
    request.size = sizeof request;
    request.file = (ULONGLONG)(UINT_PTR)file;
    LRESULT loaded = SendMessageW(host.control, ICM_LOAD, 0, (LPARAM)&request);
    CloseHandle(file);

    DWORD code = GetICErrorCode();
    if (loaded != 1) return code ? code : ERROR_INVALID_DATA;
    /* A silent miss: the load succeeded but the control holds no picture. */
    if (SendMessageW(host.control, ICM_GETSIZE, 0, 0) == 0) return 0x030008;
    InvalidateRect(host.control, NULL, TRUE);
    return code;
}

/* ICM_SETZOOM moves and resizes the control's window from its 100 % rectangle; it does not
   repaint, so the host does. */
static void SetZoom(int percent) {
    if (percent < 25) percent = 25;
    if (percent > 800) percent = 800;
    SendMessageW(host.control, ICM_SETZOOM, (WPARAM)percent, 0);
    InvalidateRect(host.frame, NULL, TRUE);
    wchar_t text[64];
    swprintf(text, 64, L"zoom %d %%", (int)SendMessageW(host.control, ICM_GETZOOM, 0, 0));
    ShowStatus(text);
}

/* The filter list of GetFilterStringsW is already in the form OPENFILENAMEW wants (pairs of
   NUL-terminated strings, a second NUL at the end). The caller frees the block with GlobalFree. */
static HGLOBAL OpenFilters(void) { return GetFilterStringsW(); }

static void OpenWithDialog(void) {
    wchar_t path[MAX_PATH] = L"";
    HGLOBAL filters = OpenFilters();
    OPENFILENAMEW dialog;
    ZeroMemory(&dialog, sizeof dialog);
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = host.frame;
    dialog.lpstrFilter = filters ? (const wchar_t*)GlobalLock(filters) : NULL;
    dialog.lpstrFile = path;
    dialog.nMaxFile = MAX_PATH;
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    BOOL chosen = GetOpenFileNameW(&dialog);
    if (filters) {
        GlobalUnlock(filters);
        GlobalFree(filters);
    }
    if (!chosen) return;
    DWORD code = LoadFile(path);
    wchar_t text[MAX_PATH + 40];
    if (code) swprintf(text, MAX_PATH + 40, L"%ls: error 0x%06lX", path, (unsigned long)code);
    else swprintf(text, MAX_PATH + 40, L"%ls", path);
    ShowStatus(text);
}

static LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if ((HWND)lParam == host.control && HIWORD(wParam) == ICN_ERROR) {
            wchar_t text[64];
            swprintf(text, 64, L"control error 0x%06lX", (unsigned long)GetICErrorCode());
            ShowStatus(text);
            return 0;
        }
        switch (LOWORD(wParam)) {
        case ID_OPEN: OpenWithDialog(); return 0;
        case ID_ZOOM_IN: SetZoom((int)SendMessageW(host.control, ICM_GETZOOM, 0, 0) + 25); return 0;
        case ID_ZOOM_OUT: SetZoom((int)SendMessageW(host.control, ICM_GETZOOM, 0, 0) - 25); return 0;
        case ID_ZOOM_RESET: SetZoom(100); return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

static BOOL CreateHost(void) {
    WNDCLASSW wc;
    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"c-host frame";
    if (!RegisterClassW(&wc)) return FALSE;
    host.frame = CreateWindowExW(0, wc.lpszClassName, L"c-host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                 CW_USEDEFAULT, CW_USEDEFAULT, 720, 560, NULL, NULL, wc.hInstance, NULL);
    if (!host.frame) return FALSE;
    host.open = CreateWindowExW(0, L"BUTTON", L"Open...", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 8, 8, 96,
                                BUTTON_HEIGHT, host.frame, (HMENU)(UINT_PTR)ID_OPEN, wc.hInstance, NULL);
    host.control = CreateImageControl(host.frame, ID_CONTROL, &controlRect);
    if (!host.control) return FALSE;
    ShowWindow(host.control, SW_SHOW); /* controls are created hidden */
    return TRUE;
}

/* Writes a 24-bit top-down DIB section as a BMP file. */
static BOOL WriteBmp(const wchar_t* path, const void* bits, LONG width, LONG height) {
    DWORD stride = ((DWORD)width * 3 + 3) & ~3u;
    BITMAPINFOHEADER info;
    ZeroMemory(&info, sizeof info);
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = stride * (DWORD)height;
    info.biXPelsPerMeter = info.biYPelsPerMeter = 3780; /* 96 DPI */
    BITMAPFILEHEADER file;
    ZeroMemory(&file, sizeof file);
    file.bfType = 0x4D42; /* "BM" */
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + info.biSizeImage;

    FILE* out = _wfopen(path, L"wb");
    if (!out) return FALSE;
    BOOL written = fwrite(&file, sizeof file, 1, out) == 1 && fwrite(&info, sizeof info, 1, out) == 1 &&
                   fwrite(bits, info.biSizeImage, 1, out) == 1;
    return fclose(out) == 0 && written;
}

/* Has the control draw its client area into a memory bitmap (WM_PRINTCLIENT), as it would paint. */
static int Snapshot(const wchar_t* output) {
    RECT client;
    GetClientRect(host.control, &client);
    BITMAPINFO info;
    ZeroMemory(&info, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    HBITMAP bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    HDC dc = CreateCompatibleDC(NULL);
    if (!bitmap || !dc) {
        fwprintf(stderr, L"c-host: no %ldx%ld bitmap\n", client.right, client.bottom);
        return 1;
    }
    HGDIOBJ previous = SelectObject(dc, bitmap);
    SendMessageW(host.control, WM_PRINTCLIENT, (WPARAM)dc, PRF_CLIENT | PRF_ERASEBKGND);
    GdiFlush();
    DWORD code = GetICErrorCode();
    BOOL written = WriteBmp(output, bits, client.right, client.bottom);
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
    if (code) fwprintf(stderr, L"c-host: drawing reported 0x%06lX\n", (unsigned long)code);
    if (!written) fwprintf(stderr, L"c-host: %ls not written\n", output);
    return code || !written;
}

static int PrintFilters(void) {
    HGLOBAL filters = OpenFilters();
    if (!filters) return 1;
    const wchar_t* text = (const wchar_t*)GlobalLock(filters);
    while (*text) { /* name, pattern, name, pattern, ..., empty string */
        const wchar_t* pattern = text + wcslen(text) + 1;
        wprintf(L"%ls\t%ls\n", text, pattern);
        text = pattern + wcslen(pattern) + 1;
    }
    GlobalUnlock(filters);
    GlobalFree(filters);
    return 0;
}

/* The zoom keys and Ctrl+O, turned into WM_COMMAND for the frame by TranslateAcceleratorW. */
static HACCEL CreateKeys(void) {
    ACCEL keys[] = {
        {FVIRTKEY, VK_ADD, ID_ZOOM_IN},        {FVIRTKEY, VK_OEM_PLUS, ID_ZOOM_IN},
        {FVIRTKEY | FSHIFT, VK_OEM_PLUS, ID_ZOOM_IN},
        {FVIRTKEY, VK_SUBTRACT, ID_ZOOM_OUT},  {FVIRTKEY, VK_OEM_MINUS, ID_ZOOM_OUT},
        {FVIRTKEY, '0', ID_ZOOM_RESET},        {FVIRTKEY, VK_NUMPAD0, ID_ZOOM_RESET},
        {FVIRTKEY | FCONTROL, 'O', ID_OPEN},
    };
    return CreateAcceleratorTableW(keys, (int)(sizeof keys / sizeof keys[0]));
}

static void Deliver(HACCEL keys, MSG* message) {
    if (TranslateAcceleratorW(host.frame, keys, message)) return;
    TranslateMessage(message);
    DispatchMessageW(message);
}

static int RunWindow(void) {
    HACCEL keys = CreateKeys();
    ShowWindow(host.frame, SW_SHOWDEFAULT);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) Deliver(keys, &message);
    DestroyAcceleratorTable(keys);
    return (int)message.wParam;
}

/* Presses the keys of the text (+, -, 0 on the keypad) as the keyboard would: key-down messages
   through the same accelerator table as the window's message loop. */
static void PressKeys(const wchar_t* text) {
    HACCEL keys = CreateKeys();
    for (; *text; ++text) {
        WPARAM key = *text == L'+' ? VK_ADD : *text == L'-' ? VK_SUBTRACT : *text == L'0' ? VK_NUMPAD0 : 0;
        if (key) PostMessageW(host.frame, WM_KEYDOWN, key, 1);
    }
    MSG message;
    while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) Deliver(keys, &message);
    DestroyAcceleratorTable(keys);
}

int wmain(int argc, wchar_t** argv) {
    if (!CreateHost()) {
        fwprintf(stderr, L"c-host: could not create the window and the control\n");
        return 1;
    }
    if (argc == 2 && wcscmp(argv[1], L"--filters") == 0) return PrintFilters();
    if (argc >= 4 && wcscmp(argv[1], L"--snapshot") == 0) {
        DWORD code = LoadFile(argv[3]);
        if (code) {
            fwprintf(stderr, L"c-host: %ls: load failed, error 0x%06lX\n", argv[3], (unsigned long)code);
            return 1;
        }
        if (argc >= 6 && wcscmp(argv[4], L"--keys") == 0) PressKeys(argv[5]);
        return Snapshot(argv[2]);
    }
    if (argc == 2 && LoadFile(argv[1]) != 0) ShowStatus(L"the file could not be loaded");
    return RunWindow();
}
