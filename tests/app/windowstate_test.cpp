// Where the window opens, its state file shared with other features, and
// the placement of overlays from free space.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <functional>

#include "app/overlaylayout.h"
#include "app/windowstate.h"

using namespace velmora;

namespace {

bool Same(const WindowBounds& a, const WindowBounds& b) {
    return a.Top == b.Top && a.Left == b.Left && a.Width == b.Width && a.Height == b.Height;
}

// Left is printed before Top, the reverse of the field order in a WindowBounds initialiser: {170,
// 213, 853, 683} comes out as "213,170 853x683".
std::string Show(const WindowBounds& b) {
    return std::to_string(b.Left) + "," + std::to_string(b.Top) + " " + std::to_string(b.Width) + "x" +
           std::to_string(b.Height);
}

}  // namespace

TEST(WindowBoundsTest, FirstStartSavedAndLostScreens) {
    // WindowBounds is {top, left, width, height}.
    const WindowBounds desk{0, 0, 1280, 1024}, wide{0, 1280, 1920, 1080}, tiny{0, 0, 400, 500};
    // Two thirds of 1280 x 1024 is 853.3 x 682.7, rounded to 853 x 683. Centring halves what is
    // left, (1280 - 853) / 2 = 213.5 and (1024 - 683) / 2 = 170.5, and drops the fraction. The
    // same bounds are wanted with {desk, wide}, so the fallback takes the first screen of the
    // list.
    const WindowBounds twoThirds{170, 213, 853, 683};
    struct Case {
        const char* what;
        WindowBounds saved;
        // When true, the saved bounds are ignored. On the 400 x 500 screen the minimum of 320 x
        // 529 then beats the two thirds, so the window is taller than the screen and Top is (500 -
        // 529) / 2 = -14.5, cut toward zero to -14.
        bool first;
        std::vector<WindowBounds> screens;
        WindowBounds want;
    } cases[] = {
        {"first start: two thirds, centred", {7, 11, 320, 542}, true, {desk}, twoThirds},
        {"first start on a small screen keeps the minimum", {7, 11, 320, 542}, true, {tiny}, {-14, 40, 320, 529}},
        {"a saved window that fits comes back", {40, 50, 700, 600}, false, {desk}, {40, 50, 700, 600}},
        {"a window on the second screen comes back", {100, 1500, 900, 700}, false, {desk, wide}, {100, 1500, 900, 700}},
        {"the second screen is gone", {100, 1500, 900, 700}, false, {desk}, twoThirds},
        {"larger than any screen", {0, 0, 2400, 1000}, false, {desk, wide}, twoThirds},
        {"below the minimum", {10, 10, 200, 200}, false, {desk}, twoThirds},
    };
    for (const Case& c : cases) {
        // A saved window has to fit one screen. The 2400 wide case is refused although desk and
        // wide side by side span 3200, and the window at Left 1500 is refused once only the 1280
        // wide desk remains.
        const WindowBounds got = ChooseWindowBounds(c.saved, c.first, c.screens);
        EXPECT_TRUE(Same(got, c.want)) << c.what << ": got " << Show(got) << ", want " << Show(c.want);
    }
}

