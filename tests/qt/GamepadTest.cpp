// Game pads through SDL's real game-controller layer, with SDL's virtual
// pads plugged in from the test (no /dev/uinput needed): a pad plays exactly
// the game the keyboard plays, Start and the south button start games and
// close the end-of-game box, a pad pulled out lets go of what it held, a
// joystick SDL has no mapping for is left alone, and new device nodes are
// noticed without polling.
#include "game/GameState.h"
#include "game/SteeringKeys.h"
#include "tests/qt/UiFakes.h"
#include "qt/Form1.h"
#include "qt/Gamepad.h"
#include "qt/linux/InputDeviceWatch.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A pad plugged into SDL inside this process. A game-controller type gets
// SDL's standard layout (buttons and axes numbered as SDL's own controls);
// any other type is a plain joystick that SDL has no mapping for.
class TVirtualPad {
public:
    explicit TVirtualPad(SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER)
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        EXPECT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        if (type == SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            desc.name = "Test pad";
        } else {
            desc.naxes = 2;
            desc.nbuttons = 12;
            desc.nhats = 1;
            desc.vendor_id = 0x1209;  // pid.codes' test range: in no mapping
            desc.product_id = 0x0001;
            desc.name = "Test flight stick";
        }
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(index);
        EXPECT_NE(joystick_, nullptr) << SDL_GetError();
    }
    ~TVirtualPad()
    {
        Unplug();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    void Button(int button, bool down)
    {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
    }
    void Stick(Sint16 x) { SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, x); }
    // How far the right trigger is in, 0 to 1; SDL reports it as 0..32767.
    void Trigger(double travel)
    {
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
                                   static_cast<Sint16>(-32768 + travel * 65535));
    }
    void Unplug()
    {
        if (!joystick_)
            return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id)
                SDL_JoystickDetachVirtual(i);
    }

private:
    SDL_Joystick *joystick_ = nullptr;
};

// Numbers for every target of a short game; targets well away from the
// ship's path, so the games below take none unless steered there.
std::unique_ptr<TRandomSource> targets()
{
    auto random = std::make_unique<TScriptedRandom>();
    for (int i = 0; i < 100; ++i)
        random->Queue({20 + i, 300 - i});
    return random;
}

// The window shown and active with a pad plugged in, which it has seen.
class GamepadPluggedIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShowAndActivate(form);
        form.Gamepad().Pump();
        ASSERT_EQ(form.Gamepad().ConnectedPads(), 1);
    }

    TForm1 form{targets()};
    TVirtualPad pad;
};

// Opens the end-of-game box by ending a game, runs `inside` while it is
// open, and returns once the box is gone. If `inside` leaves it open, the
// box is closed after a second and that is reported.
void withBoxOpen(TForm1 &form, const std::function<void()> &inside, bool &closedInTime)
{
    if (!Playing(form))
        form.New1Click();
    form.state.timeLeft = 1;
    closedInTime = true;
    QTimer::singleShot(0, &form, [&] {
        ASSERT_TRUE(form.MessageOpen());
        ASSERT_NE(QApplication::activeModalWidget(), nullptr);
        inside();
    });
    QTimer::singleShot(1000, &form, [&] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            closedInTime = false;
            box->close();
        }
    });
    form.Timer2Timer();
}

// What one frame leaves: the whole state and the picture.
struct TFrame {
    TGameState state;
    QImage picture;

    bool operator==(const TFrame &other) const
    {
        return AllFields(state) == AllFields(other.state) && picture == other.picture;
    }
};

TFrame frameOf(const TForm1 &form)
{
    return {form.state, form.fg->Picture().copy()};
}

// One step of the script, played on either input.
enum class TMove { Start, LeftDown, LeftUp, RightDown, RightUp, ThrustDown, ThrustUp };

struct TScriptStep {
    int frame;
    TMove move;
};

