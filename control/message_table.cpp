#include "control/message_table.h"

#include "control/core_messages.h"
#include "control/layout_messages.h"
#include "control/paint_messages.h"
#include "control/save_request.h"
#include "image/block_messages.h"
#include "image/load_request.h"

namespace wk::qzic {

namespace {

// Keep sorted by message number.
constexpr MessageRoute routes[] = {
    {WM_MOVE, OnMove},                  // 0x0003
    {WM_SIZE, OnSize},                  // 0x0005
    {WM_PAINT, OnPaint},                // 0x000F
    {WM_ERASEBKGND, OnEraseBackground}, // 0x0014
    {WM_GETMINMAXINFO, OnGetMinMaxInfo}, // 0x0024
    {WM_NCPAINT, OnNcPaint},            // 0x0085
    {WM_DPICHANGED_BEFOREPARENT, OnDpiChangedBeforeParent}, // 0x02E2
    {WM_CLEAR, OnClear},                // 0x0303
    {WM_PRINT, OnPrint},                // 0x0317
    {WM_PRINTCLIENT, OnPrint},          // 0x0318
    {0x0465, OnReservedMessage},        // 1125
    {0x0466, OnGetStyle},               // 1126
    {0x0467, OnReservedMessage},        // 1127
    {0x0468, OnSetStyle},               // 1128
    {0x0469, OnSizeQuery},              // 1129
    {0x046A, OnSetScaleMode},           // 1130
    {0x046B, OnScaleQuery},             // 1131
    {0x046C, OnReservedMessage},        // 1132
    {0x046D, OnReservedMessage},        // 1133
    {0x046E, OnFilterPositions},        // 1134
    {0x046F, OnGetResolution},          // 1135
    {0x0472, OnExportFilters},          // 1138
    {0x04C8, OnDrawZoomed},             // 1224
    {0x0658, OnGetSource},              // 1624
    {0x065A, OnLoadRequest},            // 1626
    {0x065B, OnSaveRequest},            // 1627
    {0x07E8, OnSaveBlock},              // 2024
    {0x07E9, OnBlockSize},              // 2025
    {0x07EA, OnLoadBlockFile},          // 2026
    {0x07EB, OnLoadBlock},              // 2027
    {0x07EC, OnDrawActualSize},         // 2028
    {0x07ED, OnSaveBlockFile},          // 2029
    {0x07EE, OnSetZoom},                // 2030
    {0x07F1, OnDrawFrame},              // 2033
    {0x07F6, OnGetZoom},                // 2038
    {0x085A, OnGetDpiOverride},         // 2138
    {0x085B, OnSetDpiOverride},         // 2139
};

constexpr bool Sorted() {
    for (std::size_t i = 1; i < std::size(routes); ++i)
        if (routes[i - 1].message >= routes[i].message) return false;
    return true;
}
static_assert(Sorted(), "the dispatcher searches the table by message number");

} // namespace

std::span<const MessageRoute> MessageTable() noexcept { return routes; }

} // namespace wk::qzic
