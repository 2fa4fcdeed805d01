// The bitmap fonts the build generates: every one carries an inked mark for characters it lacks,
// in a form the framework's font reader takes.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/model/nodes/CCBMFontConfiguration.h"
#include "tools/fontgen/FontAtlas.h"

namespace {

TEST(FontAtlasTest, AGeneratedFontCarriesAnInkedMarkForCharactersItLacks) {
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        const fontgen::FontAtlas atlas(std::string(RZ4_DEJAVU_DIR) + "/" + face, 24,
                                       fontgen::defaultCharacterSet());
        fw::CCBMFontConfiguration font;
        ASSERT_TRUE(font.parse(atlas.fntText("page.png"))) << face;
        EXPECT_EQ(font.glyph(0x0660), nullptr) << "the set holds no Arabic-Indic digit";
        const fw::ccBMFontDef* mark = font.missingGlyph();
        ASSERT_NE(mark, nullptr) << face;
        EXPECT_EQ(font.glyphOrMark(0x1F600), mark);
        EXPECT_GT(mark->xAdvance, 0);
        ASSERT_GT(mark->rect.size.width, 2.f);
        ASSERT_GT(mark->rect.size.height, 2.f);

        // Ink where the mark lies in the page, so a label of such characters is seen.
        int inked = 0;
        for (int y = int(mark->rect.origin.y); y < int(mark->rect.getMaxY()); ++y)
            for (int x = int(mark->rect.origin.x); x < int(mark->rect.getMaxX()); ++x)
                inked += atlas.pageRgba()[(size_t(y) * size_t(atlas.pageWidth()) + size_t(x)) * 4 + 3] > 128;
        EXPECT_GT(inked, int(mark->rect.size.height)) << face;
    }
}

}  // namespace
