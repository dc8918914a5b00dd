// doorlib/board/services/memory.cpp: registries of the larger near and far blocks.
//
// A new block goes to the fill position while there is room behind it; only then are
// entries freed in the middle reused, so a short-lived block never hides a long-lived one.
#include "doorlib/board/services/memory.h"
#include "doorlib/core/hooks.h"
#include "doorlib/board/services/caller_log.h"
#include "doorlib/core/state.h"
#include "doorlib/board/prompts/pcbtext.h"
#include "pc/crt.h"
#include <stdio.h>
#include <string.h>

MemState mem;

void mem_state_reset() { mem = MemState{}; }

void mem_init()
{
    memset(&mem, 0, sizeof mem);
}

void* mem_alloc(uint16_t size)
{
    void* block = pc::near_alloc(size);
    if (block == nullptr) return nullptr;
    door_hooks.memory_give_back = mem_free_all;
    if (mem.near_blocks_end < NEAR_BLOCKS) {
        mem.near_blocks[mem.near_blocks_end++] = block;
        return block;
    }
    for (int i = 0; i < NEAR_BLOCKS; i++) {
        if (mem.near_blocks[i] == nullptr) {
            mem.near_blocks[i] = block;
            return block;
        }
    }
    pc::near_free(block);
    caller_log_write("INCREASE BMALLOC", LOG_INDENTED);
    return nullptr;
}

void mem_free(void* block)
{
    if (block == nullptr) return;
    int i = mem.near_blocks_end - 1;
    while (i >= 0 && mem.near_blocks[i] != block) i--;
    if (i < 0) return;
    pc::near_free(block);
    mem.near_blocks[i] = nullptr;
    if (i != mem.near_blocks_end - 1) return;
    // The last entry in use was freed: move the fill position back over free entries,
    // stopping one past the first entry, which is not examined.
    if (i == 0) {
        mem.near_blocks_end = 0;
        return;
    }
    int j = i - 1;
    while (j >= 1 && mem.near_blocks[j] == nullptr) j--;
    mem.near_blocks_end = j + 1;
}

void mem_free_all()
{
    for (int i = 0; i < NEAR_BLOCKS; i++) {
        if (mem.near_blocks[i] != nullptr) pc::near_free(mem.near_blocks[i]);
        mem.near_blocks[i] = nullptr;
    }
    mem.near_blocks_end = 0;
}

void* mem_alloc_noted(uint16_t size, const char* name)
{
    void* block = mem_alloc(size);
    if (block != nullptr) return block;
    char what[OPTEXT_SIZE];
    snprintf(what, sizeof what, "%s (%u/%u)", name, (unsigned)size, (unsigned)pc::near_heap_avail());
    optext_set(what);
    prompt_show(PROMPT_NO_MEMORY, PF_NL_AFTER | PF_LOG_INDENT);
    return nullptr;
}

pc::FarPtr far_alloc(uint32_t size)
{
    uint16_t segment = pc::far_heap_alloc(size);
    if (segment == 0) return pc::far_null();
    pc::FarPtr block = pc::far_make(segment, 0);
    door_hooks.memory_give_back = mem_free_all;
    if (mem.far_blocks_end < FAR_BLOCKS) {
        mem.far_blocks[mem.far_blocks_end++] = block;
        return block;
    }
    for (int i = 0; i < FAR_BLOCKS; i++) {
        if (pc::far_is_null(mem.far_blocks[i])) {
            mem.far_blocks[i] = block;
            return block;
        }
    }
    pc::far_heap_free(segment);
    return pc::far_null();
}

void far_free(pc::FarPtr block)
{
    if (pc::far_is_null(block)) return;
    int i = mem.far_blocks_end - 1;
    while (i >= 0 && !pc::far_eq(mem.far_blocks[i], block)) i--;
    if (i < 0) return;
    pc::far_heap_free(pc::far_seg(block));
    mem.far_blocks[i] = pc::far_null();
    if (i != mem.far_blocks_end - 1) return;
    if (i == 0) {
        mem.far_blocks_end = 0;
        return;
    }
    int j = i - 1;
    while (j >= 1 && pc::far_is_null(mem.far_blocks[j])) j--;
    mem.far_blocks_end = j + 1;
}

// The fill position stays where it is: the entries below it are all free now.
void far_free_all()
{
    for (int i = 0; i < FAR_BLOCKS; i++) {
        if (!pc::far_is_null(mem.far_blocks[i])) pc::far_heap_free(pc::far_seg(mem.far_blocks[i]));
        mem.far_blocks[i] = pc::far_null();
    }
}
