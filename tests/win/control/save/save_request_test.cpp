// Message 1627 at its edges: the record, the quality, prepare and copy-out, the empty control,
// clip rectangles, device contexts and their comments, the data-transfer group and the format
// masks; and the reference file surviving a write that fails.
#include "base/exception.h"
#include "control/clipboard_render.h"
#include "win/resources/files.h"
#include "win/resources/text.h"
#include "image/active_code_page.h"
#include "exchange/transfer_block.h"
#include "image/codec_lists.h"
#include "image/image_content.h"
#include "image/save_codec.h"
#include "tests/win/support/static_library.h"
#include "tests/win/support/load_fixture.h"
#include "tests/win/support/canvas.h"
#include "tests/win/support/metafile_records.h"
#include "tests/win/support/save_fixture.h"
#include "image/image_fields.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace wk::qzic::test {
namespace {

// GetICErrorCode hands out the code without its category byte.
constexpr DWORD Code(std::uint32_t code) { return code & 0x00FFFFFF; }

// The first four of the eight bytes that open a PNG file. They are enough to tell it from the
// other heads tested here, "BM" and the placeable WMF key.
constexpr std::uint8_t PngSignature[] = {0x89, 'P', 'N', 'G'};

// The size is compared first, so an empty result or one shorter than `head` gives false instead of
// reading past its end.
bool StartsWith(const std::vector<std::uint8_t>& bytes, std::initializer_list<std::uint8_t> head) {
    return bytes.size() >= head.size() && std::equal(head.begin(), head.end(), bytes.begin());
}

// A folder of its own under the temporary folder, removed with the object.
class Folder {
public:
    // Named for the process too: the same test runs at once in another process (the budget variant).
    explicit Folder(const wchar_t* name) {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + name + L"-" + std::to_wstring(::GetCurrentProcessId());
        // A process id can come round again, so a folder left by an earlier run is emptied before
        // use. Both calls here throw on failure, which fails the test at once instead of letting
        // it count stale files.
        std::filesystem::remove_all(std::filesystem::path(path_));
        std::filesystem::create_directories(std::filesystem::path(path_));
    }
    ~Folder() {
        // The error_code overload keeps the destructor from throwing. A file still held open
        // leaves the folder behind without a word.
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(path_), ignored);
    }
    const std::wstring& path() const { return path_; }
    // Bare names without the path, sorted because directory_iterator promises no order. The tests
    // compare the whole list, so a stray temporary file shows up as well as a missing result.
    std::vector<std::wstring> Files() const {
        std::vector<std::wstring> names;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path_)))
            names.push_back(entry.path().filename().wstring());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::wstring path_;
};

// An enhanced metafile being recorded, and the tags of what was recorded into it.
class EmfTarget {
public:
    // Without a file name the recording stays in memory, and without a reference device it takes
    // the display's resolution.
    EmfTarget() : dc_(::CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr)) {}
    ~EmfTarget() {
        // The handle from CloseEnhMetaFile must be deleted by its owner. This runs when a test
        // leaves before calling Close, for example at a failed ASSERT.
        if (dc_) ::DeleteEnhMetaFile(::CloseEnhMetaFile(dc_));
    }
    HDC dc() const { return dc_; }
    std::vector<std::string> Close() {
        // Clearing dc_ here keeps the destructor from closing the recording a second time. From
        // now on dc() is null, so a save has to be sent before Close.
        HENHMETAFILE emf = ::CloseEnhMetaFile(std::exchange(dc_, nullptr));
        auto tags = PictureRecords(emf);
        ::DeleteEnhMetaFile(emf);
        return tags;
    }

private:
    HDC dc_;
};

// Keeps the comment tags in recorded order and drops the drawing ones. From "C1 v1 75",
// "StretchDib", "C2" the first and last remain.
std::vector<std::string> Comments(const std::vector<std::string>& tags) {
    std::vector<std::string> comments;
    for (const std::string& tag : tags)
        if (tag.rfind("C", 0) == 0) comments.push_back(tag);
    return comments;
}

class SaveRequestTest : public SaveTest {
protected:
    // The picture held is the corpus BMP of 24 x 16, whatever the method is called. A PNG save
    // from it therefore has to be encoded and cannot be the source file handed back.
    HWND Png() { return Holding(SaveCorpus(L"picture.bmp")); }
};

