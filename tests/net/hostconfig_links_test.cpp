// Links of the help page whose host nobody has set up become plain text.

#include <gtest/gtest.h>

#include "net/hostconfig.h"

using namespace velmora;

// Whole strings are compared, so the text around a link must come through unchanged too. A removed
// link loses only its opening and closing tags, and markup inside it stays, as the bold word in
// the single-quote case shows.
TEST(HostConfig, LinksToUnconfiguredHostsBecomePlainText) {
    struct Case {
        const char* name;
        const char* html;
        const char* expected;
    };
    // The one-of-two case makes the choice per link: the first closing tag has to stay while the
    // second goes. The javascript case needs the longer raw-string delimiter because its text
    // contains a parenthesis followed by a quote, which would end a plain raw string early.
    const Case cases[] = {
        {"placeholder host", R"(<p>See the <a href="https://video.invalid/velmora">video</a>.</p>)",
         "<p>See the video.</p>"},
        {"bare placeholder", R"(<a href="http://invalid/">x</a>)", "x"},
        {"single quotes, more attributes", R"(<a class='v' href='https://demo.video.invalid/x' title="t">the <b>video</b></a>)",
         "the <b>video</b>"},
        {"upper case, line break", "<A\nHREF=\"https://video.invalid\">video</A>", "video"},
        {"not a web address", R"re(<a href="javascript:alert(1)">x</a> <a href="file:///etc/passwd">y</a>)re", "x y"},
        {"configured host", R"(<a href="https://video.example.org/v">video</a>)",
         R"(<a href="https://video.example.org/v">video</a>)"},
        {"within the page", R"(<a href="#files">files</a>)", R"(<a href="#files">files</a>)"},
        {"a file beside the page", R"(<a href="Figure1j.png">figure</a>)", R"(<a href="Figure1j.png">figure</a>)"},
        {"named anchor", R"(<a name="top"></a>top)", R"(<a name="top"></a>top)"},
        {"one of two", R"(<a href="https://www.example.org/">a</a>, <a href="https://x.invalid/">b</a>, c)",
         R"(<a href="https://www.example.org/">a</a>, b, c)"},
        {"no links", "<p>plain</p>", "<p>plain</p>"},
    };
    for (const Case& c : cases) EXPECT_EQ(WithoutUnconfiguredLinks(c.html).toStdString(), c.expected) << c.name;
}
