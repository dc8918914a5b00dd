// doorlib/board/services/memory.h: registries of the larger near and far blocks, so that the
// door end can give back in one call whatever is still held.
#pragma once
#include <stdint.h>
#include "pc/far.h"

constexpr int NEAR_BLOCKS = 200;
constexpr int FAR_BLOCKS = 10;

// A free entry is null. Entries at and beyond a fill position are free; those below it
// are held blocks or entries freed since.
struct MemState {
    void* near_blocks[NEAR_BLOCKS];
    int near_blocks_end;
    pc::FarPtr far_blocks[FAR_BLOCKS];
    int far_blocks_end;
};

extern MemState mem;
void mem_state_reset();

// Empties both registries (without releasing anything).
void mem_init();
// A registered near block, or null when the heap or the registry is full (the latter
// logged as "INCREASE BMALLOC").
void* mem_alloc(uint16_t size);
// Releases a registered block; an unknown block is left alone.
void mem_free(void* block);
void mem_free_all();
// mem_alloc; when it gives none, "<name> (<size>/<free near heap>)" as @OPTEXT@ of
// PCBTEXT record PROMPT_NO_MEMORY, shown with a line end after and logged indented.
void* mem_alloc_noted(uint16_t size, const char* name);

pc::FarPtr far_alloc(uint32_t size);
void far_free(pc::FarPtr block);
void far_free_all();