// Size 71 and a null record end in the same error code. At 72 and 79 the disjoint clip is ignored
// and the save succeeds; at 80 it is read, the overlap with the target is empty, and the save
// fails.
TEST_F(SaveRequestTest, RecordsShorterThan72BytesAreRefusedAndTheClipNeeds80) {
    HWND control = Png();
    ICSaveRequest request = SaveRequest(IC_FORMAT_PNG, IC_SAVE_EMBED);
    request.size = 71;
    SaveOutcome outcome = Send(control, request);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.code, Code(0x0A030908));
    EXPECT_EQ(::SendMessageW(control, ICM_SAVE, 0, 0), 0);
    EXPECT_EQ(::GetICErrorCode(), Code(0x0A030908));

    // A clip that misses the target counts only in a record of 80 bytes.
    const RECT target{0, 0, 100, 100}, clip{200, 200, 300, 300};
    request.target = reinterpret_cast<ULONGLONG>(&target);
    request.clip = reinterpret_cast<ULONGLONG>(&clip);
    for (WORD size : {72, 79}) {
        request.size = size;
        outcome = Send(control, request);
        EXPECT_EQ(outcome.result, 1) << size;
        // A by-value block has 26 bytes before the encoded file, so a greater length means that a
        // picture follows them.
        EXPECT_GT(outcome.length, 26u) << size;
    }
    request.size = 80;
    outcome = Send(control, request);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.code, Code(0x03030507));
}

TEST_F(SaveRequestTest, AnUnreadableRecordIsABadRecord) {
    HWND control = Png();
    // One committed page with nothing usable behind it, so that reading past its end faults. The
    // save has to turn that fault into an ordinary refusal.
    void* page = ::VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    // The size says 80, but the record ends with its page.
    auto* record = static_cast<std::uint8_t*>(page) + 4096 - 40;
    const WORD size = 80;
    // Just the size field is filled in. It passes the length check, since 80 is at least 72, but
    // the record starts 40 bytes before the page end, so its second half cannot be read.
    std::memcpy(record, &size, sizeof size);
    EXPECT_EQ(::SendMessageW(control, ICM_SAVE, 0, reinterpret_cast<LPARAM>(record)), 0);
    EXPECT_EQ(::GetICErrorCode(), Code(0x0A030908));
    ::VirtualFree(page, 0, MEM_RELEASE);
}

// The quality a save carries shows in the comment before a bitmap recorded into a metafile.
TEST_F(SaveRequestTest, QualityOutsideOneToHundredIsHundredAndJpegAsksForVariantOne) {
    // In the first comment, v1 stands for a JPEG request and v2 for the PNG and BMP ones, followed
    // by the quality. The values 0 and 101 become 100, while 1 and 75 are kept, even for formats
    // that compress without loss.
    HWND control = Png();
    const RECT target{0, 0, 48, 32};
    struct Case {
        int format;
        WORD quality;
        const char* comment;
    } cases[] = {
        {IC_FORMAT_JPEG, 75, "C1 v1 75"}, {IC_FORMAT_JPEG, 0, "C1 v1 100"}, {IC_FORMAT_JPEG, 101, "C1 v1 100"},
        {IC_FORMAT_PNG, 75, "C1 v2 75"},  {IC_FORMAT_BMP, 1, "C1 v2 1"},
    };
    for (const Case& c : cases) {
        // A new recording for each case, because Close ends it and the tags must belong to one
        // save.
        EmfTarget emf;
        ICSaveRequest request = SaveRequest(c.format);
        request.dc = reinterpret_cast<ULONGLONG>(emf.dc());
        request.target = reinterpret_cast<ULONGLONG>(&target);
        request.quality = c.quality;
        ASSERT_EQ(Send(control, request).result, 1);
        const auto comments = Comments(emf.Close());
        // One comment before the bitmap and one after it. The count is asserted first because the
        // next lines index both entries.
        ASSERT_EQ(comments.size(), 2u) << c.comment;
        EXPECT_EQ(comments[0], c.comment);
        EXPECT_EQ(comments[1], "C2");
    }
}

// The first Send has no buffer and so prepares the save and reports its length; the later ones
// pass a buffer and copy out. Changing the format between the two steps is refused, with a
// different code for an embedded and a referenced save.
TEST_F(SaveRequestTest, ACopyOutMustAskForWhatWasPrepared) {
    HWND control = Png();
    Folder folder(L"qzic-save-prepared");
    const std::wstring name = L"prepared";
    struct Case {
        std::uint32_t flags;
        std::uint32_t code;
    } cases[] = {{IC_SAVE_EMBED, 0x03030502}, {IC_SAVE_REFERENCE, 0x03030501}};
    for (const Case& c : cases) {
        ICSaveRequest request = SaveRequest(IC_FORMAT_PNG, c.flags);
        // The record carries bare addresses, so the folder and the name are declared outside the
        // loop and outlive each Send that reads them.
        request.directory = reinterpret_cast<ULONGLONG>(folder.path().c_str());
        request.fileName = reinterpret_cast<ULONGLONG>(name.c_str());
        const SaveOutcome prepared = Send(control, request);
        ASSERT_EQ(prepared.result, 1);
        // The 64 spare bytes rule out a refusal for lack of room, so the failure below can come
        // from the changed format alone.
        std::vector<std::uint8_t> buffer(prepared.length + 64);
        request.buffer = reinterpret_cast<ULONGLONG>(buffer.data());
        request.length = static_cast<DWORD>(buffer.size());
        EXPECT_EQ(Send(control, request).result, 1) << "the same format is delivered";
        request.format = IC_FORMAT_BMP;
        const SaveOutcome other = Send(control, request);
        EXPECT_EQ(other.result, 0);
        EXPECT_EQ(other.code, Code(c.code));
    }
}

