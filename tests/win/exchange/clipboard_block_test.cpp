// The "IC Format" block of a control: a movable global block that reads back with the control's
// name, the picture's format and its scaling.
#include <gtest/gtest.h>

#include <windows.h>

#include "control/image_control.h"
#include "control/clipboard_block.h"
#include "image/image_fields.h"

namespace wk::qzic {
namespace {

TEST(ICFormatGlobal, ReadsBackNameFormatAndScaling) {
    ImageControl control(nullptr);
    Fields(control.image).fileName = L"C:\\Bilder\\S\x00fc\x00df.png";
    struct Case {
        std::uint32_t stateFlags;
        std::uint32_t mode;
        std::int32_t a, b;
    } cases[] = {
        {0, 0, 100, 100},
        {state::ScaleByPercent, 2, 50, 75},
        {state::FitToRect | state::ScaleByPercent, 1, 300, 200},
    };
    // Both scalings are set once and stay set, so only the flags decide which one the block
    // reports. Without flags it is 100 and 100 despite the 50 and 75 here. With both flags the
    // rectangle wins over the percentages: 310 - 10 = 300 and 220 - 20 = 200.
    control.scalePercent = {50, 75};
    control.logicalRect = {10, 20, 310, 220};
    for (const auto& c : cases) {
        control.stateFlags = c.stateFlags;
        const UniqueGlobal block = WriteICFormatBlock(control, 4);
        ASSERT_TRUE(block);
        EXPECT_NE(::GlobalFlags(block.get()) & GMEM_LOCKCOUNT, 1u) << "unlocked after writing";
        const auto info = ReadICFormatBlock(block.get());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->fileName, Fields(control.image).fileName);
        EXPECT_EQ(info->format, 4u);
        EXPECT_EQ(info->scalingMode, c.mode);
        EXPECT_EQ(info->scaleA, c.a);
        EXPECT_EQ(info->scaleB, c.b);
    }
}

// The smallest case: an empty name adds nothing to the 42 bytes, and the format 0xFFFFFFFF passed
// in reads back as 0, not as itself.
TEST(ICFormatGlobal, NoNameAndNoBuiltInFormatIs42Bytes) {
    ImageControl control(nullptr);
    const UniqueGlobal block = WriteICFormatBlock(control, 0xFFFFFFFF);
    ASSERT_TRUE(block);
    EXPECT_EQ(::GlobalSize(block.get()), 42u);
    void* locked = ::GlobalLock(block.get());
    EXPECT_NE(locked, static_cast<void*>(block.get())) << "a movable block: its handle is not its address";
    ::GlobalUnlock(block.get());
    const auto info = ReadICFormatBlock(block.get());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->format, 0u);
    EXPECT_EQ(info->fileName, L"");
}

// A null handle and a zeroed block must both give an empty result. The 64 bytes exceed the 42 of a
// nameless block, so this one is not too short to be real. The test still owns it after the read
// and frees it.
TEST(ICFormatGlobal, ForeignBlocksAreNotRead) {
    EXPECT_FALSE(ReadICFormatBlock(nullptr));
    HGLOBAL other = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    EXPECT_FALSE(ReadICFormatBlock(other));
    ::GlobalFree(other);
}

} // namespace
} // namespace wk::qzic
