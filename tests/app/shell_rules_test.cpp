/*
 * Checks the size rule and the event rules of the window shell by calling three functions
 * directly, without creating a window. A table of requested sizes goes through
 * ComputeResizeFactors, event values go through AppEventText, and pairs of old and new states go
 * through AppEventsForStateChange. The cases share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "app/appevents.h"
#include "app/resizerule.h"

using namespace velmora;

TEST(ResizeRule, MinimumAndScaleFactors) {
    struct Case { int w, h, outW, outH; double S, T; };
    // The S column fits min(w / 320, h / 480), and T fits the smaller of S and 0.9 * h / 480, both
    // taken from the corrected size. For 960x720 that gives min(3, 1.5) = 1.5 and 0.9 * 1.5 =
    // 1.35.
    const Case cases[] = {
        {319, 600, 320, 600, 1.0, 1.0},
        // Just above 480 high the damped factor 0.9 * sy dips below 1.
        {300, 400, 320, 529, 1.0, 0.9 * 529 / 480.0},
        {320, 528, 320, 529, 1.0, 0.9 * 529 / 480.0},
        {640, 960, 640, 960, 2.0, 1.8},
        {320, 480, 320, 529, 1.0, 0.9 * 529 / 480.0},
        {960, 720, 960, 720, 1.5, 1.35},
    };
    for (const Case& c : cases) {
        const ResizeFactors f = ComputeResizeFactors(c.w, c.h);
        EXPECT_EQ(f.width, c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(f.height, c.outH) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(f.S, c.S) << c.w << "x" << c.h;
        EXPECT_NEAR(f.T, c.T, 1e-12) << c.w << "x" << c.h;
    }
}

TEST(AppEvents, TextsOfTheLifeCycle) {
    EXPECT_EQ(AppEventText(AppEvent::FinishedLaunching), "Launched");
    EXPECT_EQ(AppEventText(AppEvent::BecameActive), "Application active");
    EXPECT_EQ(AppEventText(AppEvent::WillBecomeInactive), "Lost focus");
    EXPECT_EQ(AppEventText(AppEvent::EnteredBackground), "Application in background");
    EXPECT_EQ(AppEventText(AppEvent::WillBecomeForeground), "Restoring application");
    EXPECT_EQ(AppEventText(AppEvent::WillTerminate), "Quit the application");
    EXPECT_EQ(AppEventText(AppEvent::LowMemory), "Device running out of memory");
    EXPECT_EQ(AppEventText(AppEvent::Other), "");
}

TEST(AppEvents, WindowSystemStatesMapToEvents) {
    using V = std::vector<AppEvent>;
    constexpr int suspended = 0, hidden = 1, inactive = 2, active = 4;
    EXPECT_EQ(AppEventsForStateChange(inactive, active), V{AppEvent::BecameActive});
    EXPECT_EQ(AppEventsForStateChange(active, inactive), V{AppEvent::WillBecomeInactive});
    EXPECT_EQ(AppEventsForStateChange(active, hidden), V{AppEvent::EnteredBackground});
    EXPECT_EQ(AppEventsForStateChange(inactive, suspended), V{AppEvent::EnteredBackground});
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(AppEventsForStateChange(hidden, active),
              (V{AppEvent::WillBecomeForeground, AppEvent::BecameActive}));
    EXPECT_EQ(AppEventsForStateChange(active, active), V{});
}