TEST_F(SaveRequestTest, CopyOutWithCapacityZeroTakesThePreparedSize) {
    HWND control = Png();
    // With IC_SAVE_RAW_BYTES the buffer holds the file itself. Without it the file starts after
    // the 26 bytes of the block head, which is why the signature is looked for at two different
    // places.
    for (std::uint32_t raw : {0u, IC_SAVE_RAW_BYTES}) {
        ICSaveRequest request = SaveRequest(IC_FORMAT_PNG, IC_SAVE_EMBED | raw);
        const SaveOutcome prepared = Send(control, request);
        ASSERT_EQ(prepared.result, 1);
        std::vector<std::uint8_t> buffer(prepared.length, 0xEE);
        request.buffer = reinterpret_cast<ULONGLONG>(buffer.data());
        // Zero does not mean an empty buffer here: the control writes the full prepared length, so
        // the caller must own at least that many bytes.
        request.length = 0;
        const SaveOutcome copied = Send(control, request);
        ASSERT_EQ(copied.result, 1);
        EXPECT_EQ(copied.length, prepared.length);
        const std::vector<std::uint8_t> file = raw ? buffer : std::vector<std::uint8_t>(buffer.begin() + 26, buffer.end());
        EXPECT_TRUE(StartsWith(file, {0x89, 'P', 'N', 'G'}));

        request.length = prepared.length - 1; // a buffer one byte short is refused, and left alone
        // The successful copy above has overwritten the filler. It is laid down again so that a
        // single byte written by the refused copy would be noticed.
        std::fill(buffer.begin(), buffer.end(), 0xEE);
        const SaveOutcome small = Send(control, request);
        EXPECT_EQ(small.result, 0);
        EXPECT_EQ(small.code, Code(0x0A030503));
        EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0xEE; }));
    }
}

TEST_F(SaveRequestTest, AnEmptyControlSavesItsPlaceholder) {
    HWND control = CreateControl(1, RECT{0, 0, 40, 30});
    const std::vector<std::uint8_t> bmp = PrepareAndCopy(control, SaveRequest(IC_FORMAT_BMP, IC_SAVE_EMBED));
    ASSERT_TRUE(StartsWith(bmp, {'B', 'M'}));
    // Saving changes the control: the placeholder made for the save stays in its image, marked by
    // this flag.
    EXPECT_TRUE(Fields(ObjectOf(control).image).flags & image_state::BlankPicture);
    HWND reloaded = HoldingBytes(bmp);
    const Pixels pixels = DecodedPixels(reloaded);
    ASSERT_EQ(pixels.width, 40);
    ASSERT_EQ(pixels.height, 30);
    const auto at = [&](int x, int y) {
        // Rows lie top-down without padding, three bytes to a pixel in the order blue, green, red.
        // Pixel (20, 15) starts at (15 * 40 + 20) * 3 = 1860.
        const std::uint8_t* p = &pixels.bgr[(static_cast<std::size_t>(y) * 40 + x) * 3];
        return RGB(p[2], p[1], p[0]);
    };
    EXPECT_EQ(at(0, 0), RGB(0, 0, 0)) << "outlined";
    EXPECT_EQ(at(39, 29), RGB(0, 0, 0));
    EXPECT_EQ(at(20, 15), ::GetSysColor(COLOR_WINDOW)) << "filled with the window colour";

    // As a WMF the placeholder keeps the control's size at its DPI.
    const std::vector<std::uint8_t> wmf = PrepareAndCopy(control, SaveRequest(IC_FORMAT_WMF, IC_SAVE_EMBED));
    // These four bytes are the placeable WMF key 0x9AC6CDD7 in little-endian order.
    ASSERT_TRUE(StartsWith(wmf, {0xD7, 0xCD, 0xC6, 0x9A}));
    std::int16_t box[4];
    // In the placeable header the frame follows the 4-byte key and a 2-byte handle, so it starts
    // at offset 6 as left, top, right, bottom. The units per inch come right after it, at offset
    // 14.
    std::memcpy(box, &wmf[6], sizeof box);
    EXPECT_EQ(box[2] - box[0], 40);
    EXPECT_EQ(box[3] - box[1], 30);

    // An output resolution converts the frame and becomes the placeholder's units per inch.
    ::SendMessageW(control, WM_CLEAR, 0, 0);
    ICSaveRequest request = SaveRequest(IC_FORMAT_WMF, IC_SAVE_EMBED);
    request.resolution = 192;
    const std::vector<std::uint8_t> fine = PrepareAndCopy(control, request);
    ASSERT_TRUE(StartsWith(fine, {0xD7, 0xCD, 0xC6, 0x9A}));
    std::uint16_t unitsPerInch = 0;
    std::memcpy(box, &fine[6], sizeof box);
    std::memcpy(&unitsPerInch, &fine[14], 2);
    // The frame keeps its physical size: 40 * 192 / 96 = 80 and 30 * 192 / 96 = 60. These numbers
    // assume a control running at 96 DPI.
    EXPECT_EQ(box[2] - box[0], 80);
    EXPECT_EQ(box[3] - box[1], 60);
    EXPECT_EQ(unitsPerInch, 192);
}

