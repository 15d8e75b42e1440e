/*
 * Ties each message number to the function that answers it, in one constant array that
 * MessageTable hands out as a read-only view. The window messages come first and the control's own
 * ICM_ messages follow, in one ascending order. Handlers share a single signature, so one function
 * can serve several rows, as OnPrint does for WM_PRINT and WM_PRINTCLIENT. A new row belongs at
 * its numeric place, not beside related messages.
 */
#include "control/message_table.h"

#include "control/accessible_object.h"
#include "control/clipboard_copy.h"
#include "control/clipboard_paste.h"
#include "control/core_messages.h"
#include "control/keyboard.h"
#include "control/layout_messages.h"
#include "control/load_record.h"
#include "control/page_messages.h"
#include "control/paint_messages.h"
#include "control/save_request.h"
#include "control/block_messages.h"
#include "control/load_request.h"
#include "include/qz34_ic.h"

namespace wk::qzic {

namespace {

// Keep sorted by message number (the ICM_ numbers are in include/qz34_ic.h).
constexpr MessageRoute routes[] = {
    {WM_MOVE, OnMove},
    {WM_SIZE, OnSize},
    {WM_PAINT, OnPaint},
    {WM_ERASEBKGND, OnEraseBackground},
    {WM_GETMINMAXINFO, OnGetMinMaxInfo},
    {WM_GETOBJECT, OnGetObject},
    {WM_NCPAINT, OnNcPaint},
    {WM_KEYDOWN, OnKeyDown},
    {WM_LBUTTONDOWN, OnLButtonDown},
    {WM_LBUTTONDBLCLK, OnLButtonDblClk},
    {WM_DPICHANGED_BEFOREPARENT, OnDpiChangedBeforeParent},
    {WM_CUT, OnCut},
    {WM_COPY, OnCopy},
    {WM_PASTE, OnPaste},
    {WM_CLEAR, OnClear},
    {WM_RENDERFORMAT, OnRenderFormat},
    {WM_RENDERALLFORMATS, OnRenderAllFormats},
    {WM_DESTROYCLIPBOARD, OnDestroyClipboard},
    {WM_PRINT, OnPrint},
    {WM_PRINTCLIENT, OnPrint},
    {ICM_RESERVED_1125, OnReservedMessage},
    {ICM_GETSTYLE, OnGetStyle},
    {ICM_RESERVED_1127, OnReservedMessage},
    {ICM_SETSTYLE, OnSetStyle},
    {ICM_GETSIZE, OnSizeQuery},
    {ICM_SETSCALEMODE, OnSetScaleMode},
    {ICM_GETSCALE, OnScaleQuery},
    {ICM_RESERVED_1132, OnReservedMessage},
    {ICM_RESERVED_1133, OnReservedMessage},
    {ICM_GETFILTERPOS, OnFilterPositions},
    {ICM_GETRESOLUTION, OnGetResolution},
    {ICM_SETCLIPFORMAT, OnCopyWithFormat},
    {ICM_PASTEFROM, OnPasteFrom},
    {ICM_GETEXPORTFILTERS, OnExportFilters},
    {ICM_DRAWZOOMED, OnDrawZoomed},
    {ICM_GETSOURCE, OnGetSource},
    {ICM_LOAD, OnLoadRequest},
    {ICM_SAVE, OnSaveRequest},
    {ICM_LOADRECORD, OnLoadRecord},
    {ICM_SAVEBLOCK, OnSaveBlock},
    {ICM_BLOCKSIZE, OnBlockSize},
    {ICM_LOADBLOCKFILE, OnLoadBlockFile},
    {ICM_LOADBLOCK, OnLoadBlock},
    {ICM_DRAW, OnDrawActualSize},
    {ICM_SAVEBLOCKFILE, OnSaveBlockFile},
    {ICM_SETZOOM, OnSetZoom},
    {ICM_DRAWFRAME, OnDrawFrame},
    {ICM_GETZOOM, OnGetZoom},
    {ICM_GETDPIOVERRIDE, OnGetDpiOverride},
    {ICM_SETDPIOVERRIDE, OnSetDpiOverride},
    {ICM_GETPAGECOUNT, OnGetPageCount},
    {ICM_GETPAGE, OnGetPage},
    {ICM_SELECTPAGE, OnSelectPage},
};

// Compares each row with the one before it, so the loop starts at 1. The order must be strict:
// WM_MOVE (3) before WM_SIZE (5) passes, while 5 before 3, or the same number twice, gives false.
constexpr bool Sorted() {
    for (std::size_t i = 1; i < std::size(routes); ++i)
        if (routes[i - 1].message >= routes[i].message) return false;
    return true;
}
// Evaluated while compiling, so a misplaced or repeated row stops the build instead of leaving a
// handler that a search could miss.
static_assert(Sorted(), "the dispatcher searches the table by message number");

} // namespace

// The span points at a constant with static storage: it stays valid for the whole run, and callers
// have nothing to free.
std::span<const MessageRoute> MessageTable() noexcept { return routes; }

} // namespace wk::qzic
