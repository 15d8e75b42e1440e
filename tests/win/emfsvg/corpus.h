#pragma once
// The drawings that judge the EMF to SVG converter: one per theme of what GDI and GDI+ record,
// and a few whole documents. Each GDI case draws into an EMF recording DC; each GDI+ case draws
// through a Graphics that records EMF+ or, for its reference, paints a bitmap directly.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdint>
#include <vector>

namespace wk::qzic::test {

struct GdiCase {
    const char* name;
    int width, height;
    void (*draw)(HDC dc);
};

struct PlusCase {
    const char* name;
    int width, height;
    void (*draw)(Gdiplus::Graphics& g);
};

const std::vector<GdiCase>& GdiCases();     // themes and documents
const std::vector<GdiCase>& DamagedCases(); // look-alikes that must score below the pass mark
const std::vector<PlusCase>& PlusCases();

// A placeable WMF (clip art of 2 × 1 inches), recorded as an EMF+ image object drawn into a
// rectangle and onto three points, with the GDI fallback after each, and drawn directly.
std::vector<std::uint8_t> PlaceableClipArt();
void RecordPlusWmfImage(HDC recorder, const std::vector<std::uint8_t>& placeable);
void DrawPlusWmfImage(Gdiplus::Graphics& g, const std::vector<std::uint8_t>& placeable);
inline constexpr int PlusWmfWidth = 320, PlusWmfHeight = 240;

} // namespace wk::qzic::test