// The clip starts at 100 and the target ends at 48 x 32, so they share nothing. An embedded save
// has no picture to deliver and fails; the same request with a device context counts as done,
// because drawing nothing is a valid result there.
TEST_F(SaveRequestTest, AClipThatMissesFailsExceptForADeviceContext) {
    HWND control = Png();
    const RECT target{0, 0, 48, 32}, clip{100, 100, 120, 120};
    ICSaveRequest request = SaveRequest(IC_FORMAT_PNG, IC_SAVE_EMBED);
    request.target = reinterpret_cast<ULONGLONG>(&target);
    request.clip = reinterpret_cast<ULONGLONG>(&clip);
    SaveOutcome outcome = Send(control, request);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.code, Code(0x03030507));

    EmfTarget emf;
    request.dc = reinterpret_cast<ULONGLONG>(emf.dc());
    outcome = Send(control, request);
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.code, 0u);
    // Not even the comments that go round a bitmap are recorded.
    EXPECT_TRUE(emf.Close().empty()) << "nothing drawn";
}

TEST_F(SaveRequestTest, OnlyAMetafileDeviceContextWithATargetTakesTheRecording) {
    HWND control = Png();
    const RECT target{0, 0, 48, 32};
    HDC screen = ::GetDC(nullptr);
    ICSaveRequest request = SaveRequest(IC_FORMAT_PNG);
    // The screen is refused although the request has a target: what matters is the kind of device
    // context.
    request.dc = reinterpret_cast<ULONGLONG>(screen);
    request.target = reinterpret_cast<ULONGLONG>(&target);
    SaveOutcome outcome = Send(control, request);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.code, Code(0x0A030506));
    ::ReleaseDC(nullptr, screen);

    EmfTarget emf;
    request.dc = reinterpret_cast<ULONGLONG>(emf.dc());
    // The reverse case: the right kind of context but no rectangle to draw into, answered with the
    // same code.
    request.target = 0;
    outcome = Send(control, request);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.code, Code(0x0A030506)) << "no target rectangle";

    // A WMF recording takes the bitmap too (GDI keeps comments out of WMFs).
    HDC wmfDc = ::CreateMetaFileW(nullptr);
    request.dc = reinterpret_cast<ULONGLONG>(wmfDc);
    request.target = reinterpret_cast<ULONGLONG>(&target);
    EXPECT_EQ(Send(control, request).result, 1);
    HMETAFILE wmf = ::CloseMetaFile(wmfDc);
    const auto tags = PictureRecords(wmf);
    ::DeleteMetaFile(wmf);
    // The tags are joined with a closing semicolon so that the search matches a whole tag end, and
    // a failure prints the full list.
    std::string all;
    for (const auto& tag : tags) all += tag + ";";
    EXPECT_NE(all.find("StretchDib;"), std::string::npos) << all;
}

TEST_F(SaveRequestTest, AVectorPictureIsPlayedIntoAnEnhancedMetafileBetweenPlaybackComments) {
    HWND control = HoldingBytes(RecordedEmf());
    const RECT target{0, 0, 80, 60};
    EmfTarget emf;
    ICSaveRequest request = SaveRequest(IC_FORMAT_EMF);
    request.dc = reinterpret_cast<ULONGLONG>(emf.dc());
    request.target = reinterpret_cast<ULONGLONG>(&target);
    ASSERT_EQ(Send(control, request).result, 1);
    // Playback has a comment pair of its own, C10 and C11. C1 and C2 must be absent, since they
    // would mean that the drawing had been turned into a bitmap.
    EXPECT_EQ(Comments(emf.Close()), (std::vector<std::string>{"C10", "C11"}));
}

