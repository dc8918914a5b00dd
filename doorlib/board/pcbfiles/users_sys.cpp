// doorlib/board/pcbfiles/users_sys.cpp: USERS.SYS, the caller's full user record with the
// per-conference tables and the doors' own areas.
//
// The file holds the header, the user record (of the header's size, at least the 218
// bytes that are held), one 32-bit last-message-read number per conference, seven
// conference bitmaps and two TPA areas. The bitmaps are kept in the slots of two far
// blocks in the order the door expects them (file order 1 to 7 goes to slots a1, a2,
// a0, a3, a4, b0, b1).
#include "doorlib/board/pcbfiles/users_sys.h"
#include "doorlib/platform/timer/days.h"
#include "doorlib/board/pcbfiles/names.h"
#include "doorlib/board/pcbfiles/pcboard_sys.h"
#include "doorlib/core/state.h"
#include "doorlib/platform/file/fileio.h"
#include "doorlib/platform/file/lineread.h"
#include "doorlib/console/output/console.h"
#include "doorlib/board/prompts/datetime.h"
#include "doorlib/board/services/memory.h"
#include <string.h>

static const uint16_t USERS_OPEN_MODE = FO_READWRITE | FO_DENY_NONE;
static const char USERS_NAME[] = "USERS.SYS";

struct BitmapSlot {
    uint8_t in_b;         // 0: conf_flags_a, 1: conf_flags_b
    uint8_t slot;
};
static const BitmapSlot BITMAP_SLOTS[7] = {{0, 1}, {0, 2}, {0, 0}, {0, 3}, {0, 4}, {1, 0}, {1, 1}};

static pc::FarPtr bitmap_at(int file_order)
{
    const BitmapSlot& s = BITMAP_SLOTS[file_order];
    pc::FarPtr block = s.in_b ? caller_state.conf_flags_b : caller_state.conf_flags_a;
    return pc::far_add(block, (uint16_t)(s.slot * caller_state.conf_bytes));
}

static uint16_t conf_bytes_for(uint16_t conferences)
{
    uint16_t n = (uint16_t)(conferences / 8 + (conferences % 8 != 0 ? 1 : 0));
    return n < 5 ? 5 : n;
}

static int read_failed(FileRec* rec)
{
    print_line("Error reading users.sys file");
    file_close(rec);
    return -1;
}

// A part of the file that ends early is as unreadable as one that fails: what is
// missing would be written back as whatever the block held.
static bool part_read(void* destination, uint16_t count, FileRec* rec)
{
    return count == 0 || file_read(destination, count, rec) == (int)count;
}

static int refused(FileRec* rec, const char* text)
{
    print_line(text);
    file_close(rec);
    return -1;
}

// Moves the file position `bytes` on from where the reader or writer stands.
static int skip(FileRec* rec, int32_t bytes)
{
    return bytes == 0 || file_seek(rec, bytes, FS_FROM_HERE) != -1 ? 0 : -1;
}

// A block larger than one segment could not be reached through a far pointer's offset.
static const uint32_t FAR_BLOCK_MAX = 0xFFF0;

static int lmr_load(FileRec* rec, uint16_t count)
{
    if (count == 0) return 0;
    uint32_t size = 4ul * count;
    caller_state.lmr_table = size <= FAR_BLOCK_MAX ? far_alloc(size) : pc::far_null();
    if (pc::far_is_null(caller_state.lmr_table)) return refused(rec, "Unable to allocate memory for LMRs");
    for (uint16_t i = 0; i < count; i++) {
        uint8_t number[4];
        if (!part_read(number, 4, rec)) return read_failed(rec);
        pc::near_to_far(pc::far_add(caller_state.lmr_table, (uint16_t)(4 * i)), number, 4);
    }
    return 0;
}

static int bitmaps_load(FileRec* rec)
{
    uint32_t size_a = 5ul * caller_state.conf_bytes;
    caller_state.conf_flags_a = size_a <= FAR_BLOCK_MAX ? far_alloc(size_a) : pc::far_null();
    caller_state.conf_flags_b = size_a <= FAR_BLOCK_MAX ? far_alloc(2ul * caller_state.conf_bytes) : pc::far_null();
    uint8_t* one = (uint8_t*)mem_alloc(caller_state.conf_bytes);
    if (pc::far_is_null(caller_state.conf_flags_a) || pc::far_is_null(caller_state.conf_flags_b) || one == nullptr) {
        mem_free(one);
        return refused(rec, "Unable to allocate memory for flags");
    }
    for (int map = 0; map < 7; map++) {
        if (!part_read(one, caller_state.conf_bytes, rec)) {
            mem_free(one);
            return read_failed(rec);
        }
        pc::near_to_far(bitmap_at(map), one, caller_state.conf_bytes);
    }
    mem_free(one);
    return 0;
}

