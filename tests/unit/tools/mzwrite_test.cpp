// tests/unit/tools/mzwrite_test.cpp: the MZ writer's header and its checks of the far
// linker's relocations.
#define main mzwrite_main
#include "tools/mzwrite.cpp"
#undef main
#include <gtest/gtest.h>

namespace {

// A program of 32 bytes of code, 16 of initialised data from paragraph 2, BSS to 64.
std::vector<uint8_t> image()
{
    std::vector<uint8_t> img(48, 0x90);
    const uint8_t layout[16] = {'D', 'O', 'S', 'L', 32, 0, 0, 0, 2, 0, 64, 0, 0x00, 0x08, 0x00, 0x10};
    memcpy(img.data(), layout, sizeof layout);
    return img;
}

std::vector<uint8_t> relocs(std::initializer_list<uint32_t> offsets)
{
    std::vector<uint8_t> r;
    for (uint32_t at : offsets)
        for (int i = 0; i < 4; i++) r.push_back((uint8_t)(at >> (8 * i)));
    return r;
}

uint16_t word(const std::vector<uint8_t>& v, size_t at) { return (uint16_t)(v[at] | v[at + 1] << 8); }

TEST(MzWrite, HeaderOfASmallProgram)
{
    std::vector<uint8_t> exe;
    std::string message;
    ASSERT_TRUE(make_exe(image(), nullptr, "T.EXE", exe, message)) << message;
    ASSERT_EQ(exe.size(), 32u + 48u);
    EXPECT_EQ(exe[0], 'M');
    EXPECT_EQ(exe[1], 'Z');
    EXPECT_EQ(word(exe, 2), 80u);                 // bytes in the last page
    EXPECT_EQ(word(exe, 4), 1u);                  // pages
    EXPECT_EQ(word(exe, 6), 0u);
    EXPECT_EQ(word(exe, 8), 2u);                  // header paragraphs
    EXPECT_EQ(word(exe, 10), (32u + 0x10000u - 48u + 15u) / 16u);
    EXPECT_EQ(word(exe, 14), 2u);                 // SS: the data segment
    EXPECT_EQ(memcmp(exe.data() + 32, image().data(), 48), 0);
    EXPECT_NE(message.find("code 32 bytes of 64 KB"), std::string::npos) << message;
}

// A relocation's word must lie wholly in the code, below the data segment at 32; offsets
// near 4 GB must not pass by wrapping around.
TEST(MzWrite, RelocationsOutsideTheCodeAreRefused)
{
    struct Case { uint32_t at; bool ok; } cases[] = {
        {0, true}, {30, true}, {31, false}, {32, false}, {0xFFFFFFFEu, false}, {0xFFFFFFFFu, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> exe, rel = relocs({c.at});
        std::string message;
        EXPECT_EQ(make_exe(image(), &rel, "T.EXE", exe, message), c.ok) << c.at << ": " << message;
        if (c.ok) {
            ASSERT_GE(exe.size(), 0x20u);
            EXPECT_EQ(word(exe, 6), 1u);
            EXPECT_EQ(word(exe, 0x1C), c.at & 0xF);
            EXPECT_EQ(word(exe, 0x1E), c.at >> 4);
        } else {
            EXPECT_NE(message.find("outside the code"), std::string::npos) << message;
        }
    }
}

// The memory beyond the image is a 16-bit count of paragraphs: a data segment so far up
// that its 64 KB end past that count is refused, not written cut to 16 bits.
TEST(MzWrite, MemoryTheHeaderCannotSayIsRefused)
{
    std::vector<uint8_t> img = image();
    img[8] = 0x00;                                // the data segment at paragraph F000h
    img[9] = 0xF0;
    std::vector<uint8_t> exe, rel;
    std::string message;
    EXPECT_TRUE(make_exe(img, &rel, "T.EXE", exe, message)) << message;
    img[9] = 0xFF;                                // at FF00h: 1 MB and 64 KB beyond the image
    exe.clear();
    EXPECT_FALSE(make_exe(img, &rel, "T.EXE", exe, message)) << message;
    EXPECT_TRUE(exe.empty());
}

} // namespace
