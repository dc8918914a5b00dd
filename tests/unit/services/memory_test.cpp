// The near and far block registries: the fill position, reuse of freed entries only when
// it has reached the end, the full registry, and releasing everything.
#include "tests/unit/file/file_fixture.h"
#include "doorlib/board/services/caller_log.h"
#include "doorlib/board/services/memory.h"

namespace {

// Fills the near and far block registries, frees from them, and reads the outcome from the shared
// global mem and from the simulated heap's counters. Slots are addressed by index, which works
// because a new block takes the next slot at the fill position and TearDown releases what the test
// before left. Near and far blocks have registries of their own, and the two differ in what
// releasing everything does to the fill position.
class Memory : public FileLayerTest {
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
    }
    void TearDown() override
    {
        mem_free_all();
        far_free_all();
        caller_log_close();
        FileLayerTest::TearDown();
    }
};

TEST_F(Memory, NewBlocksGoToTheFillPositionUntilTheEnd)
{
    void* b[NEAR_BLOCKS];
    for (int i = 0; i < 10; i++) ASSERT_NE(nullptr, b[i] = mem_alloc(16));
    // Entry 4 is not the last one, so it becomes a hole: the slot is null but the fill position
    // stays at 10.
    mem_free(b[4]);
    EXPECT_EQ(nullptr, mem.near_blocks[4]);
    EXPECT_EQ(10, mem.near_blocks_end);
    void* eleventh = mem_alloc(16);
    EXPECT_EQ(eleventh, mem.near_blocks[10]) << "the fill position, not the hole";
    // Slot 10 is already taken, so this fills 11 up to the end and leaves entry 4 as the one free
    // slot.
    for (int i = 11; i < NEAR_BLOCKS; i++) ASSERT_NE(nullptr, mem_alloc(16));
    void* reuse = mem_alloc(16);
    EXPECT_EQ(reuse, mem.near_blocks[4]) << "only a full fill position reuses the hole";
}

TEST_F(Memory, The201stBlockIsRefusedAndLogged)
{
    copy_bounded(board_state.caller_log_path, "C:\\CALLER", sizeof board_state.caller_log_path);
    caller_log_open();
    // Measured after the log is opened, so that whatever opening it takes is in both readings.
    size_t before = pc::host::heap_in_use();
    for (int i = 0; i < NEAR_BLOCKS; i++) ASSERT_NE(nullptr, mem_alloc(8));
    size_t held = pc::host::heap_in_use();
    EXPECT_EQ(nullptr, mem_alloc(8));
    // One log record: 6 blanks, 16 characters of text and 40 blanks make 62, and the line end
    // makes 64.
    EXPECT_EQ("      INCREASE BMALLOC" + std::string(40, ' ') + "\r\n", get("C:\\CALLER"));
    EXPECT_EQ(held, pc::host::heap_in_use()) << "the refused block went back to the heap";
    mem_free_all();
    EXPECT_EQ(before, pc::host::heap_in_use());
    EXPECT_EQ(0, mem.near_blocks_end);
    mem_free_all();                                   // empty: nothing happens
    EXPECT_EQ(before, pc::host::heap_in_use());
}

TEST_F(Memory, FreeingTheLastBlockMovesTheFillPositionBack)
{
    struct Case { int count; int free_first[4]; int last; int end_after; } cases[] = {
        {5, {1, 2, 3, -1}, 4, 1},     // 1..3 free: stops one past the first entry
        {5, {0, 1, 2, 3}, 4, 1},      // the first entry is not examined
        {5, {2, 3, -1, -1}, 4, 2},    // stops one past entry 1, still held
        {1, {-1, -1, -1, -1}, 0, 0},  // the first entry itself
        {5, {-1, -1, -1, -1}, 2, 5},  // not the last: the fill position stays
    };
    for (const Case& c : cases) {
        // Starts each case from an empty registry, so that b[i] lies in entry i. In the first row
        // entries 1 to 3 are already free when 4 goes, and the fill position walks back from 5 to
        // 1.
        mem_free_all();
        void* b[8];
        for (int i = 0; i < c.count; i++) b[i] = mem_alloc(32);
        for (int f : c.free_first) if (f >= 0) mem_free(b[f]);
        mem_free(b[c.last]);
        EXPECT_EQ(c.end_after, mem.near_blocks_end) << "count " << c.count << " last " << c.last;
    }
}

TEST_F(Memory, UnregisteredBlocksAreLeftAlone)
{
    // Taken straight from the heap and so in no registry entry; mem_free has to pass it over, and
    // the test gives it back itself.
    void* own = pc::near_alloc(40);
    size_t held = pc::host::heap_in_use();
    mem_free(own);
    mem_free(nullptr);
    EXPECT_EQ(held, pc::host::heap_in_use());
    pc::near_free(own);
}

TEST_F(Memory, FarRegistryHoldsTenAndFreeAllKeepsItsFillPosition)
{
    uint32_t avail = pc::far_heap_avail();
    pc::FarPtr b[FAR_BLOCKS];
    for (int i = 0; i < FAR_BLOCKS; i++) ASSERT_FALSE(pc::far_is_null(b[i] = far_alloc(1024)));
    EXPECT_TRUE(pc::far_is_null(far_alloc(1024))) << "registry full";
    far_free(b[3]);
    pc::FarPtr again = far_alloc(1024);
    EXPECT_TRUE(pc::far_eq(again, mem.far_blocks[3]));
    far_free_all();
    // Unlike near_blocks_end, which mem_free_all sets to 0.
    EXPECT_EQ(FAR_BLOCKS, mem.far_blocks_end);
    EXPECT_EQ(avail, pc::far_heap_avail()) << "every block went back to DOS";
}

} // namespace
