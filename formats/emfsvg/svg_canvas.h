#pragma once
// The SVG document being written: definitions, drawing elements grouped by their clip, and the
// ids of both, all prefixed so that two documents can be merged.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wk::qzic::emfsvg {

// One clipping step in device space: the region inside `path` (or outside it, for `exclude`).
struct ClipItem {
    std::string path;
    bool evenOdd = false;
    double dx = 0, dy = 0; // moved by OFFSETCLIPRGN after it was made
    std::uint64_t serial = 0;
};
// The clip region is the intersection of its items, oldest first; empty means unclipped.
using ClipChain = std::vector<std::shared_ptr<const ClipItem>>;

class SvgCanvas {
public:
    explicit SvgCanvas(std::string idPrefix) : prefix_(std::move(idPrefix)) {}

    std::string NewId(std::string_view kind);
    std::shared_ptr<const ClipItem> NewClip(std::string path, bool evenOdd, double dx = 0, double dy = 0);
    void Define(std::string_view element) { defs_ += element; }
    // Appends one element, inside a group that applies `clip`.
    void Draw(const ClipChain& clip, std::string_view element);
    // A mix with what is below (a blend mode) needs something below: the picture then lies on
    // white paper, as GDI draws it on a fresh page, instead of on a transparent ground.
    void NeedPaper() { paper_ = true; }
    // The whole document: `width` × `height` pixels showing the device rectangle `view`.
    std::string Finish(std::uint32_t width, std::uint32_t height, double viewX, double viewY, double viewW, double viewH);

private:
    const std::string& ClipId(const ClipItem& item);
    void CloseClip(); // the groups of the open clip

    std::string prefix_;
    std::uint64_t nextId_ = 0;
    std::uint64_t nextSerial_ = 0;
    std::string defs_;
    std::string body_;
    std::map<std::uint64_t, std::string> clipIds_; // by item serial
    std::vector<std::uint64_t> openClip_; // the clip of the group that is open in body_
    bool groupOpen_ = false;
    bool paper_ = false;
};

} // namespace wk::qzic::emfsvg