TEST_F(SaveRequestTest, ACroppedRasterIsRecordedIntoTheVisiblePart) {
    HWND control = Png(); // 24 x 16
    const RECT target{0, 0, 240, 160}, clip{120, 0, 400, 400};
    // Recorded by hand instead of through EmfTarget, because the test needs the rectangles inside
    // the record and the tags do not give them.
    HDC recorder = ::CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    ICSaveRequest request = SaveRequest(IC_FORMAT_PNG);
    request.dc = reinterpret_cast<ULONGLONG>(recorder);
    request.target = reinterpret_cast<ULONGLONG>(&target);
    request.clip = reinterpret_cast<ULONGLONG>(&clip);
    ASSERT_EQ(Send(control, request).result, 1);
    HENHMETAFILE emf = ::CloseEnhMetaFile(recorder);
    // The right half of the picture, stretched over the right half of the target.
    struct Found {
        RECT destination{};
        SIZE source{};
        int count = 0;
    } found;
    ::EnumEnhMetaFile(nullptr, emf, [](HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) -> int {
        if (record->iType == EMR_STRETCHDIBITS) {
            // The callback is a plain function pointer and cannot capture, so the result travels
            // through the LPARAM.
            auto* f = reinterpret_cast<Found*>(data);
            const auto* blit = reinterpret_cast<const EMRSTRETCHDIBITS*>(record);
            f->destination = {blit->xDest, blit->yDest, blit->xDest + blit->cxDest, blit->yDest + blit->cyDest};
            f->source = {blit->cxSrc, blit->cySrc};
            ++f->count;
        }
        // A non-zero return goes on to the next record; zero would end the enumeration early and
        // hide a second blit.
        return 1;
    }, &found, nullptr);
    ::DeleteEnhMetaFile(emf);
    // `found` keeps the values of the last blit, so they are meaningful only when there was
    // exactly one.
    ASSERT_EQ(found.count, 1);
    // The target is ten times the picture, 240 for 24 and 160 for 16. The clip reaches beyond it
    // and is cut to x 120 to 240, and 120 / 10 gives 12 source columns over the full 16 rows.
    EXPECT_EQ(found.source.cx, 12);
    EXPECT_EQ(found.source.cy, 16);
    const RECT visible{120, 0, 240, 160};
    EXPECT_TRUE(::EqualRect(&found.destination, &visible));
}

TEST_F(SaveRequestTest, AWmfPictureIsPlayedIntoAWmfRecording) {
    HWND control = HoldingBytes(PlaceableWmf(RecordedWmf(), 40, 30, 96));
    const RECT target{0, 0, 80, 60};
    HDC recorder = ::CreateMetaFileW(nullptr);
    ICSaveRequest request = SaveRequest(IC_FORMAT_WMF);
    request.dc = reinterpret_cast<ULONGLONG>(recorder);
    request.target = reinterpret_cast<ULONGLONG>(&target);
    ASSERT_EQ(Send(control, request).result, 1);
    HMETAFILE wmf = ::CloseMetaFile(recorder);
    // Played back, the recording fills the target as the picture's rectangle does.
    Canvas canvas(80, 60, RGB(255, 255, 255));
    ::PlayMetaFile(canvas.dc(), wmf);
    ::DeleteMetaFile(wmf);
    // More than 1600 of the 4800 pixels must have the rectangle's colour. The 40 x 30 drawing is
    // doubled to fill 80 x 60, so one played at its own size, covering at most 1200 pixels, would
    // fail.
    EXPECT_GT(canvas.Count(RGB(0, 128, 255)), 80 * 60 / 3);
    EXPECT_EQ(canvas.At(2, 2), RGB(255, 255, 255));
}

