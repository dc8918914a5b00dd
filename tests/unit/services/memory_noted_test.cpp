// A near block that cannot be had is noted with PCBTEXT record 508 on the screen and in
// the caller log.
#include "tests/unit/prompts/prompts_fixture.h"
#include "doorlib/board/services/memory.h"

namespace {

using MemoryNoted = PromptsTest;

TEST_F(MemoryNoted, RefusedBlockIsShownAndLogged)
{
    PcbTextWriter w;
    w.set(508, '0', "Out of memory: @OPTEXT@");
    open_pcbtext(w);
    copy_bounded(board_state.caller_log_path, "C:\\CALLER", sizeof board_state.caller_log_path);
    caller_log_open();
    caller(false);
    pc::host::set_heap_limit(pc::host::heap_in_use() + 1000);
    void* ok = mem_alloc_noted(100, "small");
    EXPECT_NE(nullptr, ok);
    EXPECT_EQ(nullptr, mem_alloc_noted(4000, "screen"));
    std::string expected = "Out of memory: screen (4000/900)";
    EXPECT_NE(std::string::npos, sent().find(expected + "\r\n"));
    caller_log_close();
    EXPECT_EQ("      " + expected + std::string(62 - 6 - expected.size(), ' ') + "\r\n", get("CALLER"));
    mem_free_all();
    pc::host::set_heap_limit(0);
}

} // namespace
