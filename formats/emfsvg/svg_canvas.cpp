/*
 * Builds an SVG document in two growing strings, one for definitions and one for drawn elements,
 * which Finish joins under the root element. Draw compares the serials of the clip chain with
 * those of the groups left open and starts new groups when they differ, so a run of elements under
 * one clip shares its groups. A clip enters the definitions the first time something is drawn
 * under it. Finish closes the last groups but empties neither string, so it belongs after the last
 * Draw.
 */
#include "formats/emfsvg/svg_canvas.h"

#include "formats/emfsvg/svg_text.h"

namespace wk::qzic::emfsvg {

std::string SvgCanvas::NewId(std::string_view kind) {
    std::string id = prefix_;
    id += '-';
    id += kind;
    id += std::to_string(++nextId_);
    return id;
}

// Two calls with the same path get two serials, so Draw and ClipId treat the results as different
// clips.
std::shared_ptr<const ClipItem> SvgCanvas::NewClip(std::string path, bool evenOdd, double dx, double dy) {
    auto item = std::make_shared<ClipItem>();
    item->path = std::move(path);
    item->evenOdd = evenOdd;
    item->dx = dx;
    item->dy = dy;
    item->serial = ++nextSerial_;
    return item;
}

// A clipPath per item; the chain's intersection is a group per item, one inside the other
// (which every renderer draws alike, where clip-path on a clipPath is not).
const std::string& SvgCanvas::ClipId(const ClipItem& item) {
    if (const auto found = clipIds_.find(item.serial); found != clipIds_.end()) return found->second;
    std::string id = NewId("clip");
    std::string element = "<clipPath id=\"" + id + "\" clipPathUnits=\"userSpaceOnUse\"";
    if (item.dx != 0 || item.dy != 0) element += " transform=\"translate(" + Number(item.dx) + ' ' + Number(item.dy) + ")\"";
    element += "><path d=\"" + item.path + "\"";
    if (item.evenOdd) element += " clip-rule=\"evenodd\"";
    element += "/></clipPath>\n";
    defs_ += element;
    // A map keeps its nodes in place, so the returned reference stays valid while later clips are
    // added.
    return clipIds_.emplace(item.serial, std::move(id)).first->second;
}

void SvgCanvas::CloseClip() {
    for (std::size_t i = 0; i < openClip_.size(); ++i) body_ += "</g>";
    if (!openClip_.empty()) body_ += '\n';
}

void SvgCanvas::Draw(const ClipChain& clip, std::string_view element) {
    std::vector<std::uint64_t> key;
    for (const auto& item : clip) key.push_back(item->serial);
    if (!groupOpen_ || key != openClip_) {
        // Must run while openClip_ still holds the old serials, one end tag for each: going from
        // chain 1, 2 to chain 1 writes two end tags, then one new group.
        if (groupOpen_) CloseClip();
        groupOpen_ = true;
        openClip_ = key;
        for (const auto& item : clip) body_ += "<g clip-path=\"url(#" + ClipId(*item) + ")\">";
        if (!clip.empty()) body_ += '\n';
    }
    body_ += element;
    body_ += '\n';
}

std::string SvgCanvas::Finish(std::uint32_t width, std::uint32_t height, double viewX, double viewY, double viewW, double viewH) {
    if (groupOpen_) CloseClip();
    groupOpen_ = false;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                      "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"" +
                      std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"" + Number(viewX) + ' ' +
                      Number(viewY) + ' ' + Number(viewW) + ' ' + Number(viewH) + "\" preserveAspectRatio=\"none\">\n";
    out.reserve(out.size() + defs_.size() + body_.size() + 32);
    if (!defs_.empty()) {
        out += "<defs>\n";
        out += defs_;
        out += "</defs>\n";
    }
    // SVG paints in document order, so the paper has to precede the body or it would cover the
    // drawing.
    if (paper_)
        out += "<rect x=\"" + Number(viewX) + "\" y=\"" + Number(viewY) + "\" width=\"" + Number(viewW) + "\" height=\"" + Number(viewH) +
               "\" fill=\"#ffffff\"/>\n";
    out += body_;
    out += "</svg>\n";
    return out;
}

} // namespace wk::qzic::emfsvg