// Turns, pushes and drifts, with each pad control in turn: the D-pad, the
// stick, the trigger, the south button.
const std::vector<TScriptStep> kScript{
    {0, TMove::Start},      {3, TMove::LeftDown},    {9, TMove::LeftUp},
    {10, TMove::ThrustDown}, {18, TMove::RightDown}, {24, TMove::ThrustUp},
    {27, TMove::RightUp},   {28, TMove::ThrustDown}, {40, TMove::LeftDown},
    {44, TMove::ThrustUp},  {47, TMove::LeftUp},
};
constexpr int kScriptFrames = 60;

// The pad's controls for the script's moves: which one depends on how far
// into the game, so every control is exercised.
void padMove(TVirtualPad &pad, const TScriptStep &step)
{
    const bool early = step.frame < 25;
    switch (step.move) {
    case TMove::Start: pad.Button(SDL_CONTROLLER_BUTTON_START, true); break;
    case TMove::LeftDown:
        early ? pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true) : pad.Stick(-32768);
        break;
    case TMove::LeftUp: early ? pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false) : pad.Stick(0); break;
    case TMove::RightDown: pad.Stick(30000); break;
    case TMove::RightUp: pad.Stick(0); break;
    case TMove::ThrustDown: early ? pad.Trigger(1.0) : pad.Button(SDL_CONTROLLER_BUTTON_A, true); break;
    case TMove::ThrustUp: early ? pad.Trigger(0.0) : pad.Button(SDL_CONTROLLER_BUTTON_A, false); break;
    }
}

// Straight to the window, as the window tests send keys: sent through the
// window system, QTest would also run the event loop, and the real frame
// timer would add frames of its own.
void keyboardMove(TForm1 &form, const TScriptStep &step)
{
    TForm1 *const window = &form;
    switch (step.move) {
    case TMove::Start: QTest::keyClick(window, Qt::Key_F2); break;
    case TMove::LeftDown: QTest::keyPress(window, Qt::Key_Left); break;
    case TMove::LeftUp: QTest::keyRelease(window, Qt::Key_Left); break;
    case TMove::RightDown: QTest::keyPress(window, Qt::Key_Right); break;
    case TMove::RightUp: QTest::keyRelease(window, Qt::Key_Right); break;
    case TMove::ThrustDown: QTest::keyPress(window, Qt::Key_Space); break;
    case TMove::ThrustUp: QTest::keyRelease(window, Qt::Key_Space); break;
    }
}

// Plays the script, one frame handler call per frame, and keeps every frame.
// The event loop does not run meanwhile, so the real timers add nothing.
std::vector<TFrame> play(TForm1 &form, const std::function<void(const TScriptStep &)> &move,
                         const std::function<void()> &afterMoves)
{
    std::vector<TFrame> frames;
    auto next = kScript.begin();
    for (int frame = 0; frame < kScriptFrames; ++frame) {
        for (; next != kScript.end() && next->frame == frame; ++next)
            move(*next);
        afterMoves();
        form.Timer1Timer();
        frames.push_back(frameOf(form));
    }
    return frames;
}

}  // namespace

TEST(Gamepad, PlaysExactlyTheGameTheKeyboardPlays)
{
    std::vector<TFrame> onKeyboard;
    {
        TForm1 form(targets());
        ShowAndActivate(form);
        onKeyboard = play(form, [&](const TScriptStep &step) { keyboardMove(form, step); }, [] {});
    }

    TForm1 form(targets());
    ShowAndActivate(form);
    TVirtualPad pad;
    form.Gamepad().Pump();
    ASSERT_EQ(form.Gamepad().ConnectedPads(), 1);
    const std::vector<TFrame> onPad = play(
        form, [&](const TScriptStep &step) { padMove(pad, step); }, [&] {
            form.Gamepad().Pump();
            pad.Button(SDL_CONTROLLER_BUTTON_START, false);
        });

    ASSERT_EQ(onPad.size(), onKeyboard.size());
    for (std::size_t i = 0; i < onPad.size(); ++i)
        ASSERT_TRUE(onPad[i] == onKeyboard[i]) << "the games part at frame " << i;
    // And the script did steer: the ship turned both ways and moved off its start.
    EXPECT_EQ(onPad[8].state.turn, tuLeft);
    EXPECT_EQ(onPad[20].state.turn, tuRight);
    EXPECT_FALSE(onPad[12].state.thrustOff);
    EXPECT_NE(onPad.back().state.shipX, 300) << "the ship drifted sideways";
    EXPECT_NE(onPad.back().state.heading, 6) << "the ship ended up turned";
}