// A WMF loaded over another vector picture is a WMF, whatever that picture was: asked for as a
// raster format it is drawn and encoded, and the clipboard copy offers it as a WMF.
TEST_F(SaveRequestTest, AWmfLoadedOverAnotherVectorPictureIsEncodedAsAskedFor) {
    const std::vector<std::uint8_t> svg = ReadWholeFile(SaveCorpus(L"picture.svg"));
    const std::vector<std::uint8_t> before[] = {svg, RecordedEmf()};
    const std::vector<std::uint8_t> wmf = PlaceableWmf(RecordedWmf(), 40, 30, 96);
    // Both predecessors are tried because what they leave behind in the control could make the WMF
    // pass for an SVG or an EMF.
    for (const auto& earlier : before) {
        HWND control = HoldingBytes(earlier);
        ASSERT_EQ(LoadFromMemory(control, wmf.data(), static_cast<std::uint32_t>(wmf.size())), 1);
        EXPECT_TRUE(Fields(ObjectOf(control).image).vector.sourceKey.IsNone()) << "a WMF keeps no source bytes";
        EXPECT_EQ(PictureClipFormat(ObjectOf(control)), static_cast<std::uint32_t>(FormatWmf));
        const std::vector<std::uint8_t> png = PrepareAndCopy(control, SaveRequest(IC_FORMAT_PNG, IC_SAVE_EMBED));
        EXPECT_TRUE(StartsWith(png, {0x89, 'P', 'N', 'G'})) << "after a " << (earlier == svg ? "SVG" : "EMF");
        HWND reloaded = HoldingBytes(png);
        // The width of 40 is that of the WMF's frame and shows that the new picture was drawn, not
        // the earlier one.
        EXPECT_EQ(DecodedPixels(reloaded).width, 40);
        ::DestroyWindow(reloaded);
        ::DestroyWindow(control);
    }
}

TEST_F(SaveRequestTest, ResolutionOneRecordsTheRasterPlaceholder) {
    HWND control = Png();
    const RECT target{0, 0, 80, 60};
    EmfTarget emf;
    ICSaveRequest request = SaveRequest(IC_FORMAT_JPEG);
    request.dc = reinterpret_cast<ULONGLONG>(emf.dc());
    request.target = reinterpret_cast<ULONGLONG>(&target);
    request.resolution = 1;
    request.quality = 60;
    ASSERT_EQ(Send(control, request).result, 1);
    const auto tags = emf.Close();
    // The comments are the same as for a real bitmap, with the JPEG variant and the requested
    // quality, so they alone do not tell the two apart. The missing StretchDib does.
    EXPECT_EQ(Comments(tags), (std::vector<std::string>{"C1 v1 60", "C2"}));
    EXPECT_EQ(std::count(tags.begin(), tags.end(), "StretchDib"), 0) << "a grey field, not the picture";
}

TEST_F(SaveRequestTest, SaveCodecPositionsFollowTheEncoderListWithSvg) {
    HWND control = Png();
    ImageContent& image = ObjectOf(control).image;
    // Codecs are chosen by position counted from one, and the IC_FORMAT values serve as the first
    // positions. The return value is the position taken, or 0 for none.
    EXPECT_EQ(SelectSaveCodec(image, IC_FORMAT_JPEG), static_cast<std::uint32_t>(IC_FORMAT_JPEG));
    EXPECT_EQ(Fields(image).saveCodec.container, GUID_ContainerFormatJpeg);
    EXPECT_EQ(SelectSaveCodec(image, 8), 8u);
    EXPECT_EQ(Fields(image).saveCodec.key, (FormatKey{FormatSvg, FormatSvg}));
    EXPECT_EQ(Fields(image).saveCodec.extensions.front(), L".svg");
    CodecList list;
    BuildEncoderList(list, true, true);
    // Positions after SVG depend on the encoders installed on the machine, so the ninth is checked
    // only where there is one. It is list[8], as the list itself counts from zero.
    if (list.size() >= 9) {
        EXPECT_EQ(SelectSaveCodec(image, 9), 9u);
        EXPECT_EQ(Fields(image).saveCodec.classId, list[8].classId);
        EXPECT_NE(Fields(image).saveCodec.key.format, static_cast<std::uint32_t>(NoFormat));
    }
    // The first position past the end. A codec is still selected from the calls above, so the next
    // line can show that a failed choice clears it instead of keeping the old one.
    EXPECT_EQ(SelectSaveCodec(image, static_cast<std::uint32_t>(list.size() + 1)), 0u);
    EXPECT_EQ(Fields(image).saveCodec.key, FormatKey{}) << "cleared";
    EXPECT_EQ(SelectSaveCodec(image, 0), 0u);
}

// Reads a block the way the loads do.
TransferBlockInfo Parse(const std::vector<std::uint8_t>& block) {
    // An unreadable block throws, which ends the calling test with a message, so callers can use
    // the fields without a check.
    auto info = ReadTransferBlock(block, ActiveCodePage(), BuiltInExtensions());
    if (!info) throw std::runtime_error("not a transfer block");
    return *info;
}