TEST(WindowStateFileTest, KeepsOtherFeaturesKeysAndReadsBadValuesAsDefaults) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = WindowState::InFolder(dir.path().toStdString());
    // "location" stands for a key that this handle never sets, and "two" is a value that cannot be
    // read as a number.
    ASSERT_TRUE(WriteKeyValueFile(path, {{"location", "gps"}, {"tab", "two"}}));

    WindowState st(path);
    st.Load();
    EXPECT_EQ(st.GetInt("tab", 1), 1);  // not a number
    // The key is absent from the file here, so the fallback answers.
    EXPECT_FALSE(st.GetBool("maximized", false));
    EXPECT_EQ(st.Get("location"), "gps");
    st.SetBool("maximized", true);
    st.SetInt("tab", 2);
    // Another feature writes its key after this one loaded.
    KeyValues other = ReadKeyValueFile(path);
    // This copy comes from the disk, so it still has "two" for the tab and no "maximized"; both
    // changes are pending in st only.
    other["sources"] = "server";
    ASSERT_TRUE(WriteKeyValueFile(path, other));
    std::string error;
    // Save has to merge the pending keys into the file as it is now. Writing back what Load saw
    // would lose "sources".
    ASSERT_TRUE(st.Save(&error)) << error;

    // The file is read directly because handles on one path share a store, so another WindowState
    // alone could answer from memory.
    const KeyValues kv = ReadKeyValueFile(path);
    EXPECT_EQ(kv.at("location"), "gps");
    EXPECT_EQ(kv.at("sources"), "server");
    EXPECT_EQ(kv.at("maximized"), "1");
    EXPECT_EQ(kv.at("tab"), "2");
    WindowState again(path);
    again.Load();
    EXPECT_TRUE(again.GetBool("maximized", false));
    EXPECT_EQ(again.GetInt("tab", 1), 2);

    // A folder that cannot be written reports it.
    WindowState nowhere("/proc/velmora-no-such-dir/VLMRWIN.txt");
    // Gives Save a pending change to write. On Linux, /proc refuses new folders even to root, so
    // the failure does not depend on who runs the test.
    nowhere.SetBool("maximized", false);
    EXPECT_FALSE(nowhere.Save(&error));
}