static int tpa_load_one(FileRec* rec, uint16_t size, uint8_t** block)
{
    if (size == 0) return 0;
    *block = (uint8_t*)mem_alloc(size);
    if (*block == nullptr) return refused(rec, "Unable to allocate memory for TPA");
    if (!part_read(*block, size, rec)) return read_failed(rec);
    return 0;
}

static int tpa_load(FileRec* rec)
{
    const UsersHeader& h = caller_state.users_header;
    if (h.tpa_present == 0 || (h.tpa_size_1 == 0 && h.tpa_size_2 == 0))
        return refused(rec, "TPA not present");
    if (tpa_load_one(rec, h.tpa_size_1, &caller_state.tpa_static) == -1) return -1;
    return tpa_load_one(rec, h.tpa_size_2, &caller_state.tpa_dynamic);
}

// Texts of the record that fill their field have no terminator; the door's copies are
// cut within the field.
static void names_set()
{
    char name[sizeof caller_state.user.name + 1];
    memcpy(name, caller_state.user.name, sizeof caller_state.user.name);
    name[sizeof caller_state.user.name] = '\0';
    if (caller_state.user_record == USER_RECORD_SYSOP && !board_state.sysop_real_name) {
        first_name_of(caller_state.first_name, sizeof caller_state.first_name, board_state.sysop_name);
        copy_bounded(caller_state.display_name, "SYSOP", sizeof caller_state.display_name);
    } else {
        first_name_of(caller_state.first_name, sizeof caller_state.first_name, name);
        copy_bounded(caller_state.display_name, name, sizeof caller_state.display_name);
    }
}

static void caller_derive()
{
    copy_bounded(caller_state.last_on_text, date_from_days(caller_state.user.last_date_on), sizeof caller_state.last_on_text);
    uint16_t expires = caller_state.user.expire_date;
    if (board_state.check_expiry && expires != 0 && days_today() > expires)
        set_security(caller_state.user.expired_security);
    else
        set_security(caller_state.user.security);
    names_set();
}

// Blocks of a reading that failed are given back; the door end would release them
// anyway, but a door that goes on without USERS.SYS has no use for them.
static void loaded_parts_free()
{
    if (!pc::far_is_null(caller_state.lmr_table)) far_free(caller_state.lmr_table);
    if (!pc::far_is_null(caller_state.conf_flags_a)) far_free(caller_state.conf_flags_a);
    if (!pc::far_is_null(caller_state.conf_flags_b)) far_free(caller_state.conf_flags_b);
    mem_free(caller_state.tpa_static);
    mem_free(caller_state.tpa_dynamic);
    caller_state.lmr_table = caller_state.conf_flags_a = caller_state.conf_flags_b = pc::far_null();
    caller_state.tpa_static = caller_state.tpa_dynamic = nullptr;
}

static void user_forget()
{
    memset(&caller_state.users_header, 0, sizeof caller_state.users_header);
    memset(&caller_state.user, 0, sizeof caller_state.user);
}

// A record shorter than the 218 bytes the door holds would leave fields of it to the
// bytes that follow, and one that claims more than the file holds is not the board's:
// either way nothing in the file can be found.
static bool record_size_ok(uint16_t record_size, int32_t file_size)
{
    return record_size >= USER_REC_HELD && (int32_t)sizeof(UsersHeader) + record_size <= file_size;
}

static int parts_read(FileRec* rec, uint16_t flags)
{
    int32_t file_size = fh_seek(rec->handle, 0, FS_FROM_END);
    if (file_size == -1 || fh_seek(rec->handle, 0, FS_FROM_START) != 0) return read_failed(rec);
    if (!part_read(&caller_state.users_header, sizeof caller_state.users_header, rec)) return read_failed(rec);
    const UsersHeader& h = caller_state.users_header;
    if (h.version < 1450) return refused(rec, "Wrong version users.sys");
    if (!record_size_ok(h.record_size, file_size)) return read_failed(rec);
    if (!part_read(&caller_state.user, USER_REC_HELD, rec)) return read_failed(rec);
    if (skip(rec, (int32_t)h.record_size - USER_REC_HELD) == -1) return read_failed(rec);

    if (flags & DO_LMR) {
        if (lmr_load(rec, h.conferences) == -1) return -1;
    } else if (skip(rec, 4l * h.conferences) == -1) {
        return read_failed(rec);
    }
    caller_state.conf_bytes = conf_bytes_for(h.conferences);
    if (flags & DO_CONF_FLAGS) {
        if (bitmaps_load(rec) == -1) return -1;
    } else if (skip(rec, 7l * caller_state.conf_bytes) == -1) {
        return read_failed(rec);
    }
    if ((flags & DO_TPA) && tpa_load(rec) == -1) return -1;
    file_close(rec);
    return 0;
}