// The item kinds of a by-reference block as they lie in its bytes, a group's children in
// brackets: the loads' own reader skips a group that does not follow a head.
std::string ItemKinds(const std::vector<std::uint8_t>& block) {
    std::int16_t nameLength = 0;
    std::memcpy(&nameLength, &block[16], 2);
    std::string kinds;
    // The name's length in bytes is stored at offset 16 and the name starts at 24. Two more bytes
    // follow it before the first item; a block without an item list ends right there and gives an
    // empty string.
    std::size_t at = 24 + static_cast<std::size_t>(nameLength) + 2, end = block.size();
    std::size_t groupEnd = 0;
    while (at + 12 <= end) {
        // The bracket is closed when the next header is looked at, so the group must be followed
        // by at least 12 more bytes, if only the zero header that ends the list. A single end is
        // remembered, which is enough for groups that are not nested.
        if (groupEnd && at >= groupEnd) {
            kinds += "]";
            groupEnd = 0;
        }
        // An item is a 12-byte header of kind, data length and tag, followed by its data. The
        // length does not count the header.
        std::uint32_t header[3];
        std::memcpy(header, &block[at], 12);
        if (header[0] == 0) break;
        kinds += std::to_string(header[0]);
        if (header[0] == static_cast<std::uint32_t>(item_kind::DataTransfer) && header[2] == GroupTag) {
            kinds += "[";
            // For a group the loop steps over the header alone, so the children are read as items
            // in their own right. The group's length is kept to know where they stop.
            groupEnd = at + 12 + header[1];
            at += 12;
            continue;
        }
        kinds += " ";
        at += 12 + header[1];
    }
    return kinds;
}

TEST_F(SaveRequestTest, TheTransferFlagSavesPngWithTheGroupWhereABlockCanCarryIt) {
    HWND control = Holding(SaveCorpus(L"picture.bmp"));
    // The version flag decides whether the block has an item list; the picture in it has to be the
    // same PNG either way.
    for (std::uint32_t version : {0u, IC_SAVE_VERSION_120}) {
        // Asked for BMP, and for both forms: the flag makes it PNG, embedded.
        const auto block = PrepareAndCopy(control, SaveRequest(IC_FORMAT_BMP, IC_SAVE_TRANSFER_PNG | IC_SAVE_EMBED |
                                                                               IC_SAVE_REFERENCE | version),
                                          true);
        const TransferBlockInfo info = Parse(block);
        EXPECT_EQ(info.version, version ? TransferVersion::NoItems : TransferVersion::WithItems);
        EXPECT_TRUE(info.fileName.empty());
        EXPECT_EQ(info.format, static_cast<std::uint32_t>(FormatPng));
        EXPECT_TRUE(std::equal(std::begin(PngSignature), std::end(PngSignature), info.data.begin()));
    }

    // A control that names a file it could not load refers to that file, with the group in 220.
    HWND named = CreateControl(2);
    const std::wstring missing = L"C:\\qzic-nowhere\\gone.png";
    const auto reference = BlockByReference(missing);
    // The load reports success although the file does not exist: the control keeps the name
    // without holding an image, and that name is what the next saves hand out.
    ASSERT_EQ(LoadFromMemory(named, reference.data(), static_cast<std::uint32_t>(reference.size())), 1);
    ASSERT_FALSE(HoldsImage(ObjectOf(named).image));
    const auto with = PrepareAndCopy(named, SaveRequest(0, IC_SAVE_TRANSFER_PNG), true);
    EXPECT_EQ(Parse(with).fileName, missing);
    EXPECT_EQ(ItemKinds(with), "1 3 5[6 1 3 ]") << "name, extension, and the group of head, name, extension";
    const auto without = PrepareAndCopy(named, SaveRequest(0, IC_SAVE_TRANSFER_PNG | IC_SAVE_VERSION_120), true);
    EXPECT_EQ(Parse(without).version, TransferVersion::NoItems);
    EXPECT_EQ(Parse(without).fileName, missing);
    // The head of 24 bytes, the name in the ANSI code page and the two bytes after it make up the
    // whole block.
    EXPECT_EQ(without.size(), 24 + ToAnsi(missing).size() + 2) << "no item list";
}