namespace {

enum class TSituation { BetweenGames, DuringAGame, BoxOpen };
enum class TOutcome { StartsAGame, Thrusts, ChangesNothing, ClosesTheBox };

struct TPadCommandCase {
    const char *name;
    int button;
    TSituation situation;
    TOutcome outcome;
};

const TPadCommandCase kPadCommands[] = {
    {"StartBetweenGames", SDL_CONTROLLER_BUTTON_START, TSituation::BetweenGames,
     TOutcome::StartsAGame},
    {"StartDuringAGame", SDL_CONTROLLER_BUTTON_START, TSituation::DuringAGame,
     TOutcome::ChangesNothing},
    {"StartOnTheBox", SDL_CONTROLLER_BUTTON_START, TSituation::BoxOpen, TOutcome::ClosesTheBox},
    {"SouthBetweenGames", SDL_CONTROLLER_BUTTON_A, TSituation::BetweenGames,
     TOutcome::StartsAGame},
    {"SouthDuringAGame", SDL_CONTROLLER_BUTTON_A, TSituation::DuringAGame, TOutcome::Thrusts},
    {"SouthOnTheBox", SDL_CONTROLLER_BUTTON_A, TSituation::BoxOpen, TOutcome::ClosesTheBox},
    {"BackDuringAGame", SDL_CONTROLLER_BUTTON_BACK, TSituation::DuringAGame,
     TOutcome::ChangesNothing},
};

class PadCommand : public GamepadPluggedIn, public ::testing::WithParamInterface<TPadCommandCase> {};

}  // namespace

TEST_P(PadCommand, DoesWhatTheKeyboardWould)
{
    const TPadCommandCase &c = GetParam();
    if (c.situation == TSituation::BoxOpen) {
        bool closedInTime = true;
        bool wasOpen = false;
        withBoxOpen(form, [&] {
            wasOpen = true;
            pad.Button(c.button, true);
            form.Gamepad().Pump();
        }, closedInTime);
        ASSERT_TRUE(wasOpen);
        EXPECT_TRUE(closedInTime) << "the box stayed open";
        EXPECT_FALSE(Playing(form)) << "the press that closed the box started no game";
        EXPECT_EQ(form.state.timeLeft, 0);
        pad.Button(c.button, false);
        form.Gamepad().Pump();
        EXPECT_TRUE(form.state.thrustOff);
        return;
    }

    if (c.situation == TSituation::DuringAGame) {
        form.New1Click();
        form.state.timeLeft = 17;  // a restart would put it back to 30
    }
    const auto before = FieldsOtherThanSteering(form.state);
    pad.Button(c.button, true);
    form.Gamepad().Pump();
    switch (c.outcome) {
    case TOutcome::StartsAGame:
        EXPECT_TRUE(Playing(form));
        EXPECT_EQ(form.state.timeLeft, 30);
        EXPECT_TRUE(form.state.thrustOff) << "the press that started the game does not thrust";
        // Let go and press again: now it is thrust.
        pad.Button(c.button, false);
        form.Gamepad().Pump();
        pad.Button(SDL_CONTROLLER_BUTTON_A, true);
        form.Gamepad().Pump();
        EXPECT_FALSE(form.state.thrustOff);
        EXPECT_EQ(form.state.timeLeft, 30) << "A in a game does not restart it";
        break;
    case TOutcome::Thrusts:
        EXPECT_FALSE(form.state.thrustOff);
        EXPECT_EQ(FieldsOtherThanSteering(form.state), before);
        pad.Button(c.button, false);
        form.Gamepad().Pump();
        EXPECT_TRUE(form.state.thrustOff);
        break;
    case TOutcome::ChangesNothing:
        EXPECT_EQ(FieldsOtherThanSteering(form.state), before);
        EXPECT_TRUE(form.state.thrustOff);
        EXPECT_EQ(form.state.turn, tuNone);
        EXPECT_TRUE(Playing(form));
        break;
    case TOutcome::ClosesTheBox: FAIL() << "no box in this situation"; break;
    }
}

