/* demo-host: creates a parent window with one image control and reports what it did. */
#include <stdio.h>

#include <windows.h>

#include "qz34_ic.h"

/* Written by ParentProc while a message is being handled and read by `main` afterwards; 0 means
   that no notification has come in. */
static UINT lastNotification;

static LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    /* A nonzero lParam is the handle of the sending control; menus and accelerators send
       WM_COMMAND with 0 there. The notification code is the high word of wParam. */
    if (message == WM_COMMAND && lParam) lastNotification = HIWORD(wParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

int main(void) {
    WNDCLASSW wc = {0};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = L"DemoHostParent";
    RegisterClassW(&wc);
    HWND parent = CreateWindowW(wc.lpszClassName, L"demo host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, NULL, NULL,
                                wc.hInstance, NULL);
    if (!parent) {
        printf("demo-host: could not create the parent window\n");
        return 1;
    }
    printf("qz34_ic version %d\n", ICGetVersion());

    /* A RECT holds edges, not a size: 330 - 10 by 250 - 10 gives 320 × 240. */
    RECT rect = {10, 10, 330, 250};
    HWND control = CreateImageControl(parent, 101, &rect);
    if (!control) {
        printf("demo-host: CreateImageControl failed\n");
        return 1;
    }
    wchar_t className[32];
    GetClassNameW(control, className, 32);
    RECT client;
    GetClientRect(control, &client);
    printf("created control: class %ls, id %d, client %ldx%ld\n", className, GetDlgCtrlID(control), client.right,
           client.bottom);
    printf("style word: 0x%lX\n", (unsigned long)SendMessageW(control, ICM_GETSTYLE, 0, 0));

    /* SendMessageW returns after the control has handled the message, so a notification sent
       meanwhile has already reached ParentProc. There is no message loop, so a posted one would
       not show up. */
    SendMessageW(control, ICM_RESERVED_1125, 0, 0);
    printf("reserved message 1125: notification 0x%X, error code 0x%06lX\n", lastNotification,
           (unsigned long)GetICErrorCode());

    /* The control goes first because destroying the parent also destroys its children, which would
       leave this handle stale. */
    DestroyWindow(control);
    DestroyWindow(parent);
    printf("control destroyed\n");
    return 0;
}
