// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <string>

#include <zlib.h>

#include "platform_fixture.h"
#include "platform/fonts.h"

namespace {

unsigned char mirrored(unsigned char b)
{
    unsigned char m = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1 << i))
            m |= (unsigned char)(0x80 >> i);
    return m;
}

int fullRows(const plat::BitmapFont& f, int c)
{
    int n = 0;
    for (int y = 0; y < f.height; ++y)
        n += f.glyph[c][y] == 0xFF;
    return n;
}

// Separate bands of full rows (a double line has two).
int bands(const plat::BitmapFont& f, int c)
{
    int n = 0;
    for (int y = 0; y < f.height; ++y)
        if (f.glyph[c][y] == 0xFF && (y == 0 || f.glyph[c][y - 1] != 0xFF))
            ++n;
    return n;
}

bool blank(const plat::BitmapFont& f, int c)
{
    for (int y = 0; y < f.height; ++y)
        if (f.glyph[c][y])
            return false;
    return true;
}

} // namespace

TEST(ConsoleFonts, CharactersTheProgramWritesLookAsOnAPc)
{
    for (const plat::BitmapFont* f : {plat::font8x8(), plat::font8x14()}) {
        ASSERT_NE(f, nullptr);
        SCOPED_TRACE(f->height);
        EXPECT_EQ(bands(*f, 196), 1) << "single line";
        EXPECT_EQ(bands(*f, 205), 2) << "double line";
        EXPECT_GE(fullRows(*f, 196), 1);
        EXPECT_FALSE(blank(*f, 14)) << "pair of notes";
        EXPECT_FALSE(blank(*f, 251)) << "check mark";
        // the three code-page-437 characters: cent, yen and right guillemet,
        // which is the left guillemet's mirror image (perhaps a pixel aside)
        bool mirror = false;
        for (int shift = -1; shift <= 1; ++shift) {
            bool all = true;
            for (int y = 0; y < f->height; ++y) {
                unsigned m = mirrored(f->glyph[0xAE][y]);
                m = shift < 0 ? m << 1 : m >> shift;
                all = all && (m & 0xFF) == f->glyph[0xAF][y];
            }
            mirror = mirror || all;
        }
        EXPECT_TRUE(mirror);
        EXPECT_FALSE(blank(*f, 0xAF));
        for (int y = 0; y < f->height; ++y)
            EXPECT_EQ(f->glyph[0x9D][y], mirrored(f->glyph[0x9D][y])) << "yen is symmetric, row " << y;
        EXPECT_NE(std::string((const char*)f->glyph[0x9B], f->height),
                  std::string((const char*)f->glyph[0x9D], f->height));
        EXPECT_FALSE(blank(*f, 0x9B));
    }
}

class MissingFiles : public Screen {
protected:
    void TearDown() override
    {
        unsetenv("MELODECK_HERSHEY");
        plat::unloadFonts();
    }
};

TEST_F(MissingFiles, StrokeFontRegistrationFailsNamingTheFile)
{
    setenv("MELODECK_HERSHEY", "/nonexistent/futural.jhf", 1);
    plat::unloadFonts();
    testing::internal::CaptureStderr();
    int r = registerbgifont(sansserif_font);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LT(r, 0);
    EXPECT_NE(err.find("/nonexistent/futural.jhf"), std::string::npos) << err;
    EXPECT_LT(registerbgifont(small_font), 0);
    // text in a font that could not be loaded falls back to the 8 x 8 font
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 4);
    EXPECT_EQ(graphresult(), grFontNotFound);
    EXPECT_EQ(textwidth("ab"), 2 * 8 * 4);
}

namespace {

// The glyph bytes of a PSF version 1 file as the Linux console reads it:
// a 4-byte header (36h 04h, mode, height), then the glyphs, height bytes each.
std::string psfGlyphs(const std::string& path, int height, int count)
{
    gzFile g = gzopen(path.c_str(), "rb");
    if (!g)
        return "";
    std::string d(4 + std::size_t(count) * height, '\0');
    int n = gzread(g, d.data(), unsigned(d.size()));
    gzclose(g);
    if (n != int(d.size()) || d[0] != 0x36 || d[1] != 0x04 || d[3] != height)
        return "";
    return d.substr(4);
}

} // namespace

// The fonts built into the program are those of the console font packages,
// pixel for pixel: code page 865's glyphs but for its three characters that
// differ from code page 437, which are glyphs of the Unicode-indexed font.
TEST(ConsoleFonts, BuiltInGlyphsAreThoseOfTheFontPackages)
{
    for (int h : {8, 14}) {
        SCOPED_TRACE(h);
        std::string cp865 = psfGlyphs("/usr/share/consolefonts/cp865-8x" + std::to_string(h) + ".psf.gz", h, 256);
        std::string uni = psfGlyphs("/usr/share/consolefonts/Uni1-VGA" + std::to_string(h) + ".psf.gz", h, 512);
        ASSERT_FALSE(cp865.empty());
        ASSERT_FALSE(uni.empty());
        const plat::BitmapFont* f = h == 8 ? plat::font8x8() : plat::font8x14();
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->height, h);
        for (int c = 0; c < 256; ++c) {
            std::string ours(reinterpret_cast<const char*>(f->glyph[c]), h);
            if (c == 0x9B || c == 0x9D || c == 0xAF) {
                EXPECT_NE(ours, cp865.substr(std::size_t(c) * h, h)) << c;
                bool found = false;
                for (int g = 0; g < 512 && !found; ++g)
                    found = ours == uni.substr(std::size_t(g) * h, h);
                EXPECT_TRUE(found) << c;
            } else {
                EXPECT_EQ(ours, cp865.substr(std::size_t(c) * h, h)) << c;
            }
        }
    }
}