// The mask allows JPEG alone, yet the refused PNG does not become a JPEG. The fallback depends on
// whether the control's picture has a file name, and the ".png" in the requested name is replaced
// to match what is written.
TEST_F(SaveRequestTest, AMaskThatExcludesTheFormatFallsBackAndReplacesTheExtension) {
    Folder folder(L"qzic-save-masks");
    const std::wstring name = L"shot.png";
    const auto save = [&](HWND control) {
        ICSaveRequest request = SaveRequest(IC_FORMAT_PNG, IC_SAVE_REFERENCE | IC_SAVE_NAME_HAS_EXT);
        request.allowedMask = IC_FORMATBIT_JPEG;
        request.directory = reinterpret_cast<ULONGLONG>(folder.path().c_str());
        request.fileName = reinterpret_cast<ULONGLONG>(name.c_str());
        return Send(control, request);
    };
    // Without a file name: WMF.
    HWND unnamed = Holding(SaveCorpus(L"picture.bmp"));
    ASSERT_EQ(save(unnamed).result, 1);
    EXPECT_EQ(folder.Files(), std::vector<std::wstring>{L"shot.wmf"});
    EXPECT_TRUE(StartsWith(ReadWholeFile(folder.path() + L"\\shot.wmf"), {0xD7, 0xCD, 0xC6, 0x9A}));

    // With one: BMP.
    HWND named = CreateControl(2);
    const auto block = BlockByReference(SaveCorpus(L"own.tif"));
    ASSERT_EQ(LoadFromMemory(named, block.data(), static_cast<std::uint32_t>(block.size())), 1);
    ASSERT_TRUE(HoldsImage(ObjectOf(named).image));
    ASSERT_EQ(save(named).result, 1);
    // The folder is shared by both saves, so the WMF from the first is still there beside the new
    // BMP.
    EXPECT_EQ(folder.Files(), (std::vector<std::wstring>{L"shot.bmp", L"shot.wmf"}));
    EXPECT_TRUE(StartsWith(ReadWholeFile(folder.path() + L"\\shot.bmp"), {'B', 'M'}));
}

// The flag says that the name is complete. "given.pic" then stays as it is although its content is
// a PNG, while "plain" without the flag gets ".png".
TEST_F(SaveRequestTest, AReferenceFileNameGetsTheCodecsExtensionUnlessItHasOne) {
    HWND control = Png();
    Folder folder(L"qzic-save-names");
    struct Case {
        const wchar_t* name;
        std::uint32_t flags;
        const wchar_t* file;
    } cases[] = {{L"plain", 0, L"plain.png"}, {L"given.pic", IC_SAVE_NAME_HAS_EXT, L"given.pic"}};
    for (const Case& c : cases) {
        const std::wstring name = c.name;
        ICSaveRequest request = SaveRequest(IC_FORMAT_PNG, IC_SAVE_REFERENCE | c.flags);
        request.directory = reinterpret_cast<ULONGLONG>(folder.path().c_str());
        request.fileName = reinterpret_cast<ULONGLONG>(name.c_str());
        // The last argument asks for the whole block instead of the file inside it. Reading the
        // file through the name in the block shows that the two agree.
        const auto block = PrepareAndCopy(control, request, true);
        const TransferBlockInfo info = Parse(block);
        EXPECT_EQ(info.fileName, folder.path() + L"\\" + c.file);
        EXPECT_TRUE(StartsWith(ReadWholeFile(info.fileName), {0x89, 'P', 'N', 'G'}));
    }
}

// The reference file is replaced only by a complete new one.
TEST_F(SaveRequestTest, AWriteThatFailsLeavesTheOldFileAsItWas) {
    Folder folder(L"qzic-save-atomic");
    const std::wstring path = folder.path() + L"\\kept.bin";
    const std::vector<std::uint8_t> old(100, 0x5A);
    WriteWholeFile(path, old);
    // The bytes to write run into a page that cannot be read: WriteFile fails part-way.
    auto* pages = static_cast<std::uint8_t*>(::VirtualAlloc(nullptr, 8192, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD previous = 0;
    // The first 4096 of the 8192 bytes stay readable and the rest do not, so the failure comes
    // from the source and not from the disk or the path.
    ASSERT_TRUE(::VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &previous));
    // Zero stands for no exception, so a write that wrongly succeeds fails the comparison below.
    std::uint32_t code = 0;
    try {
        WriteFileByName(pages, 8192, path.c_str());
    } catch (const ::wk::exception& failure) {
        code = failure.code;
    }
    ::VirtualFree(pages, 0, MEM_RELEASE);
    EXPECT_EQ(code, 0x04030004u);
    EXPECT_EQ(ReadWholeFile(path), old);
    EXPECT_EQ(folder.Files(), std::vector<std::wstring>{L"kept.bin"}) << "no temporary file left behind";

    // Another length and another filler than the old content, so leftovers of the 100 old bytes
    // would be seen. The same call now runs to its end and must not leave a second file either.
    const std::vector<std::uint8_t> fresh(3000, 0xA5);
    WriteFileByName(fresh.data(), fresh.size(), path.c_str());
    EXPECT_EQ(ReadWholeFile(path), fresh);
    EXPECT_EQ(folder.Files(), std::vector<std::wstring>{L"kept.bin"});
}

} // namespace
} // namespace wk::qzic::test