INSTANTIATE_TEST_SUITE_P(Gamepad, PadCommand, ::testing::ValuesIn(kPadCommands),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Gamepad, PluggedInMidGameSteersAndLetsGoWhenPulledOut)
{
    TForm1 form(targets());
    ShowAndActivate(form);
    QTest::keyClick(&form, Qt::Key_F2);
    ASSERT_TRUE(Playing(form));

    auto pad = std::make_unique<TVirtualPad>();
    form.Gamepad().Pump();
    ASSERT_EQ(form.Gamepad().ConnectedPads(), 1);
    EXPECT_TRUE(form.Gamepad().Pumping());
    pad->Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    pad->Trigger(1.0);
    form.Gamepad().Pump();
    EXPECT_EQ(form.state.turn, tuLeft);
    EXPECT_FALSE(form.state.thrustOff);
    // The keyboard holds thrust as well; it keeps holding it.
    QTest::keyPress(&form, Qt::Key_Space);

    pad->Unplug();
    form.Gamepad().Pump();
    EXPECT_EQ(form.Gamepad().ConnectedPads(), 0);
    EXPECT_EQ(form.state.turn, tuNone) << "the pad's Left was let go";
    EXPECT_FALSE(form.state.thrustOff) << "Space is still down on the keyboard";
    EXPECT_FALSE(form.Gamepad().Pumping()) << "no pad, no polling";
    QTest::keyRelease(&form, Qt::Key_Space);
    EXPECT_TRUE(form.state.thrustOff);
    EXPECT_TRUE(Playing(form));
}

TEST_F(GamepadPluggedIn, ThrustEndsWithTheLastControlHoldingIt)
{
    form.New1Click();

    pad.Trigger(1.0);
    form.Gamepad().Pump();
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    QTest::keyPress(&form, Qt::Key_Space);
    form.Gamepad().Pump();
    ASSERT_FALSE(form.state.thrustOff);

    pad.Trigger(0.0);
    form.Gamepad().Pump();
    EXPECT_FALSE(form.state.thrustOff) << "A and Space still hold it";
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    form.Gamepad().Pump();
    EXPECT_FALSE(form.state.thrustOff) << "Space still holds it";
    QTest::keyRelease(&form, Qt::Key_Space);
    EXPECT_TRUE(form.state.thrustOff);
}

TEST_F(GamepadPluggedIn, StickAndTriggerHoldPastAThirdAndLetGoBelowAQuarter)
{
    form.New1Click();

    struct TStep {
        const char *what;
        Sint16 stick;
        TTurn turn;
    };
    const TStep steps[] = {
        {"resting thumb", -3000, tuNone},
        {"just short of a third", -10000, tuNone},
        {"past a third", -12000, tuLeft},
        {"eased back, still past a quarter", -9000, tuLeft},
        {"below a quarter", -8000, tuNone},
        {"over to the right", 32767, tuRight},
        {"flicked over to the left", -32768, tuLeft},
        {"centred", 0, tuNone},
    };
    for (const TStep &step : steps) {
        pad.Stick(step.stick);
        form.Gamepad().Pump();
        EXPECT_EQ(form.state.turn, step.turn) << step.what;
    }

    const struct {
        const char *what;
        double travel;
        bool thrustOff;
    } pulls[] = {
        {"a touch", 0.2, true}, {"past a third", 0.4, false},
        {"eased back, still past a quarter", 0.27, false}, {"below a quarter", 0.2, true},
    };
    for (const auto &pull : pulls) {
        pad.Trigger(pull.travel);
        form.Gamepad().Pump();
        EXPECT_EQ(form.state.thrustOff, pull.thrustOff) << pull.what;
    }
}

