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

std::shared_ptr<const ClipItem> SvgCanvas::NewClip(std::string path, bool evenOdd, double dx, double dy) {
    auto item = std::make_shared<ClipItem>();
    item->path = std::move(path);
    item->evenOdd = evenOdd;
    item->dx = dx;
    item->dy = dy;
    item->serial = ++nextSerial_;
    return item;
}

// A clipPath per prefix of the chain; each one is clipped by the one before, which makes the
// intersection.
const std::string& SvgCanvas::ClipId(const ClipChain& clip, std::size_t count) {
    std::vector<std::uint64_t> key;
    for (std::size_t i = 0; i < count; ++i) key.push_back(clip[i]->serial);
    if (const auto found = clipIds_.find(key); found != clipIds_.end()) return found->second;
    std::string parent = count > 1 ? ClipId(clip, count - 1) : std::string();
    std::string id = NewId("clip");
    std::string element = "<clipPath id=\"" + id + "\" clipPathUnits=\"userSpaceOnUse\"";
    if (!parent.empty()) element += " clip-path=\"url(#" + parent + ")\"";
    const ClipItem& item = *clip[count - 1];
    if (item.dx != 0 || item.dy != 0) element += " transform=\"translate(" + Number(item.dx) + ' ' + Number(item.dy) + ")\"";
    element += "><path d=\"" + clip[count - 1]->path + "\"";
    if (clip[count - 1]->evenOdd) element += " clip-rule=\"evenodd\"";
    element += "/></clipPath>\n";
    defs_ += element;
    return clipIds_.emplace(std::move(key), std::move(id)).first->second;
}

void SvgCanvas::Draw(const ClipChain& clip, std::string_view element) {
    std::vector<std::uint64_t> key;
    for (const auto& item : clip) key.push_back(item->serial);
    if (!groupOpen_ || key != openClip_) {
        if (groupOpen_ && !openClip_.empty()) body_ += "</g>\n";
        groupOpen_ = true;
        openClip_ = key;
        if (!clip.empty()) body_ += "<g clip-path=\"url(#" + ClipId(clip, clip.size()) + ")\">\n";
    }
    body_ += element;
    body_ += '\n';
}

std::string SvgCanvas::Finish(std::uint32_t width, std::uint32_t height, double viewX, double viewY, double viewW, double viewH) {
    if (groupOpen_ && !openClip_.empty()) body_ += "</g>\n";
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
    if (paper_)
        out += "<rect x=\"" + Number(viewX) + "\" y=\"" + Number(viewY) + "\" width=\"" + Number(viewW) + "\" height=\"" + Number(viewH) +
               "\" fill=\"#ffffff\"/>\n";
    out += body_;
    out += "</svg>\n";
    return out;
}

} // namespace wk::qzic::emfsvg
