// pc/host/vdos_find.cpp: find first/next and the disk transfer area of the virtual DOS.
#include "pc/host/vdos.h"
#include <string.h>
#include <sys/stat.h>
#include <list>

namespace pc::vdos {

namespace {

// A search's entries are taken when it starts; find next walks them. The find record
// holds the search's number and position, as DOS keeps its state in the record.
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
const uint8_t MAGIC[2] = {'V', 'S'};

bool item_of(const std::string& host_path, const std::string& dos, Item& it)
{
    struct stat sb;
    if (stat(host_path.c_str(), &sb) != 0) return false;
    memset(&it, 0, sizeof it);
    memcpy(it.name, dos.c_str(), dos.size() + 1);
    it.attrib = host_attrib(host_path, sb);
    it.size = S_ISDIR(sb.st_mode) ? 0 : sb.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : (uint32_t)sb.st_size;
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
    // A volume label search finds labels only; the drives here have none.
    if (attrib != DA_LABEL) {
        if (r.parts.size() > 1 && (attrib & DA_DIR)) {
            // A subdirectory begins with its "." and ".." entries.
            for (const char* dot : {".", ".."}) {
                char fcb[11];
                memset(fcb, ' ', 11);
                memcpy(fcb, dot, strlen(dot));
                Item it;
                if (fcb_match(pattern, fcb) && item_of(r.host_dir, dot, it)) s.items.push_back(it);
            }
        }
        if (const std::vector<DirEntry>* entries = dir_entries(r.host_dir)) {
            for (const DirEntry& e : *entries) {
                char fcb[11];
                fcb_form(e.dos, fcb);
                if (!fcb_match(pattern, fcb)) continue;
                Item it;
                if (item_of(r.host_dir + "/" + e.host, e.dos, it) && attrib_ok(it.attrib, attrib))
                    s.items.push_back(it);
            }
        }
    }
    memset(rec->reserved, 0, sizeof rec->reserved);
    rec->reserved[0] = (uint8_t)(r.drive + 1);
    memcpy(rec->reserved + 1, pattern, 11);
    rec->reserved[12] = (uint8_t)attrib;
    memcpy(rec->reserved + 15, &s.id, 4);
    memcpy(rec->reserved + 19, MAGIC, 2);
    if (s.items.empty()) return fail(DE_NO_MORE_FILES);
    fill(rec, s.items[0]);
    uint16_t pos = 1;
    memcpy(rec->reserved + 13, &pos, 2);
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
    if (!rec || memcmp(rec->reserved + 19, MAGIC, 2) != 0) return fail(DE_NO_MORE_FILES);
    uint32_t id;
    uint16_t pos;
    memcpy(&id, rec->reserved + 15, 4);
    memcpy(&pos, rec->reserved + 13, 2);
    Search* s = search_of(id);
    if (!s || pos >= s->items.size()) {
        if (s) searches.remove_if([id](const Search& x) { return x.id == id; });
        return fail(DE_NO_MORE_FILES);
    }
    fill(rec, s->items[pos]);
    pos++;
    memcpy(rec->reserved + 13, &pos, 2);
    if (pos >= s->items.size()) searches.remove_if([id](const Search& x) { return x.id == id; });
    succeed();
    return 0;
}

} // namespace pc
