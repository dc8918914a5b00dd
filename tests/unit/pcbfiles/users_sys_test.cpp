// USERS.SYS: the parts in their order, the round trip, expiry, names and the failures.
#include "tests/unit/pcbfiles/board_fixture.h"
#include "doorlib/platform/timer/days.h"
#include "doorlib/board/pcbfiles/users_sys.h"
#include "doorlib/board/services/memory.h"
#include "pc/crt.h"

// Prepares the screen that the failure messages are read from and the sysop's name used for user
// record 1. The tests check caller_state after a read and the file's bytes after an update.
class UsersSys : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        console_state.display_on = 1;
        console_state.page_length = 23;
        strcpy(board_state.sysop_name, "ALBERT SYSOP");
    }
    // The door end gives the registered blocks back; a test that reads twice does it here.
    void TearDown() override
    {
        // The blocks are given back before the base class takes down its own part, so that no test
        // starts with memory held by the one before.
        mem_free_all();
        far_free_all();
        BoardTest::TearDown();
    }
    std::string file() { return get("C:\\USERS.SYS"); }
};

// The conferences and the record size shape the file, the flags choose which parts are loaded, and
// conf_bytes is the expected result.
struct UsersCase {
    const char* label;
    uint16_t conferences, record_size, flags;
    // One bit for each conference, rounded up to whole bytes, but at least 5: 41 conferences need
    // 6 bytes and 64 need 8, while 3 and 20 both get 5.
    uint16_t conf_bytes;
};
// GoogleTest finds this function by its name and prints the label for a case instead of the raw
// bytes of the struct.
static void PrintTo(const UsersCase& c, std::ostream* os) { *os << c.label; }

class UsersParts : public UsersSys, public ::testing::WithParamInterface<UsersCase> {};

// Whatever the door loads, the parts are found where they are and the update writes the
// file back byte for byte, with only the header's byte 39 set.
TEST_P(UsersParts, ReadAndUpdateKeepEveryByte)
{
    const UsersCase& k = GetParam();
    board::UsersConfig c;
    c.conferences = k.conferences;
    c.record_size = k.record_size;
    std::string before = board::users_file(c);
    put("USERS.SYS", before);
    ASSERT_EQ(users_sys_read(k.flags), 0);
    EXPECT_EQ(caller_state.conf_bytes, k.conf_bytes);
    EXPECT_STREQ(caller_state.user.city, "SPRINGFIELD, USA");
    EXPECT_EQ(+caller_state.user.security, 20);
    // The table has four bytes for each conference and counts up from 1000. With 41 conferences
    // the last entry lies at offset 160 and holds 1040, so both ends of the table are checked.
    if (k.flags & DO_LMR) {
        EXPECT_EQ(pc::far_read32(caller_state.lmr_table), 1000u);
        EXPECT_EQ(pc::far_read32(pc::far_add(caller_state.lmr_table, (uint16_t)(4 * (k.conferences - 1)))),
                  1000u + k.conferences - 1);
    }
    if (k.flags & DO_CONF_FLAGS) {
        // File order 1 to 7 lies in slots a1, a2, a0, a3, a4, b0, b1.
        const int a_slot_of_map[5] = {1, 2, 0, 3, 4};
        // The value checked for each map tells its place in the file: the third map lies in slot 0
        // and has to start with 0x31. A reader that kept the file order would find 0x11 there.
        for (int map = 1; map <= 5; map++)
            EXPECT_EQ(pc::far_read8(pc::far_add(caller_state.conf_flags_a, (uint16_t)(a_slot_of_map[map - 1] * k.conf_bytes))),
                      0x10 * map + 1) << map;
        // Maps 6 and 7 lie one behind the other in the second block. The first byte of the one and
        // the last byte of the other show that neither is shifted.
        EXPECT_EQ(pc::far_read8(caller_state.conf_flags_b), 0x61);
        EXPECT_EQ(pc::far_read8(pc::far_add(caller_state.conf_flags_b, (uint16_t)(k.conf_bytes * 2 - 1))), 0x71);
    }
    if (k.flags & DO_TPA) {
        ASSERT_NE(caller_state.tpa_static, nullptr);
        ASSERT_NE(caller_state.tpa_dynamic, nullptr);
        // The areas are compared by length, 16 and 8 characters, and not as terminated strings.
        EXPECT_EQ(std::string((char*)caller_state.tpa_static, 16), "abcdefghijklmnop");
        EXPECT_EQ(std::string((char*)caller_state.tpa_dynamic, 8), "ABCDEFGH");
    }
    // Taken after the read, while the parts are still loaded. The update gives them back, so
    // afterwards the heap may not hold more than this.
    size_t blocks = pc::host::heap_in_use();
    users_sys_update();
    std::string expected = before;
    // Parts that were not loaded count too: with flags of 0 the update must still leave the
    // bitmaps and both TPA areas in the file as they were.
    expected[39] = 1;
    EXPECT_EQ(first_difference(file(), expected), -1);
    EXPECT_TRUE(pc::far_is_null(caller_state.lmr_table) && pc::far_is_null(caller_state.conf_flags_a));
    EXPECT_EQ(caller_state.tpa_static, nullptr);
    EXPECT_LE(pc::host::heap_in_use(), blocks);
}