TEST(WindowStateFileTest, OwnersWriteTheirKeysInTurnThroughOneStore) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = WindowState::InFolder(dir.path().toStdString());
    // A file of an earlier run: the window's keys, a key of a part this
    // version does not know, and the two owners' keys as stored.
    const KeyValues before{{"maximized", "1"},          {"tab", "2"},
                           {"future.option", "7"},      {"location", "gps"},
                           {"tonight.threshold", "30"}, {"tonight.notified.night", "46000"}};
    ASSERT_TRUE(WriteKeyValueFile(path, before));

    WindowState window(path);
    // One owner is bound to a list of exact keys, the next to a prefix that also covers keys not
    // yet in the file, such as "tonight.notified.station". No Load is called before the first Get
    // below, so the stored values must be available without it.
    WindowStateKeys location(WindowState(path), std::vector<std::string>{"location"});
    WindowStateKeys tonight(WindowState(path), "tonight.");
    EXPECT_TRUE(window.SameStore(location.Store()));
    EXPECT_TRUE(window.SameStore(tonight.Store()));
    EXPECT_FALSE(window.SameStore(WindowState(path + ".other")));
    EXPECT_EQ(location.Get("location"), "gps");
    EXPECT_EQ(tonight.GetInt("tonight.threshold", 0), 30);

    // An owner neither reads nor writes another owner's keys.
    EXPECT_FALSE(location.Set("tonight.threshold", "90"));
    // A refused call returns false and must leave nothing pending: the first turn still expects
    // tab "2" and maximized "1" in the file.
    EXPECT_FALSE(tonight.Set("location", "off"));
    EXPECT_FALSE(tonight.Set("tab", "5"));
    EXPECT_FALSE(tonight.Remove("maximized"));
    // The file does hold "gps" here; a key outside the owner's set reads as the fallback, as if it
    // were absent.
    EXPECT_EQ(tonight.Get("location", "none"), "none");
    EXPECT_EQ(location.Get("tonight.threshold", "none"), "none");

    // Turns: each owner sets its keys, then one of them saves; what the
    // file must hold after that save.
    using Step = std::function<void()>;
    struct Turn {
        const char* what;
        // Returns void because the ASSERT macros need that. A failed one leaves only the lambda,
        // so the loop still compares the file and goes on to the next turn.
        Step act;
        KeyValues want;  // the whole file
    } turns[] = {
        {"location saves; tonight's unsaved threshold waits",
         [&] {
             ASSERT_TRUE(location.Set("location", "nmea-file /tmp/a.nmea"));
             // Pending in the shared store, but not location's key, so the save below leaves "30"
             // on disk. The next turn's save brings "45".
             ASSERT_TRUE(tonight.Set("tonight.threshold", "45"));
             ASSERT_TRUE(location.Save());
         },
         {{"maximized", "1"},
          {"tab", "2"},
          {"future.option", "7"},
          {"location", "nmea-file /tmp/a.nmea"},
          {"tonight.threshold", "30"},
          {"tonight.notified.night", "46000"}}},
        {"tonight saves its own",
         [&] {
             ASSERT_TRUE(tonight.Set("tonight.notified.station", "Tromsø"));
             ASSERT_TRUE(tonight.Save());
         },
         {{"maximized", "1"},
          {"tab", "2"},
          {"future.option", "7"},
          {"location", "nmea-file /tmp/a.nmea"},
          {"tonight.threshold", "45"},
          {"tonight.notified.night", "46000"},
          {"tonight.notified.station", "Tromsø"}}},
        {"another program adds a line; tonight drops its threshold; location goes off",
         [&] {
             // Changes the file behind the store's back; both saves below must keep the new line.
             KeyValues kv = ReadKeyValueFile(path);
             kv["written.elsewhere"] = "yes";
             ASSERT_TRUE(WriteKeyValueFile(path, kv));
             // A removal is a pending change too: the save must delete the line from the file, not
             // merely skip the key.
             ASSERT_TRUE(tonight.Remove("tonight.threshold"));
             // Set before tonight saves, so it must survive that save and still be pending for
             // location's own.
             ASSERT_TRUE(location.Set("location", "off"));
             ASSERT_TRUE(tonight.Save());
             ASSERT_TRUE(location.Save());
         },
         {{"maximized", "1"},
          {"tab", "2"},
          {"future.option", "7"},
          {"written.elsewhere", "yes"},
          {"location", "off"},
          {"tonight.notified.night", "46000"},
          {"tonight.notified.station", "Tromsø"}}},
        {"the window saves its keys on close",
         [&] {
             window.SetBool("maximized", false);
             window.SetInt("tab", 4);
             ASSERT_TRUE(window.Save());
         },
         {{"maximized", "0"},
          {"tab", "4"},
          {"future.option", "7"},
          {"written.elsewhere", "yes"},
          {"location", "off"},
          {"tonight.notified.night", "46000"},
          {"tonight.notified.station", "Tromsø"}}},
    };
    for (const Turn& t : turns) {
        t.act();
        // Compares the whole file, so a lost key or a stray one fails as well as a wrong value.
        // Each turn builds on the file left by the one before.
        EXPECT_EQ(ReadKeyValueFile(path), t.want) << t.what;
    }
    // Every handle sees what the others wrote, and reading the file again
    // keeps a value set but not yet saved.
    ASSERT_TRUE(tonight.Set("tonight.threshold", "60"));
    window.Load();
    EXPECT_EQ(WindowState(path).Get("tonight.threshold"), "60");
    EXPECT_EQ(WindowState(path).Get("location"), "off");
    // The third turn removed this key from the file, so the "60" above can only have come from the
    // shared store.
    EXPECT_FALSE(ReadKeyValueFile(path).count("tonight.threshold"));
    ASSERT_TRUE(tonight.Save());
    EXPECT_EQ(ReadKeyValueFile(path).at("tonight.threshold"), "60");
}

TEST(OverlayLayoutTest, LargestFreeSquare) {
    struct Case {
        const char* what;
        std::vector<QRect> taken;
        // Taken rectangles keep a gap of 4, the area's border none. The column leaves 100 - 30 - 4
        // = 66, the bands 100 - 2 * (10 + 4) = 72, and the corner block 100 - 54 = 46.
        int side;
    } cases[] = {
        {"empty area", {}, 100},
        {"a column on the left", {QRect(0, 0, 30, 100)}, 66},
        {"bands top and bottom", {QRect(0, 0, 100, 10), QRect(0, 90, 100, 10)}, 72},
        {"a corner block leaves the rest", {QRect(0, 0, 50, 50)}, 100 - 54},
    };
    for (const Case& c : cases) {
        const QRect sq = LargestFreeSquare(QRect(0, 0, 100, 100), c.taken, 4);
        EXPECT_EQ(sq.width(), c.side) << c.what;
        EXPECT_EQ(sq.width(), sq.height()) << c.what;
        for (const QRect& t : c.taken) EXPECT_FALSE(sq.intersects(t.adjusted(-4, -4, 4, 4))) << c.what;
    }
}

