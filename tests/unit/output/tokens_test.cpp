// tests/unit/output/tokens_test.cpp: splitting answers into tokens, with the non-stop token.
#include "tests/unit/output/output_fixture.h"
#include "doorlib/console/output/tokens.h"
#include <vector>

namespace {

// count is what token_split returns. tokens lists what token_next hands out in order and must hold
// at least one entry, since the test also reads its last one; a line without tokens lists one
// empty string.
struct SplitCase {
    const char* name;
    const char* line;
    int count;
    std::vector<std::string> tokens;
    bool nonstop;
};
static void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class Split : public OutputTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(Split, CountsTokensAndHandsThemOut)
{
    const SplitCase& c = GetParam();
    // Start values that make both outcomes visible: a non-stop token clears page_pause and leaves
    // line_count at 9, while any other non-empty answer keeps the pause and sets line_count to 0.
    console_state.page_pause = 1;
    console_state.line_count = 9;
    // token_split takes a writable line, so the literal is copied first. Table lines must fit in
    // 63 characters.
    char line[64];
    strcpy(line, c.line);
    EXPECT_EQ(token_split(line), c.count);
    for (const std::string& t : c.tokens) EXPECT_EQ(std::string(token_next()), t);
    EXPECT_EQ(std::string(token_next()), c.tokens.back()) << "stays on the last";
    // For an empty line the pause and the line count are not checked.
    if (c.line[0]) {
        EXPECT_EQ(console_state.page_pause, c.nonstop ? 0 : 1);
        EXPECT_EQ(console_state.line_count, c.nonstop ? 9 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Split, ::testing::Values(
    SplitCase{"empty", "", 0, {""}, false},
    SplitCase{"one_letter_raised", "n", 1, {"N"}, false},
    SplitCase{"blanks_and_semicolons", "a  b;c", 3, {"A", "B", "C"}, false},
    SplitCase{"trailing_separator_ends_the_line", "yes;", 1, {"YES"}, false},
    SplitCase{"a_run_of_blanks_is_one", "x     y", 2, {"X", "Y"}, false},
    SplitCase{"empty_token_between_semicolons", "a;;b", 3, {"A", "", "B"}, false},
    SplitCase{"nonstop_alone", "ns", 0, {""}, true},
    SplitCase{"nonstop_alone_with_a_blank", "NS ", 0, {""}, true},
    SplitCase{"nonstop_first", "NS Y", 1, {"Y"}, true},
    SplitCase{"nonstop_last", "y ns", 1, {"Y"}, true},
    SplitCase{"nonstop_inside", "a;ns;b", 2, {"A", "B"}, true},
    SplitCase{"only_the_first_nonstop", "ns ns", 1, {"NS"}, true},
    SplitCase{"nonstop_needs_the_whole_token", "nsx", 1, {"NSX"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutputTest, CopySaveAndRestore)
{
    char line[] = "first second";
    ASSERT_EQ(token_split(line), 2);
    // Room for seven characters and the terminator, which is why 7 is the largest length asked for
    // below.
    char buffer[8];
    token_copy(buffer, 3);
    EXPECT_STREQ(buffer, "FIR");
    token_copy(buffer, 7);
    EXPECT_STREQ(buffer, "FIRST") << "copying does not move on";
    char* saved;
    // Saves the place before any token is taken. After both tokens are read, restoring it makes
    // token_next start again at FIRST.
    token_save(&saved);
    EXPECT_STREQ(token_next(), "FIRST");
    EXPECT_STREQ(token_next(), "SECOND");
    token_restore(&saved);
    EXPECT_STREQ(token_next(), "FIRST");
}

} // namespace
