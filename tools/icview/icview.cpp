// icview: a small host of the image control.
//   icview FILE [--page N]
//   icview --snapshot OUT.png FILE [--zoom N] [--size WxH] [--page N]
//   icview --paste OUT.png [--zoom N] [--size WxH]
//   icview --save OUT FILE [--format N] [--quality Q] [--size WxH --displayed] [--page N]
// Pages count from 1; PageUp and PageDown turn them in the viewer.
#include "tools/icview/save.h"
#include "tools/icview/snapshot.h"
#include "tools/icview/viewer.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace {

// Returns the exit code for wrong usage, so main can end with it directly.
int Usage() {
    std::fwprintf(stderr, L"usage: icview FILE [--page N]\n"
                          L"       icview --snapshot OUT.png FILE [--zoom N] [--size WxH] [--page N]\n"
                          L"       icview --paste OUT.png [--zoom N] [--size WxH]\n"
                          L"       icview --save OUT FILE [--format N] [--quality Q] [--size WxH --displayed] [--page N]\n");
    return 2;
}

// Accepts decimal numbers from 1 to 100000 and nothing after them: "12x" stops at the x, "0" and
// "-3" are too small, and a number too long for a long is clamped by wcstol to its maximum and
// fails the upper limit.
std::optional<int> Number(const std::wstring& text) {
    wchar_t* end = nullptr;
    const long value = std::wcstol(text.c_str(), &end, 10);
    if (text.empty() || *end != L'\0' || value <= 0 || value > 100000) return std::nullopt;
    return static_cast<int>(value);
}

// Splits at the first x, so "640x480" gives 640 and 480. In "640x480x2" the second part is
// "480x2", which Number refuses, and a missing side is refused as empty text.
std::optional<SIZE> Size(const std::wstring& text) {
    const std::size_t x = text.find_first_of(L"xX");
    if (x == std::wstring::npos) return std::nullopt;
    const auto w = Number(text.substr(0, x)), h = Number(text.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return SIZE{*w, *h};
}

// With `paste` no input file is taken: the picture comes from the clipboard.
std::optional<icview::SnapshotOptions> ParseSnapshot(const std::vector<std::wstring>& args, bool paste) {
    // The caller has checked that args[1] exists; args[0] is the mode switch and is not looked at
    // again.
    icview::SnapshotOptions options;
    options.output = args[1];
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::wstring& arg = args[i];
        // An option in last place has no value, matches none of the option branches and, as it
        // starts with two dashes, is not taken for a file name either, so parsing fails.
        const bool hasValue = i + 1 < args.size();
        if (arg == L"--zoom" && hasValue) {
            // Stepping i here consumes the value, so the loop does not meet it again as an
            // argument.
            const auto zoom = Number(args[++i]);
            if (!zoom) return std::nullopt;
            options.zoom = *zoom;
        } else if (arg == L"--size" && hasValue) {
            options.size = Size(args[++i]);
            if (!options.size) return std::nullopt;
        } else if (arg == L"--page" && hasValue && !paste) {
            const auto page = Number(args[++i]);
            if (!page) return std::nullopt;
            options.page = *page;
        } else if (!paste && options.input.empty() && arg.rfind(L"--", 0) != 0) {
            // Only the first plain argument gets here; a second one finds the input already set
            // and fails the parse.
            options.input = arg;
        } else {
            return std::nullopt;
        }
    }
    // Input and mode must agree: a snapshot without a file gives true against false and fails,
    // while a paste without one gives true against true and passes.
    if (options.input.empty() != paste) return std::nullopt;
    return options;
}

std::optional<icview::SaveOptions> ParseSave(const std::vector<std::wstring>& args) {
    icview::SaveOptions options;
    options.output = args[1];
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::wstring& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        // The three numeric options share one check, and the conditional below selects the field
        // that receives the value. Number refuses 0, so "--format 0" is an error and cannot be
        // used to ask Save for the format of the file name.
        if ((arg == L"--format" || arg == L"--quality" || arg == L"--page") && hasValue) {
            const auto value = Number(args[++i]);
            if (!value) return std::nullopt;
            (arg == L"--format" ? options.format : arg == L"--page" ? options.page : options.quality) = *value;
        } else if (arg == L"--size" && hasValue) {
            options.size = Size(args[++i]);
            if (!options.size) return std::nullopt;
        } else if (arg == L"--displayed") {
            // A plain switch that takes no value, so i is not moved on. It is accepted with or
            // without --size.
            options.displayed = true;
        } else if (options.input.empty() && arg.rfind(L"--", 0) != 0) {
            options.input = arg;
        } else {
            return std::nullopt;
        }
    }
    if (options.input.empty()) return std::nullopt;
    return options;
}

} // namespace

// The arguments are taken from the wide command line, so file names outside the ANSI code page
// survive.
int main() {
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!argv) return Usage();
    // Skips the program name and copies the strings, which lets the block from CommandLineToArgvW
    // be freed straight away.
    const std::vector<std::wstring> args(argv + 1, argv + count);
    ::LocalFree(argv);
    // rfind with position 0 tests only the start of the text, so this means "does not begin with
    // two dashes".
    if (args.size() == 1 && args[0].rfind(L"--", 0) != 0) return icview::View(args[0]);
    if (args.size() == 3 && args[0].rfind(L"--", 0) != 0 && args[1] == L"--page") {
        // A bad page number falls through. The modes below need a leading switch, so the run ends
        // in the usage text.
        if (const auto page = Number(args[2])) return icview::View(args[0], *page);
    }
    // The length is tested first because the parser reads args[1] unchecked. Three arguments are
    // the least for switch, output and input; a paste has no input and needs two.
    if (args.size() >= 3 && args[0] == L"--snapshot") {
        if (const auto options = ParseSnapshot(args, false)) return icview::Snapshot(*options);
    }
    if (args.size() >= 2 && args[0] == L"--paste") {
        if (const auto options = ParseSnapshot(args, true)) return icview::Snapshot(*options);
    }
    if (args.size() >= 3 && args[0] == L"--save") {
        if (const auto options = ParseSave(args)) return icview::Save(*options);
    }
    return Usage();
}
