// Realtime > Volume Up / Volume Down on the real window: the keys of both keyboards, the
// range, the banner that shows the volume for a moment, and the setting kept across runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "app/LeakCheck.h"
#include "tests/support/WindowUnderTest.h"
#include "app/VolumeBanner.h"
#include "audio/VolumeRange.h"

namespace {

// Each call makes a new QSettings on the same store; Qt shares unsaved changes between such
// objects in one process, so a value the window has just set is seen at once.
QSettings RuvoSettings() {
    return QSettings(QStringLiteral("Ruvo"), QStringLiteral("Ruvo"));
}

class VolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The key tests compare the volume with the bare change, which holds only if the window
        // starts at 0 and not at a volume left by an earlier test.
        RuvoSettings().remove(QStringLiteral("Volume"));
        Window = std::make_unique<TWindowUnderTest>();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Window->activateWindow();
        // Qt fires window shortcuts only in the active window, so the key tests need more than an
        // exposed one. A failed assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    }
    std::unique_ptr<TWindowUnderTest> Window;
};

struct TKeyCase {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    double Change;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const TKeyCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class VolumeKeyTest : public VolumeTest, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(VolumeKeyTest, StepsTheVolumeAndShowsItInTheBannerForAMoment) {
    QTest::keyClick(Window.get(), GetParam().Key, GetParam().Modifiers);
    EXPECT_EQ(Window->Volume(), GetParam().Change);
    // The window's figure, the player's and the stored one are checked separately, since a step
    // has to reach all three.
    EXPECT_EQ(Window->MediaPlayer1.Volume(), GetParam().Change);
    EXPECT_EQ(RuvoSettings().value(QStringLiteral("Volume")).toDouble(), GetParam().Change);

    TVolumeBanner* Banner = Window->VolumeBanner1;
    EXPECT_TRUE(Banner->isVisible());
    EXPECT_EQ(Banner->text(), GetParam().Change > 0 ? QStringLiteral("Volume +2 dB")
                                                    : QStringLiteral("Volume -2 dB"));
    EXPECT_EQ(Banner->geometry().top(), 0);
    EXPECT_EQ(Banner->width(), Window->centralWidget()->width());
    // The title banner keeps its own state underneath.
    EXPECT_FALSE(Window->Panel2->isVisible());
    // qWaitFor keeps the event loop running, without which the banner could not be hidden by a
    // timer; the extra 2000 ms is slack for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Banner->isVisible(); },
                                TVolumeBanner::kShownMs + 2000));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, VolumeKeyTest,
    ::testing::Values(TKeyCase{"Plus", Qt::Key_Plus, Qt::NoModifier, 2},
                      TKeyCase{"KeypadPlus", Qt::Key_Plus, Qt::KeypadModifier, 2},
                      TKeyCase{"Minus", Qt::Key_Minus, Qt::NoModifier, -2},
                      TKeyCase{"KeypadMinus", Qt::Key_Minus, Qt::KeypadModifier, -2}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(VolumeTest, StaysBetweenMinus40AndPlus6) {
    // From 0, 20 steps of 2 dB reach -40 and the last 5 must change nothing. On the way up 23
    // steps reach 6 and the other 7 are held there.
    for (int I = 0; I < 25; ++I) Window->VolumeDown1->trigger();
    EXPECT_EQ(Window->Volume(), -40);
    EXPECT_EQ(Window->VolumeBanner1->text(), QStringLiteral("Volume -40 dB"));
    for (int I = 0; I < 30; ++I) Window->VolumeUp1->trigger();
    EXPECT_EQ(Window->Volume(), 6);
    // A direct call is held to the same range as the menu steps.
    Window->SetVolume(-100);
    EXPECT_EQ(Window->Volume(), -40);
}

struct TStoredCase {
    const char* Name;
    QVariant Stored;
    double Volume;
};

void PrintTo(const TStoredCase& C, std::ostream* Os) {
    *Os << C.Name;
}

// Not built on VolumeTest, whose SetUp would create a window before the test could store its
// value.
class StoredVolumeTest : public ::testing::TestWithParam<TStoredCase> {};

TEST_P(StoredVolumeTest, TheNextWindowStartsAtTheStoredVolume) {
    RuvoSettings().setValue(QStringLiteral("Volume"), GetParam().Stored);
    TWindowUnderTest Window;
    EXPECT_EQ(Window.Volume(), GetParam().Volume);
    EXPECT_EQ(Window.MediaPlayer1.Volume(), GetParam().Volume);
}

// A stored 99 is pulled down to the top of the range, 6, and text that is no number gives 0.
INSTANTIATE_TEST_SUITE_P(
    Settings, StoredVolumeTest,
    ::testing::Values(TStoredCase{"Set", QVariant(-6.0), -6},
                      TStoredCase{"OverTheTop", QVariant(99), 6},
                      TStoredCase{"NotANumber", QVariant(QStringLiteral("loud")), 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(VolumeSetting, SetVolumeIsRememberedForTheNextRun) {
    {
        // The inner scope destroys the first window before the second is built, so -12 has to come
        // through the stored setting.
        TWindowUnderTest First;
        First.SetVolume(-12);
    }
    TWindowUnderTest Second;
    EXPECT_EQ(Second.Volume(), -12);
}

}  // namespace

int main(int argc, char** argv) {
    // Never the user's own settings, and no sound device needed.
    QTemporaryDir Config;
    // Set before any QSettings or window exists, so that settings paths are resolved inside the
    // temporary folder. The final 1 replaces a value already in the environment.
    setenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit().constData(), 1);
    setenv("RUVO_SILENT_AUDIO", "1", 1);
    QApplication Application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The result is held back so that the leak check runs after the last test, while the
    // application object is still alive.
    const int Result = RUN_ALL_TESTS();
    CheckLeaksNow();
    return Result;
}