// The last argument makes test names from the labels, so a label may hold only letters, digits and
// underscores and must not occur twice.
INSTANTIATE_TEST_SUITE_P(Cases, UsersParts, ::testing::Values(
    UsersCase{"all_parts_41_conferences", 41, 218, DO_LMR | DO_CONF_FLAGS | DO_TPA, 6},
    UsersCase{"all_parts_20_conferences", 20, 218, DO_LMR | DO_CONF_FLAGS | DO_TPA, 5},
    UsersCase{"record_of_400_tpa_only", 41, 400, DO_TPA, 6},
    UsersCase{"record_of_400_all_parts", 41, 400, DO_LMR | DO_CONF_FLAGS | DO_TPA, 6},
    UsersCase{"bitmaps_only_64_conferences", 64, 218, DO_CONF_FLAGS, 8},
    UsersCase{"smallest_record_tpa_only", 3, 218, DO_TPA, 5},
    UsersCase{"nothing", 41, 218, 0, 6}),
    [](const ::testing::TestParamInfo<UsersCase>& i) { return std::string(i.param.label); });

TEST_F(UsersSys, TheUpdateWritesTheDoorsChanges)
{
    put("USERS.SYS", board::users_file(board::UsersConfig{}));
    ASSERT_EQ(users_sys_read(DO_TPA), 0);
    caller_state.user.times_on = 77;
    caller_state.tpa_static[0] = 'Z';
    users_sys_update();
    // The update has given the loaded parts back, so the values checked below can only come from
    // the file.
    ASSERT_EQ(users_sys_read(DO_TPA), 0);
    EXPECT_EQ(+caller_state.user.times_on, 77);
    EXPECT_EQ(caller_state.tpa_static[0], 'Z');
    EXPECT_EQ(+caller_state.users_header.updated, 1);
}

TEST_F(UsersSys, ExpiryCountsFromTheDayAfter)
{
    uint16_t today = days_from_date("12-23-26");
    // The last valid day is the expiry date itself: today keeps level 20 and yesterday drops it to
    // 10. A date of 0 means no expiry, and with the check switched off the date does not count.
    struct { uint16_t expires; uint8_t check; uint16_t level; } cases[] = {
        {today, 1, 20}, {(uint16_t)(today - 1), 1, 10}, {(uint16_t)(today - 1), 0, 20}, {0, 1, 20},
        {(uint16_t)(today + 1), 1, 20}};
    for (auto& k : cases) {
        board::UsersConfig c;
        c.expire_date = k.expires;
        put("USERS.SYS", board::users_file(c));
        // The switch is consulted during the read, so it has to be set before it.
        board_state.check_expiry = k.check;
        ASSERT_EQ(users_sys_read(0), 0);
        EXPECT_EQ(caller_state.security_level, k.level) << k.expires << " " << (int)k.check;
    }
}