TEST(Gamepad, AJoystickWithoutAMappingIsLeftAlone)
{
    TForm1 form(targets());
    ShowAndActivate(form);
    const TGameState before = form.state;
    TVirtualPad stick(SDL_JOYSTICK_TYPE_FLIGHT_STICK);
    form.Gamepad().Pump();
    EXPECT_EQ(form.Gamepad().ConnectedPads(), 0);
    EXPECT_FALSE(form.Gamepad().Pumping());

    for (int button = 0; button < 12; ++button)
        stick.Button(button, true);
    stick.Stick(-32768);
    form.Gamepad().Pump();
    EXPECT_TRUE(form.New1.Enabled()) << "no button of it is Start";
    EXPECT_EQ(form.state.turn, before.turn);
    EXPECT_EQ(form.state.thrustOff, before.thrustOff);
    EXPECT_EQ(FieldsOtherThanSteering(form.state), FieldsOtherThanSteering(before));
}

TEST(InputDeviceWatch, TellsOfNewDeviceNodesAndNothingElse)
{
    QTemporaryDir dev;
    ASSERT_TRUE(dev.isValid());
    TInputDeviceWatch watch(dev.path());
    ASSERT_TRUE(watch.Watching());
    EXPECT_TRUE(watch.Error().isEmpty());
    QSignalSpy changed(&watch, &TInputDeviceWatch::DevicesChanged);

    QDir(dev.path()).mkdir(QStringLiteral("by-id"));
    QFile(dev.path() + QStringLiteral("/mice")).open(QIODevice::WriteOnly);
    EXPECT_FALSE(changed.wait(200)) << "neither an event node nor a joystick node";

    QFile(dev.path() + QStringLiteral("/event7")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(changed.wait(2000));
    changed.clear();
    QFile::remove(dev.path() + QStringLiteral("/event7"));
    EXPECT_TRUE(changed.wait(2000)) << "a pad pulled out is a change too";
}

TEST(InputDeviceWatch, NoDirectoryIsQuietNotAnError)
{
    TInputDeviceWatch watch(QStringLiteral("/nonexistent/input"));
    EXPECT_FALSE(watch.Watching());
    EXPECT_TRUE(watch.Error().isEmpty());
}

namespace {

struct TPresenceCase {
    const char *name;
    const char *node;        // in the device directory
    const char *keyBitmap;   // sysfs capabilities/key of that node's device, if any
    bool controller;
};

// Bitmaps as the kernel prints them: 64-bit words, most significant first.
// BTN_SOUTH is 0x130, bit 48 of the fifth word from the right; a keyboard
// has only words 0 to 3, a mouse's buttons are bits 16 to 20 of the fifth.
const TPresenceCase kPresence[] = {
    {"GamepadEventNode", "event5", "7fff000000000000 0 0 0 0", true},
    {"KeyboardEventNode", "event2", "10000 0 fffffffffffffffe ffffffffffffffff", false},
    {"MouseEventNode", "event3", "1f0000 0 0 0 0", false},
    {"JoystickNode", "js0", nullptr, true},
    {"EventNodeWithoutDescription", "event9", nullptr, false},
};

class ControllerPresence : public ::testing::TestWithParam<TPresenceCase> {};

}  // namespace

TEST_P(ControllerPresence, ReadsTheKernelsDescription)
{
    const TPresenceCase &c = GetParam();
    QTemporaryDir dev, sys;
    ASSERT_TRUE(dev.isValid() && sys.isValid());
    QFile(dev.path() + QLatin1Char('/') + QLatin1String(c.node)).open(QIODevice::WriteOnly);
    if (c.keyBitmap) {
        const QString dir = sys.path() + QLatin1Char('/') + QLatin1String(c.node)
                            + QStringLiteral("/device/capabilities");
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile keys(dir + QStringLiteral("/key"));
        ASSERT_TRUE(keys.open(QIODevice::WriteOnly));
        keys.write(QByteArray(c.keyBitmap) + '\n');
    }
    EXPECT_EQ(TInputDeviceWatch::ControllerPresent(dev.path(), sys.path()), c.controller);
}

INSTANTIATE_TEST_SUITE_P(InputDeviceWatch, ControllerPresence, ::testing::ValuesIn(kPresence),
                         [](const auto &info) { return std::string(info.param.name); });
