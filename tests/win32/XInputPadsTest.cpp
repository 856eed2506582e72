// Pads through XInput, driven by pads of the test's own making: what the
// game hears from them, and when the window looks at them at all. Catches a
// control mapped to the wrong key or threshold, a pad that keeps its keys
// after being pulled out, a slot's new pad taken for the old one, a look
// timer left running with no pad, a missing xinput1_4.dll that breaks
// the keyboard, and XInput opened in a game with no controller plugged in.
#include "game/SteeringKeys.h"
#include "midend/Controls.h"
#include "midend/PadHysteresis.h"
#include "win32/XInputPads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace {

// Four slots that hold whatever the test plugs into them, and the
// controller list Windows keeps of them: a pad plugged in is listed at once
// unless the test says Windows lists it late.
class TFakeXInput final : public TXInputSource, public TControllerList {
public:
    bool Present() const override
    {
        opened = true;
        return present;
    }
    bool AnyPlugged() const override
    {
        ++listLooks;
        return listed > 0;
    }
    DWORD GetState(DWORD slot, XINPUT_STATE &state) override
    {
        ++looks;
        if (!slots[slot])
            return ERROR_DEVICE_NOT_CONNECTED;
        state = *slots[slot];
        return ERROR_SUCCESS;
    }
    void plug(DWORD slot, bool listedNow = true)
    {
        slots[slot] = XINPUT_STATE{};
        listed += listedNow;
    }
    void unplug(DWORD slot)
    {
        slots[slot].reset();
        listed = std::max(listed - 1, 0);
    }
    // A new state, with the new packet number XInput gives every change.
    void set(DWORD slot, const XINPUT_GAMEPAD &pad)
    {
        slots[slot]->dwPacketNumber += 1;
        slots[slot]->Gamepad = pad;
    }

    bool present = true;
    int looks = 0;
    int listed = 0;
    mutable bool opened = false;  // XInput asked for at all
    mutable int listLooks = 0;
    std::array<std::optional<XINPUT_STATE>, XUSER_MAX_COUNT> slots;
};

class TFakeTimer final : public TPadTimer {
public:
    void Start(UINT intervalMs) override { running = intervalMs; }
    void Stop() override { running.reset(); }
    std::int64_t NowMs() const override { return now; }

    std::optional<UINT> running;
    std::int64_t now = 100000;
};

class TWindowLog final : public TControls::TWindow {
public:
    bool ChooseStart() override
    {
        if (startOffered)
            log.push_back("start");
        return startOffered;
    }
    void CloseBox() override { log.push_back("close box"); }
    bool startOffered = true;  // between games
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// A pad's state with only what a case names set.
struct TPad {
    WORD buttons = 0;
    BYTE leftTrigger = 0;
    BYTE rightTrigger = 0;
    SHORT stickX = 0;
    SHORT rightStickX = 0;
    operator XINPUT_GAMEPAD() const
    {
        XINPUT_GAMEPAD pad{};
        pad.wButtons = buttons;
        pad.bLeftTrigger = leftTrigger;
        pad.bRightTrigger = rightTrigger;
        pad.sThumbLX = stickX;
        pad.sThumbRX = rightStickX;
        return pad;
    }
};

TPad buttons(WORD pressed) { return {.buttons = pressed}; }

class XInputPads : public ::testing::Test {
protected:
    void plugAndLook(DWORD slot)
    {
        xinput.plug(slot);
        watch.DeviceChanged();
    }
    void change(DWORD slot, const TPad &pad)
    {
        xinput.set(slot, pad);
        watch.TimerTicked();
    }