int users_sys_read(uint16_t flags)
{
    board_file_path(caller_state.users_sys_path, sizeof caller_state.users_sys_path, USERS_NAME);
    caller_state.lmr_table = caller_state.conf_flags_a = caller_state.conf_flags_b = pc::far_null();
    caller_state.tpa_static = caller_state.tpa_dynamic = nullptr;
    FileRec rec{};
    if (fh_attributes(caller_state.users_sys_path) == 0xFF || file_open(caller_state.users_sys_path, USERS_OPEN_MODE, &rec) == -1) {
        print_line("Please leave a (C)omment to the sysop that the door has problems with the");
        print_line("USERS.SYS file.");
        caller_state.users_sys_path[0] = '\0';
        return -1;
    }
    user_forget();
    if (parts_read(&rec, flags) == -1) {
        // Nothing of a file that was refused is taken, nor written back at the door's end.
        loaded_parts_free();
        user_forget();
        caller_state.users_sys_path[0] = '\0';
        return -1;
    }
    caller_derive();
    return 0;
}

static bool write_failed()
{
    print_line("Error updating users.sys");
    return false;
}

// Passes over a part that was not loaded: what the buffer holds goes out first.
static bool skip_unloaded(FileRec* rec, int32_t bytes)
{
    if (file_flush(rec) == -1) return write_failed();
    return skip(rec, bytes) == 0 || write_failed();
}

static bool lmr_write(FileRec* rec, uint16_t count)
{
    if (pc::far_is_null(caller_state.lmr_table)) return skip_unloaded(rec, 4l * count);
    for (uint16_t i = 0; i < count; i++) {
        uint8_t number[4];
        pc::far_to_near(number, pc::far_add(caller_state.lmr_table, (uint16_t)(4 * i)), 4);
        if (file_write(number, 4, rec) == -1) return write_failed();
    }
    far_free(caller_state.lmr_table);
    caller_state.lmr_table = pc::far_null();
    return true;
}

static bool bitmaps_write(FileRec* rec)
{
    uint8_t* one = pc::far_is_null(caller_state.conf_flags_a) ? nullptr : (uint8_t*)mem_alloc(caller_state.conf_bytes);
    if (one == nullptr) return skip_unloaded(rec, 7l * caller_state.conf_bytes);
    for (int map = 0; map < 7; map++) {
        pc::far_to_near(one, bitmap_at(map), caller_state.conf_bytes);
        if (file_write(one, caller_state.conf_bytes, rec) == -1) {
            mem_free(one);
            return write_failed();
        }
    }
    mem_free(one);
    far_free(caller_state.conf_flags_a);
    far_free(caller_state.conf_flags_b);
    caller_state.conf_flags_a = caller_state.conf_flags_b = pc::far_null();
    return true;
}

static bool tpa_write(FileRec* rec)
{
    const UsersHeader& h = caller_state.users_header;
    if (caller_state.tpa_static != nullptr && file_write(caller_state.tpa_static, h.tpa_size_1, rec) == -1) return write_failed();
    if (caller_state.tpa_dynamic != nullptr && file_write(caller_state.tpa_dynamic, h.tpa_size_2, rec) == -1) return write_failed();
    mem_free(caller_state.tpa_static);
    mem_free(caller_state.tpa_dynamic);
    caller_state.tpa_static = caller_state.tpa_dynamic = nullptr;
    return true;
}

void users_sys_update()
{
    if (caller_state.users_sys_path[0] == '\0') return;
    FileRec rec{};
    if (file_open(caller_state.users_sys_path, USERS_OPEN_MODE, &rec) == -1) return;
    caller_state.users_header.updated = 1;
    const UsersHeader& h = caller_state.users_header;
    if (file_write(&caller_state.users_header, sizeof caller_state.users_header, &rec) == -1 ||
        file_write(&caller_state.user, USER_REC_HELD, &rec) == -1) {
        write_failed();
        return;
    }
    if (h.record_size > USER_REC_HELD && !skip_unloaded(&rec, h.record_size - USER_REC_HELD)) return;
    if (!lmr_write(&rec, h.conferences)) return;
    if (!bitmaps_write(&rec)) return;
    if (!tpa_write(&rec)) return;
    file_close(&rec);
}