TEST_F(UsersSys, NamesOfTheCallerAndOfTheSysop)
{
    board::UsersConfig c;
    c.name = "JOHN MCDONALD III";
    c.last_date_on = days_from_date("02-29-24");
    put("USERS.SYS", board::users_file(c));
    caller_state.user_record = 2;
    ASSERT_EQ(users_sys_read(0), 0);
    // The first name is the text up to the first blank, with only its first letter left as a
    // capital.
    EXPECT_STREQ(caller_state.first_name, "John");
    EXPECT_STREQ(caller_state.display_name, "JOHN MCDONALD III");
    EXPECT_STREQ(caller_state.last_on_text, "02-29-24");

    // User record 1 is the sysop. The first name then comes from sysop_name and the display name
    // is SYSOP, unless sysop_real_name asks for the name in the file.
    caller_state.user_record = 1;
    ASSERT_EQ(users_sys_read(0), 0);
    EXPECT_STREQ(caller_state.first_name, "Albert");
    EXPECT_STREQ(caller_state.display_name, "SYSOP");
    board_state.sysop_real_name = 1;
    ASSERT_EQ(users_sys_read(0), 0);
    EXPECT_STREQ(caller_state.display_name, "JOHN MCDONALD III");

    // A name that fills its field has no terminator: it is read within the field.
    c.name = std::string(26, 'Q');
    put("USERS.SYS", board::users_file(c));
    ASSERT_EQ(users_sys_read(0), 0);
    EXPECT_EQ(std::string(caller_state.display_name), std::string(25, 'Q'));
    EXPECT_EQ(std::string(caller_state.first_name), "Q" + std::string(24, 'q'));
}

struct UsersFailure {
    const char* label;
    const char* line1;
    const char* line2;
};

TEST_F(UsersSys, FailuresSayWhyAndLeaveNothingHeld)
{
    // Runs one read that must fail and checks its two screen lines, then that no path, table or
    // memory is left over. The file has to be put in place before the call.
    auto expect_failure = [&](uint16_t flags, const char* line1, const char* line2) {
        size_t heap = pc::host::heap_in_use();
        // A fresh screen and driver for each failure, whose lines are read from row 0.
        pc::host::video_config(pc::host::VA_VGA, false, 25);
        video_state_reset();
        video_set_rows(25);
        EXPECT_EQ(users_sys_read(flags), -1);
        EXPECT_EQ(row(0), line1);
        EXPECT_EQ(row(1), line2);
        EXPECT_STREQ(caller_state.users_sys_path, "");
        EXPECT_TRUE(pc::far_is_null(caller_state.lmr_table) && pc::far_is_null(caller_state.conf_flags_a));
        EXPECT_EQ(pc::host::heap_in_use(), heap);
    };
    // No USERS.SYS exists yet at this point, so this call covers the missing file. It has to stay
    // ahead of the first put().
    expect_failure(0, "Please leave a (C)omment to the sysop that the door has problems with the",
                   "USERS.SYS file.");
    board::UsersConfig c;
    c.version = 1449;
    put("USERS.SYS", board::users_file(c));
    expect_failure(0, "Wrong version users.sys", "");

    c = board::UsersConfig{};
    c.tpa = false;
    put("USERS.SYS", board::users_file(c));
    // The table is asked for as well, so a failure over the missing TPA must also leave no table
    // behind.
    expect_failure(DO_LMR | DO_TPA, "TPA not present", "");

    // The file ends inside the bitmaps.
    std::string cut = board::users_file(board::UsersConfig{});
    // The header takes 40 bytes, the record 218 and the table 4 × 41 = 164. Six more bytes make
    // 428, so the file ends after the first bitmap of seven.
    put("USERS.SYS", cut.substr(0, 40 + 218 + 4 * 41 + 6));
    expect_failure(DO_LMR | DO_CONF_FLAGS, "Error reading users.sys file", "");

    // No room for the second TPA area: the table and the first area are given back.
    put("USERS.SYS", board::users_file(board::UsersConfig{}));
    board::UsersConfig big;
    big.tpa_size_2 = 60000;
    put("USERS.SYS", board::users_file(big));
    // 30000 bytes above the present use are enough for the table and the first area, but not for
    // the 60000 of the second.
    pc::host::set_heap_limit(pc::host::heap_in_use() + 30000);
    expect_failure(DO_LMR | DO_TPA, "Unable to allocate memory for TPA", "");
    pc::host::set_heap_limit(0);
}

