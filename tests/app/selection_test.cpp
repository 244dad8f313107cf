// The selection restored from the settings file: a kind whose object is
// not there (an index outside its table, no star number) becomes nothing.

#include <gtest/gtest.h>

#include "app/selection.h"
#include "astro/bodies.h"
#include "sky/skymodel.h"

using namespace velmora;

// Each row restores one state into a fresh Selection and compares the resulting kind twice: in the
// state the signal carries and in Kind() afterwards.
TEST(Selection, RestoreKeepsOnlyObjectsThatExist) {
    struct Case {
        const char* name;
        SelectionState in;
        int kind;  // after Restore
    };
    // After the kind come star number, body index and satellite index. With the kind set to body,
    // kBodyCount - 1 is kept while kBodyCount and -1 give kSelectNone.
    const Case cases[] = {
        {"first body", {kSelectBody, 0, 0, -1}, kSelectBody},
        {"last body", {kSelectBody, 0, kBodyCount - 1, -1}, kSelectBody},
        {"one past the body table", {kSelectBody, 0, kBodyCount, -1}, kSelectNone},
        {"negative body", {kSelectBody, 0, -1, -1}, kSelectNone},
        {"star", {kSelectStar, 8890, 0, -1}, kSelectStar},
        {"star without a number", {kSelectStar, 0, 0, -1}, kSelectNone},
        {"satellite", {kSelectSatellite, 0, 0, 3}, kSelectSatellite},
        {"satellite without an index", {kSelectSatellite, 0, 0, -1}, kSelectNone},
        {"nothing", {kSelectNone, 0, 0, -1}, kSelectNone},
        {"unknown kind", {7, 8890, 1, 1}, kSelectNone},
    };
    for (const Case& c : cases) {
        Selection s;
        int signalled = 0;
        // Connected before Restore, since the signal must arrive during that call to be counted
        // below.
        QObject::connect(&s, &Selection::changed, [&](const SelectionState& st) {
            ++signalled;
            EXPECT_EQ(st.Kind, c.kind) << c.name;
        });
        s.Restore(c.in);
        EXPECT_EQ(s.Kind(), c.kind) << c.name;
        // Exactly one signal is due even when the outcome is kSelectNone, so listeners also hear
        // of a refused state.
        EXPECT_EQ(signalled, 1) << c.name;
    }
}
