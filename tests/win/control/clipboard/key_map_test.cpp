// The key map: which key and modifiers give which clipboard command.
#include <gtest/gtest.h>

#include "control/keyboard.h"

namespace wk::qzic::test {

namespace {

// One row of the table: a key with the state of both modifiers and the command it must give.
// WM_NULL stands for no command.
struct KeyCase {
    WPARAM key;
    bool ctrl;
    bool shift;
    UINT command;
};

// Letters are given as capitals because their virtual key codes equal the capital ASCII codes. For
// Delete only Shift decides between cut and clear; Ctrl makes no difference.
const KeyCase keyCases[] = {
    {VK_INSERT, true, false, WM_COPY},
    {VK_INSERT, true, true, WM_COPY}, // Ctrl wins over Shift
    {VK_INSERT, false, true, WM_PASTE},
    {VK_INSERT, false, false, WM_NULL},
    {VK_DELETE, false, true, WM_CUT},
    {VK_DELETE, true, true, WM_CUT},
    {VK_DELETE, false, false, WM_CLEAR},
    {VK_DELETE, true, false, WM_CLEAR},
    {'C', true, false, WM_COPY},
    {'C', true, true, WM_COPY},
    {'C', false, false, WM_NULL},
    {'V', true, false, WM_PASTE},
    {'V', false, true, WM_NULL},
    {'X', true, false, WM_CUT},
    {'X', false, false, WM_NULL},
    {'A', true, false, WM_NULL},
    {VK_BACK, false, false, WM_NULL},
};

// EXPECT lets the loop go on after a mismatch, so one run reports every wrong row.
TEST(KeyMap, EveryKeyAndModifier) {
    for (const KeyCase& c : keyCases)
        EXPECT_EQ(KeyCommand(c.key, {c.ctrl, c.shift}), c.command)
            << "key " << c.key << " ctrl " << c.ctrl << " shift " << c.shift;
}

} // namespace

} // namespace wk::qzic::test