// The record must hold the 218 bytes the door takes and lie within the file: any other
// size in the header is a file the door cannot read, and nothing of it is taken.
TEST_F(UsersSys, RecordSizesTheReaderCannotUse)
{
    board::UsersConfig c;
    std::string whole = board::users_file(c);
    // The record size lies in bytes 6 and 7 of the header, low byte first: 218 is DA 00. All other
    // bytes stay the same.
    auto with_size = [&](uint32_t size) {
        std::string bytes = whole;
        bytes[6] = (char)(size & 0xFF);
        bytes[7] = (char)(size >> 8);
        return bytes;
    };
    // The header is 40 bytes long, so a record of this size reaches exactly to the end of the
    // file, and one byte more runs past it.
    uint32_t largest = (uint32_t)whole.size() - 40;
    struct { uint32_t size; bool usable; } cases[] = {
        {0, false}, {10, false}, {217, false}, {218, true}, {largest, true}, {largest + 1, false}, {65535, false}};
    for (auto& k : cases) {
        put("USERS.SYS", with_size(k.size));
        // A fresh screen and driver for each failure, whose lines are read from row 0.
        pc::host::video_config(pc::host::VA_VGA, false, 25);
        video_state_reset();
        video_set_rows(25);
        // A read that worked leaves the path set, so it is emptied here to make the check after a
        // failure count.
        caller_state.users_sys_path[0] = '\0';
        if (k.usable) {
            EXPECT_EQ(users_sys_read(0), 0) << k.size;
            EXPECT_STREQ(caller_state.display_name, "JOHN DOE") << k.size;
            continue;
        }
        EXPECT_EQ(users_sys_read(0), -1) << k.size;
        EXPECT_EQ(row(0), "Error reading users.sys file") << k.size;
        EXPECT_STREQ(caller_state.users_sys_path, "") << k.size;
        // The round with largest + 1 follows one that read JOHN DOE, so empty fields show that a
        // refused file also clears what an earlier read had left.
        EXPECT_EQ(caller_state.user.name[0], '\0') << k.size;
        EXPECT_EQ(caller_state.user.password[0], '\0') << k.size;
        EXPECT_EQ(first_difference(file(), with_size(k.size)), -1) << k.size;
    }
}

TEST_F(UsersSys, AFailedWriteStopsTheUpdate)
{
    put("USERS.SYS", board::users_file(board::UsersConfig{}));
    ASSERT_EQ(users_sys_read(DO_LMR), 0);
    std::string before = file();
    pc::host::fault_write("USERS.SYS", 0, -1);
    users_sys_update();
    bool said = false;
    // The message is looked for on all 25 rows, so the test does not depend on where the cursor
    // stood.
    for (int r = 0; r < 25; r++) said = said || row(r) == "Error updating users.sys";
    EXPECT_TRUE(said);
    // The failed write must leave the file as it was, including the header byte that a complete
    // update sets.
    EXPECT_EQ(first_difference(file(), before), -1);
}