TEST(OverlayLayoutTest, NoOverlapsAndAVariantWhereTheFirstDoesNotFit) {
    auto fixed = [](int w, int h) { return [w, h](int) { return QSize(w, h); }; };
    // A text that wraps: 400 px on one line, 20 px per line.
    auto text = [](int maxW) { return maxW >= 400 ? QSize(400, 20) : QSize(maxW, 20 * ((400 + maxW - 1) / maxW)); };
    // The checks below use positions in this list: 4 is gauge, 5 storm, 6 menu. Variants are in
    // order of preference. The two items of width 0 rely on the layout to supply a width. The
    // wrapping text given 150 px needs (400 + 149) / 150 = 3 lines, so 150 x 60.
    const std::vector<OverlayItem> items = {
        {"status", {{Anchor::Bottom, true, fixed(0, 20)}}},
        {"bar", {{Anchor::Bottom, true, fixed(0, 34)}}},
        {"date", {{Anchor::TopLeft, false, fixed(150, 36)}}},
        {"kp", {{Anchor::TopRight, false, fixed(80, 22)}}},
        {"gauge", {{Anchor::TopRight, false, fixed(100, 100)}, {Anchor::TopRight, false, fixed(70, 70)}}},
        {"storm", {{Anchor::Top, false, text}}},
        {"menu", {{Anchor::Right, false, fixed(44, 330)}, {Anchor::Bottom, false, fixed(300, 44)}}},
        {"compass", {{Anchor::BottomLeft, false, fixed(125, 143)}, {Anchor::BottomLeft, false, fixed(64, 82)}}},
    };
    for (const QSize view : {QSize(320, 480), QSize(480, 760), QSize(800, 560), QSize(1920, 1040)}) {
        const OverlayLayout l = LayoutOverlays(QRect(QPoint(0, 0), view), items, true);
        ASSERT_EQ(l.rects.size(), items.size());
        const QString at = QString("%1x%2").arg(view.width()).arg(view.height());
        for (size_t i = 0; i < items.size(); ++i) {
            const QRect& a = l.rects[i];
            // Must come before the overlap checks, since a null rectangle intersects nothing and
            // would pass them.
            ASSERT_FALSE(a.isEmpty()) << items[i].name.toStdString() << " unplaced at " << at.toStdString();
            EXPECT_TRUE(QRect(QPoint(0, 0), view).contains(a)) << items[i].name.toStdString();
            EXPECT_FALSE(a.intersects(l.content)) << items[i].name.toStdString() << " on the square, "
                                                  << at.toStdString();
            // Starting at i + 1 checks each pair once.
            for (size_t j = i + 1; j < items.size(); ++j)
                EXPECT_FALSE(a.intersects(l.rects[j]))
                    << items[i].name.toStdString() << " over " << items[j].name.toStdString() << " at "
                    << at.toStdString();
        }
        // Integer division: at 320 x 480 the square must be at least 106 wide.
        EXPECT_GE(l.content.width(), std::min(view.width(), view.height()) / 3) << at.toStdString();
    }
    // On a narrow, short view the full-size gauge and menu column cannot
    // both stand on the right edge: a variant is taken.
    const OverlayLayout small = LayoutOverlays(QRect(0, 0, 320, 480), items, true);
    // Stacked on the right, the bottom bands (20 + 34), kp (22), gauge (100) and menu (330) need
    // 506 of 480 px. Either item may give way; the test does not fix which.
    EXPECT_TRUE(small.variant[4] != 0 || small.variant[6] != 0);
    // Wide enough: the text stays on one line.
    const OverlayLayout big = LayoutOverlays(QRect(0, 0, 1920, 1040), items, true);
    EXPECT_EQ(big.rects[5].height(), 20);
    // At most 320 px are available for 400 px of text, so it takes at least two lines, 40 px.
    EXPECT_EQ(small.rects[5].height() > 20, true);
}
