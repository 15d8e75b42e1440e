#include "control/error_report.h"

#include "control/image_control.h"
#include "win/resources/owners.h"

namespace wk::qzic {

namespace {

// The oldest unread error and the control window that reported it.
std::uint32_t slotCode = 0;
HWND slotWindow = nullptr;

WPARAM CommandWord(HWND window, Notification code) {
    const auto id = static_cast<std::uint16_t>(::GetWindowLongPtrW(window, GWLP_ID));
    return MAKEWPARAM(id, static_cast<std::uint16_t>(code));
}

void Store(HWND window, std::uint32_t code) {
    if (code == 0) return;
    if (slotCode != 0) {
        // An unread error of a live window keeps the slot; a dead window's code passes on to
        // this one, which then tells its parent.
        if (slotWindow == window || ::IsWindow(slotWindow)) return;
        code = slotCode;
    }
    slotWindow = window;
    slotCode = code;
    // The slot is filled before the notification because SendMessageW runs the parent's handler at
    // once, and that handler may already fetch the code.
    Notify(window, Notification::Error);
}

} // namespace

void Notify(HWND window, Notification code) {
    ::SendMessageW(::GetParent(window), WM_COMMAND, CommandWord(window, code), reinterpret_cast<LPARAM>(window));
}

void PostNotify(HWND window, Notification code) {
    ::PostMessageW(::GetParent(window), WM_COMMAND, CommandWord(window, code), reinterpret_cast<LPARAM>(window));
}

void ReportError(ImageControl& control, std::uint32_t code) {
    if (code == 0) return;
    if (!ReportsFailure(control.image)) return;
    Store(control.window, code);
}

void ReportWindowError(HWND window, std::uint32_t code) { Store(window, code); }

std::uint32_t TakeErrorCode() noexcept {
    const std::uint32_t code = slotCode;
    slotCode = 0;
    slotWindow = nullptr;
    // Drops the top byte: 0x0303090E is handed out as 0x03090E.
    return code & 0xFFFFFF;
}

void ClearErrorSlot() noexcept {
    slotCode = 0;
    slotWindow = nullptr;
}

std::uint32_t CurrentExceptionCode(std::uint32_t memoryCode, std::uint32_t failureCode) noexcept {
    try {
        // Rethrows the exception being handled so the clauses can sort it by type; with none
        // active, this would end the process.
        throw;
    } catch (const ResourceFailure&) {
        return failureCode;
    } catch (const wk::exception& e) {
        return e.code;
    } catch (const std::bad_alloc&) {
        return memoryCode;
    } catch (...) {
        return failureCode;
    }
}

} // namespace wk::qzic