    std::vector<std::string> game;
    TKeyHolders keys{[this](std::uint16_t k) { game.push_back("down " + std::to_string(k)); },
                     [this](std::uint16_t k) { game.push_back("up " + std::to_string(k)); }};
    TWindowLog window;
    TControls controls{keys, window};
    TFakeXInput xinput;
    TFakeTimer timer;
    std::vector<TPadEvent> events;
    TPadWatch watch{xinput, xinput, timer, [this](const TPadEvent &e) {
                        events.push_back(e);
                        controls.Pad(e);
                    }};
};

// What each XInput control means to the game, the same keys as the Linux
// pads give for the same controls.
struct TControlCase {
    const char *name;
    TPad pad;
    Log heard;
};

const TControlCase kControlCases[] = {
    {"dpad_left_turns_left", buttons(XINPUT_GAMEPAD_DPAD_LEFT), {"down 37"}},
    {"dpad_right_turns_right", buttons(XINPUT_GAMEPAD_DPAD_RIGHT), {"down 39"}},
    {"a_thrusts", buttons(XINPUT_GAMEPAD_A), {"down 32"}},
    {"stick_a_third_left_turns_left", {.stickX = -kPadPressAt}, {"down 37"}},
    {"stick_just_short_of_a_third_does_nothing", {.stickX = kPadPressAt - 1}, {}},
    {"stick_full_right_turns_right", {.stickX = 32767}, {"down 39"}},
    {"trigger_a_third_down_thrusts", {.rightTrigger = 85}, {"down 32"}},
    {"trigger_just_short_of_a_third_does_nothing", {.rightTrigger = 84}, {}},
    {"left_trigger_and_other_buttons_do_nothing",
     {.buttons = XINPUT_GAMEPAD_B | XINPUT_GAMEPAD_X | XINPUT_GAMEPAD_Y | XINPUT_GAMEPAD_BACK,
      .leftTrigger = 255,
      .rightStickX = 32767},
     {}},
};

class XInputControls : public XInputPads, public ::testing::WithParamInterface<TControlCase> {};

TEST_P(XInputControls, ReachTheGameAsOnLinux)
{
    window.startOffered = false;  // a game runs
    plugAndLook(2);
    change(2, GetParam().pad);
    EXPECT_EQ(game, GetParam().heard);
    EXPECT_EQ(window.log, Log{}) << "no start or close during a game's steering";
}

INSTANTIATE_TEST_SUITE_P(Each, XInputControls, ::testing::ValuesIn(kControlCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(XInputSnapshot, StretchesTheTriggerToTheLinuxRange)
{
    EXPECT_EQ(SnapshotOf(TPad{.rightTrigger = 0}).trigger, 0);
    EXPECT_EQ(SnapshotOf(TPad{.rightTrigger = 255}).trigger, 32767);
    EXPECT_EQ(SnapshotOf(TPad{.rightTrigger = 85}).trigger, kPadPressAt)
        << "a third of the travel is a third of the range";
    EXPECT_EQ(SnapshotOf(TPad{.stickX = -32768}).stickX, -32768);
}

TEST_F(XInputPads, StartAndABetweenGamesChooseStart)
{
    plugAndLook(0);
    change(0, buttons(XINPUT_GAMEPAD_START));
    change(0, buttons(0));
    change(0, buttons(XINPUT_GAMEPAD_A));
    EXPECT_EQ(window.log, (Log{"start", "start"}));
    EXPECT_EQ(game, Log{}) << "the A that started a game does not thrust in it";
}

TEST_F(XInputPads, APadPulledOutLetsGoOfWhatItHeld)
{
    plugAndLook(1);
    change(1, {.buttons = XINPUT_GAMEPAD_DPAD_LEFT, .rightTrigger = 255});
    game.clear();
    xinput.unplug(1);
    watch.DeviceChanged();
    EXPECT_EQ(game, (Log{"up 32", "up 37"}));
    EXPECT_EQ(controls.ConnectedPads(), 0);
}

TEST_F(XInputPads, APadPluggedBackIntoItsSlotIsANewPad)
{
    plugAndLook(0);
    change(0, buttons(XINPUT_GAMEPAD_DPAD_RIGHT));
    xinput.unplug(0);
    watch.DeviceChanged();
    plugAndLook(0);
    change(0, buttons(XINPUT_GAMEPAD_DPAD_RIGHT));
    EXPECT_EQ(game, (Log{"down 39", "up 39", "down 39"}));
    EXPECT_EQ(controls.ConnectedPads(), 1);
    ASSERT_EQ(events.front().kind, TPadEvent::TKind::Added);
    ASSERT_EQ(events.back().kind, TPadEvent::TKind::Control);
    EXPECT_NE(events.front().pad, events.back().pad) << "a slot's ids are not reused";
}

TEST_F(XInputPads, TwoPadsHoldingOneKeyLetGoWhenBothDo)
{
    plugAndLook(0);
    plugAndLook(3);
    change(0, buttons(XINPUT_GAMEPAD_DPAD_LEFT));
    change(3, {.stickX = -32768});
    change(0, buttons(0));
    EXPECT_EQ(game, (Log{"down 37", "down 37"}));
    change(3, TPad{});
    EXPECT_EQ(game, (Log{"down 37", "down 37", "up 37"}));
}

TEST_F(XInputPads, AnUnchangedPacketIsNotReadAgain)
{
    plugAndLook(0);
    change(0, buttons(XINPUT_GAMEPAD_DPAD_LEFT));
    // The same packet number with another state: XInput says nothing
    // changed, and the game hears nothing.
    xinput.slots[0]->Gamepad.wButtons = 0;
    watch.TimerTicked();
    EXPECT_EQ(game, Log{"down 37"});
}

// When the window looks at the pads, and when it does not.
TEST_F(XInputPads, NoPadNoTimer)
{
    watch.Shown();
    EXPECT_FALSE(timer.running) << "nothing plugged in at start-up";
    xinput.plug(0);
    watch.DeviceChanged();
    EXPECT_EQ(timer.running, std::optional<UINT>(kPadLookMs));
    xinput.unplug(0);
    watch.DeviceChanged();
    EXPECT_TRUE(timer.running) << "a moment's grace after any device change";
    timer.now += kPadArrivalGraceMs;
    watch.TimerTicked();
    EXPECT_FALSE(timer.running) << "stopped once the grace is over and no pad is left";
}

TEST_F(XInputPads, APadAlreadyPluggedInIsFoundWhenTheWindowShows)
{
    xinput.plug(2);
    watch.Shown();
    EXPECT_TRUE(timer.running);
    EXPECT_EQ(controls.ConnectedPads(), 1);
}

TEST_F(XInputPads, APadXInputLearnsOfLateIsFoundWithinTheGrace)
{
    watch.DeviceChanged();  // Windows knows the device, XInput not yet
    EXPECT_TRUE(timer.running);
    timer.now += kPadArrivalGraceMs - 1;
    xinput.plug(1);
    watch.TimerTicked();
    timer.now += kPadArrivalGraceMs;
    watch.TimerTicked();
    EXPECT_TRUE(timer.running) << "kept while the pad is connected, grace or not";
    EXPECT_EQ(controls.ConnectedPads(), 1);
}

TEST_F(XInputPads, WithoutXInputTheWindowNeverLooks)
{
    xinput.present = false;
    xinput.plug(0);
    watch.Shown();
    watch.DeviceChanged();
    EXPECT_FALSE(timer.running);
    EXPECT_EQ(xinput.looks, 0);
    controls.KeyDown(vkLeft, true);
    EXPECT_EQ(game, Log{"down 37"}) << "the keyboard plays on";
}

// A keyboard player's game: devices come and go (a USB stick, a mouse),
// none of them a controller, and XInput is never opened.
TEST_F(XInputPads, NoControllerListedLeavesXInputClosed)
{
    watch.Shown();
    watch.DeviceChanged();
    EXPECT_TRUE(timer.running) << "the list is asked again through the grace";
    const int before = xinput.listLooks;
    watch.TimerTicked();
    EXPECT_GT(xinput.listLooks, before);
    timer.now += kPadArrivalGraceMs;
    watch.TimerTicked();
    EXPECT_FALSE(timer.running) << "stopped once the grace is over";
    EXPECT_FALSE(xinput.opened);
    EXPECT_EQ(xinput.looks, 0);
}

TEST_F(XInputPads, AControllerListedLateIsFoundWithinTheGrace)
{
    watch.Shown();
    xinput.plug(1, false);
    watch.DeviceChanged();  // Windows says a device came, its list not yet
    EXPECT_FALSE(xinput.opened);
    xinput.listed = 1;
    timer.now += kPadArrivalGraceMs - 1;
    watch.TimerTicked();
    EXPECT_TRUE(xinput.opened);
    EXPECT_EQ(controls.ConnectedPads(), 1);
    timer.now += kPadArrivalGraceMs;
    watch.TimerTicked();
    EXPECT_TRUE(timer.running) << "looked at for as long as the pad is connected";
}

TEST_F(XInputPads, OnceOpenedXInputIsAskedEvenWithNothingListed)
{
    plugAndLook(0);
    xinput.unplug(0);
    watch.DeviceChanged();
    xinput.plug(2, false);  // XInput knows it, the list does not (yet)
    watch.TimerTicked();
    EXPECT_EQ(controls.ConnectedPads(), 1) << "XInput, once open, is what counts";
}

// What the raw-input list calls a game controller.
struct TDeviceCase {
    const char *name;
    DWORD type;
    USHORT page;
    USHORT usage;
    bool controller;
};

const TDeviceCase kDeviceCases[] = {
    {"hid_gamepad", RIM_TYPEHID, 0x01, 0x05, true},
    {"hid_joystick", RIM_TYPEHID, 0x01, 0x04, true},
    {"hid_multi_axis_controller", RIM_TYPEHID, 0x01, 0x08, false},
    {"hid_mouse_collection", RIM_TYPEHID, 0x01, 0x02, false},
    {"hid_keyboard_collection", RIM_TYPEHID, 0x01, 0x06, false},
    {"consumer_controls_with_a_gamepad_usage", RIM_TYPEHID, 0x0C, 0x05, false},
    {"vendor_page_with_a_joystick_usage", RIM_TYPEHID, 0xFF00, 0x04, false},
    {"mouse", RIM_TYPEMOUSE, 0x01, 0x05, false},
    {"keyboard", RIM_TYPEKEYBOARD, 0x01, 0x04, false},
};

class RawInputDevice : public ::testing::TestWithParam<TDeviceCase> {};

TEST_P(RawInputDevice, IsAGameControllerOnlyWhenAHidJoystickOrGamepad)
{
    RID_DEVICE_INFO info{};
    info.cbSize = sizeof info;
    info.dwType = GetParam().type;
    // The mouse and keyboard members share the union: fill the HID ones
    // whatever the type, so only the type can tell them apart.
    info.hid.usUsagePage = GetParam().page;
    info.hid.usUsage = GetParam().usage;
    EXPECT_EQ(IsGameController(info), GetParam().controller);
}

INSTANTIATE_TEST_SUITE_P(Each, RawInputDevice, ::testing::ValuesIn(kDeviceCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The real raw-input list, where no controller is plugged in (Wine's
// headless prefix): nothing is a controller, and asking opens none of the
// libraries XInput would.
TEST(RawInputControllers, ListsNoControllerAndLoadsNoInputLibrary)
{
    for (const wchar_t *dll : {L"xinput1_4.dll", L"hid.dll", L"setupapi.dll"})
        if (GetModuleHandleW(dll))
            GTEST_SKIP() << "already loaded in this process before the look";
    EXPECT_FALSE(TRawInputControllers{}.AnyPlugged());
    for (const wchar_t *dll : {L"xinput1_4.dll", L"hid.dll", L"setupapi.dll"})
        EXPECT_EQ(GetModuleHandleW(dll), nullptr);
}

// The real xinput1_4.dll as this Windows (or Wine) has it: it opens, and
// with no pad plugged in every slot is empty.
TEST(XInputDll, OpensAndReportsEmptySlots)
{
    TXInputDll dll;
    ASSERT_TRUE(dll.Present()) << "xinput1_4.dll or its XInputGetState is missing";
    for (DWORD slot = 0; slot < XUSER_MAX_COUNT; ++slot) {
        XINPUT_STATE state{};
        EXPECT_EQ(dll.GetState(slot, state), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
    }
}

}  // namespace
