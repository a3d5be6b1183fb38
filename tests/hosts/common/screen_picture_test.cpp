// The window's picture: the whole-multiple prescale and the centred fit.
#include <gtest/gtest.h>

#include "hosts/common/screen_picture.h"

namespace {

TEST(ScreenPicture, PrescalesByTheLargestWholeMultipleButAtLeastTwice)
{
    const int cases[][3] = {{960, 320, 3}, {720, 200, 3}, {1000, 320, 3}, {960, 720, 2},
                            {720, 400, 2}, {720, 720, 1}, {300, 320, 1}, {640, 320, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(prescale_factor(c[0], c[1]), c[2]) << c[0] << " from " << c[1];
}

TEST(ScreenPicture, FitsTheShapeCentred)
{
    struct Case {
        int ow, oh, aw, ah;
        PictureRect r;
    };
    const Case cases[] = {
        {960, 720, 4, 3, {0, 0, 960, 720}},  {1000, 720, 4, 3, {20, 0, 960, 720}},
        {960, 1000, 4, 3, {0, 140, 960, 720}}, {1280, 720, 320, 200, {64, 0, 1152, 720}},
        {3, 3, 4, 3, {0, 0, 3, 2}},
    };
    for (const Case& c : cases) {
        PictureRect r = fit_picture(c.ow, c.oh, c.aw, c.ah);
        EXPECT_EQ(r.x, c.r.x);
        EXPECT_EQ(r.y, c.r.y);
        EXPECT_EQ(r.width, c.r.width);
        EXPECT_EQ(r.height, c.r.height);
    }
}

}  // namespace
