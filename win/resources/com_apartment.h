#pragma once
// COM is entered and left around each imaging-component operation; nothing COM outlives it.
#include <objbase.h>

namespace wk::qzic {

inline bool InitCom() noexcept {
    const HRESULT hr = ::CoInitialize(nullptr);
    return hr == S_OK || hr == S_FALSE;
}
inline void DoneCom() noexcept { ::CoUninitialize(); }

// Enters the apartment for a scope and leaves it only when entering succeeded.
class ComScope {
public:
    ComScope() noexcept : entered_(InitCom()) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (entered_) DoneCom();
    }
    bool entered() const noexcept { return entered_; }

private:
    bool entered_;
};

} // namespace wk::qzic
