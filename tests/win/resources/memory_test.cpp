// The global-memory containers (ByteBlock, GlobalBuffer), readable spans, the guarded copy, the
// handle owners with their count of graphics handles, and the text helpers.
#include <gtest/gtest.h>

#include "control/error_report.h"
#include "win/resources/global_buffer.h"
#include "win/resources/owners.h"
#include "win/resources/readable_span.h"
#include "win/resources/text.h"

#include <windows.h>

#include <cstring>

namespace wk::qzic::test {
namespace {

// Drives the containers and owners through allocation, copy, move, release and failure, then asks
// Windows or the shared OwnedGraphicsHandles count whether the right things are still alive. The
// buffer tests keep track of who must free a block: after Detach the test does, and a source given
// to CopyFrom stays with its caller. The span and copy tests set page protection through
// VirtualAlloc and VirtualProtect, so refusal can be checked without a crash. The creation helpers
// throw when given a nonzero code; the bitmap one returns an empty owner for 0.
TEST(ByteBlockTest, AssignZeroFreesAndNewBlockIsZeroFilled) {
    ByteBlock block;
    std::uint8_t* first = block.Assign(8, "abcdefgh");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::memcmp(first, "abcdefgh", 8), 0);
    EXPECT_EQ(block.Assign(0), nullptr);
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(block.size(), 0u);
    // The heap may hand back the block just freed, letters and all, so zeros here show that Assign
    // clears the memory when given no source.
    std::uint8_t* fresh = block.Assign(8);
    ASSERT_NE(fresh, nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(fresh[i], 0) << i;
    ByteBlock copy;
    copy.Assign(block);
    EXPECT_EQ(copy.size(), 8u);
    EXPECT_NE(copy.data(), block.data());
    copy.Assign(copy); // self-assignment keeps the block
    EXPECT_EQ(copy.size(), 8u);
}

TEST(GlobalBufferTest, NotOwnedBlockSurvivesRelease) {
    GlobalBuffer buffer;
    buffer.Allocate(16, GMEM_MOVEABLE);
    EXPECT_FALSE(buffer.flags() & GlobalBuffer::Fixed);
    ASSERT_NE(buffer.Lock(true), nullptr);
    // Detach gives up the handle, so the buffer's destructor cannot free the block a second time
    // after the test has done so.
    HGLOBAL handle = buffer.Detach();
    EXPECT_EQ(buffer.handle(), nullptr);
    EXPECT_EQ(::GlobalSize(handle), 16u); // still alive
    EXPECT_EQ(::GlobalFree(handle), nullptr);
}

TEST(GlobalBufferTest, CopyFromCopiesAndNeverFreesTheSource) {
    HGLOBAL source = ::GlobalAlloc(GMEM_MOVEABLE, 5);
    std::memcpy(::GlobalLock(source), "hello", 5);
    ::GlobalUnlock(source);
    GlobalBuffer copy;
    // A size of 0 takes the whole source, here 5 bytes.
    ASSERT_TRUE(copy.CopyFrom(source, 0, 0));
    EXPECT_EQ(copy.size(), 5u);
    EXPECT_EQ(copy.locked(), nullptr);
    EXPECT_EQ(std::memcmp(copy.Lock(true), "hello", 5), 0);
    copy.Unlock();
    GlobalBuffer fixed;
    ASSERT_TRUE(fixed.CopyFrom(source, 3, GlobalBuffer::Fixed));
    // The handle of a fixed global block is its address, so it can be compared without a lock.
    EXPECT_EQ(std::memcmp(fixed.handle(), "hel", 3), 0);
    // Asking for more than the source holds is refused rather than read past its end.
    GlobalBuffer tooLong;
    EXPECT_FALSE(tooLong.CopyFrom(source, 4096, 0));
    EXPECT_EQ(tooLong.handle(), nullptr);
    EXPECT_FALSE(tooLong.CopyFrom(nullptr, 0, 0));
    EXPECT_EQ(::GlobalSize(source), 5u);
    ::GlobalFree(source);
}

TEST(ReadableSpanTest, NullFreedAndProtectedMemoryHaveNoSpan) {
    EXPECT_EQ(ReadableSpan(nullptr), 0u);
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    auto* page = static_cast<std::uint8_t*>(::VirtualAlloc(nullptr, info.dwPageSize, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(page, nullptr);
    // The span runs to the end of the committed page: with pages of 4096 bytes, 4086 remain from
    // offset 10.
    EXPECT_EQ(ReadableSpan(page + 10), info.dwPageSize - 10u);
    DWORD old;
    // Reading a guard page raises an exception, so such a page counts as unreadable even though
    // PAGE_READWRITE is set.
    for (DWORD protection : {DWORD{PAGE_NOACCESS}, DWORD{PAGE_READWRITE | PAGE_GUARD}}) {
        ::VirtualProtect(page, info.dwPageSize, protection, &old);
        EXPECT_EQ(ReadableSpan(page), 0u) << protection;
    }
    ::VirtualFree(page, 0, MEM_RELEASE);
    EXPECT_EQ(ReadableSpan(page), 0u);
    const char text[] = "x";
    EXPECT_TRUE(IsReadable(text, sizeof text));
    EXPECT_FALSE(IsReadable(page, 1));
}

TEST(GuardedCopyTest, RefusesUnreadableSource) {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    auto* page = static_cast<std::uint8_t*>(::VirtualAlloc(nullptr, info.dwPageSize, MEM_COMMIT, PAGE_NOACCESS));
    char target[8];
    EXPECT_FALSE(GuardedCopy(target, page, sizeof target));
    EXPECT_TRUE(GuardedCopy(target, "1234567", 8));
    EXPECT_STREQ(target, "1234567");
    ::VirtualFree(page, 0, MEM_RELEASE);
}

TEST(OwnersTest, EachOwnerReleasesOnceAndCountsGraphicsHandles) {
    const long before = OwnedGraphicsHandles();
    {
        UniqueBrush brush(::CreateSolidBrush(RGB(1, 2, 3)));
        UniqueMemoryDC dc = CreateCompatibleDCOrThrow(nullptr, 0x01030804);
        EXPECT_EQ(OwnedGraphicsHandles(), before + 2);
        UniqueBrush moved = std::move(brush);
        EXPECT_FALSE(brush);
        EXPECT_TRUE(moved);
        EXPECT_EQ(OwnedGraphicsHandles(), before + 2);
        // release lowers the count while the brush still exists; deleting it becomes the test's
        // duty.
        HGDIOBJ raw = moved.release();
        EXPECT_EQ(OwnedGraphicsHandles(), before + 1);
        EXPECT_TRUE(::DeleteObject(raw));
        EmfRecording recording(::CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(OwnedGraphicsHandles(), before + 2);
        // Finish ends the recording and yields the metafile, so one counted handle replaces
        // another.
        UniqueEnhMetafile emf(recording.Finish());
        EXPECT_TRUE(emf);
        EXPECT_EQ(OwnedGraphicsHandles(), before + 2);
        // This one is never finished, so its destructor has to free the recording for the final
        // count to match.
        WmfRecording abandoned(::CreateMetaFileW(nullptr));
        EXPECT_EQ(OwnedGraphicsHandles(), before + 3);
    }
    EXPECT_EQ(OwnedGraphicsHandles(), before);
    UniqueFile none;
    EXPECT_FALSE(none);
    // CreateFileW reports failure with this value, not null, so UniqueFile must treat it as empty.
    none.reset(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(none);
}

TEST(OwnersTest, CreationFailureThrowsAResourceFailure) {
    try {
        CreateCompatibleBitmapOrThrow(nullptr, -5, -5, 0x01030804);
        FAIL() << "expected a throw";
    } catch (const ResourceFailure& e) {
        EXPECT_EQ(e.code, 0x01030804u);
    }
    EXPECT_FALSE(CreateCompatibleBitmapOrThrow(nullptr, -5, -5, 0));
    // Handlers give their general failure code for it, not its own.
    std::uint32_t caught = 0;
    try {
        CreateCompatibleBitmapOrThrow(nullptr, -5, -5, 0x01030804);
    } catch (...) {
        // This must run inside the handler, where the exception is current. For a ResourceFailure
        // the second argument comes back, not the 0x01030804 that the exception carries.
        caught = CurrentExceptionCode(0x01031302, 0x03031303);
    }
    EXPECT_EQ(caught, 0x03031303u);
}

TEST(TextTest, HelpersFollowTheirContracts) {
    std::wstring ext = L"TiF";
    // The result tells whether a letter changed, so the second call, on tif, gives false.
    EXPECT_TRUE(AsciiLower(ext));
    EXPECT_EQ(ext, L"tif");
    EXPECT_FALSE(AsciiLower(ext));
    // The explicit length 5 keeps the embedded zero; without it the string would stop at ab.
    std::wstring withNul(L"ab\0cd", 5);
    CutAtNul(withNul);
    EXPECT_EQ(withNul, L"ab");
    EXPECT_EQ(Length(nullptr), -1);
    EXPECT_EQ(WideLength(L"four"), 4);
    EXPECT_EQ(ToWide(std::string("abc")), L"abc");
    EXPECT_EQ(ToAnsi(std::wstring(L"abc")), "abc");
}

} // namespace
} // namespace wk::qzic::test
