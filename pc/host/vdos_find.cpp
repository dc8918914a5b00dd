// pc/host/vdos_find.cpp: find first/next and the disk transfer area of the virtual DOS.
#include "pc/host/vdos.h"
#include <string.h>
#include <sys/stat.h>
#include <list>

namespace pc::vdos {

namespace {

// A search's entries are taken when it starts; find next walks them. The find record
// holds the search's number and its 32-bit position, as DOS keeps its state in the
// record: bytes 0 drive, 1-11 pattern, 12 attribute mask, 13-16 position, 17-20 number
// (never 0, so that a record no search filled is told apart).
struct Item {
    char name[13];
    uint8_t attrib;
    uint16_t time, date;
    uint32_t size;
};
struct Search {
    uint32_t id;
    std::vector<Item> items;
};

constexpr size_t MAX_SEARCHES = 64;
std::list<Search> searches;
uint32_t next_id = 1;
constexpr int REC_POS = 13, REC_ID = 17;

// The entry as DOS shows it; false when DOS does not see it (see examine).
bool item_of(const std::string& host_path, const std::string& root, const std::string& dos, Item& it)
{
    struct stat sb;
    Seen seen = examine(host_path, root, sb, nullptr);
    if (seen != SEEN_FILE && seen != SEEN_DIR) return false;
    memset(&it, 0, sizeof it);
    memcpy(it.name, dos.c_str(), dos.size() + 1);
    it.attrib = host_attrib(host_path, sb);
    it.size = S_ISDIR(sb.st_mode) ? 0 : (uint32_t)sb.st_size;
    pack_time(sb.st_mtime, &it.time, &it.date);
    return true;
}

// An entry is found when its hidden, system and directory bits are all in the mask;
// the read-only and archive bits never keep an entry out.
bool attrib_ok(uint8_t entry, uint16_t mask)
{
    return (entry & (DA_HIDDEN | DA_SYSTEM | DA_DIR) & ~mask) == 0;
}

void fill(DosFindRec* rec, const Item& it)
{
    rec->attrib = it.attrib;
    rec->time = it.time;
    rec->date = it.date;
    rec->size = it.size;
    memcpy(rec->name, it.name, sizeof rec->name);
}

Search* search_of(uint32_t id)
{
    for (auto it = searches.begin(); it != searches.end(); ++it)
        if (it->id == id) return &*it;
    return nullptr;
}

} // namespace

} // namespace pc::vdos

namespace pc {

using namespace pc::vdos;

void dos_set_dta(void* dta) { st().dta = dta; }
void* dos_get_dta() { return st().dta; }

int dos_find_first(const char* name, uint16_t attrib)
{
    DosFindRec* rec = (DosFindRec*)st().dta;
    if (!rec) return fail(1);
    Resolved r;
    if (int e = resolve(name, r, true)) return fail(e == DE_NOT_FOUND ? DE_NO_MORE_FILES : (uint16_t)e);
    if (r.parts.empty()) return fail(DE_NO_MORE_FILES);
    char pattern[11];
    fcb_form(r.parts.back(), pattern);
    Search s;
    s.id = next_id++;
    if (next_id == 0) next_id = 1;
    const std::string& root = st().drives[r.drive].root;
    // A volume label search finds labels only; the drives here have none.
    if (attrib != DA_LABEL) {
        if (r.parts.size() > 1 && (attrib & DA_DIR)) {
            // A subdirectory begins with its "." and ".." entries, both shown with the
            // directory's own status (one look at it serves both).
            Item self;
            bool seen = false, looked = false;
            for (const char* dot : {".", ".."}) {
                char fcb[11];
                memset(fcb, ' ', 11);
                memcpy(fcb, dot, strlen(dot));
                if (!fcb_match(pattern, fcb)) continue;
                if (!looked) {
                    seen = item_of(r.host_dir, "/", ".", self);
                    looked = true;
                }
                if (!seen) continue;
                Item it = self;
                memcpy(it.name, dot, strlen(dot) + 1);
                s.items.push_back(it);
            }
        }
        // A directory whose index this call has just read or checked is not checked again.
        if (const std::vector<DirEntry>* entries = dir_entries(r.host_dir, !r.dir_checked)) {
            for (const DirEntry& e : *entries) {
                char fcb[11];
                fcb_form(e.dos, fcb);
                if (!fcb_match(pattern, fcb)) continue;
                Item it;
                if (item_of(r.host_dir + "/" + e.host, root, e.dos, it) && attrib_ok(it.attrib, attrib))
                    s.items.push_back(it);
            }
        }
    }
    memset(rec->reserved, 0, sizeof rec->reserved);
    rec->reserved[0] = (uint8_t)(r.drive + 1);
    memcpy(rec->reserved + 1, pattern, 11);
    rec->reserved[12] = (uint8_t)attrib;
    if (s.items.empty()) return fail(DE_NO_MORE_FILES);
    memcpy(rec->reserved + REC_ID, &s.id, 4);
    fill(rec, s.items[0]);
    uint32_t pos = 1;
    memcpy(rec->reserved + REC_POS, &pos, 4);
    if (s.items.size() > 1) {
        searches.push_front(std::move(s));
        if (searches.size() > MAX_SEARCHES) searches.pop_back();
    }
    succeed();
    return 0;
}

int dos_find_next()
{
    DosFindRec* rec = (DosFindRec*)st().dta;
    if (!rec) return fail(DE_NO_MORE_FILES);
    uint32_t id, pos;
    memcpy(&id, rec->reserved + REC_ID, 4);
    memcpy(&pos, rec->reserved + REC_POS, 4);
    Search* s = id ? search_of(id) : nullptr;
    if (!s || pos >= s->items.size()) {
        if (s) searches.remove_if([id](const Search& x) { return x.id == id; });
        return fail(DE_NO_MORE_FILES);
    }
    fill(rec, s->items[pos]);
    pos++;
    memcpy(rec->reserved + REC_POS, &pos, 4);
    if (pos >= s->items.size()) searches.remove_if([id](const Search& x) { return x.id == id; });
    succeed();
    return 0;
}

} // namespace pc
