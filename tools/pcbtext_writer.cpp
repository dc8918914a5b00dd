// tools/pcbtext_writer.cpp: writes PCBTEXT prompt files for tests and tools (host only).
#include "tools/pcbtext_writer.h"
#include <fstream>

// Every record is made here, which keeps each at exactly 80 bytes: "Caller:" is one colour byte, 7
// characters and 72 blanks.
static std::string record(char color, const std::string& text)
{
    std::string r(1, color);
    r += text.substr(0, PcbTextWriter::RECORD_SIZE - 1);
    r.resize(PcbTextWriter::RECORD_SIZE, ' ');
    return r;
}

PcbTextWriter::PcbTextWriter(int count, const std::string& version)
{
    // At least one record is made even for a count of 0 or less, because the next line writes to
    // record 0.
    records_.assign(count > 1 ? count : 1, record('0', ""));
    records_[0] = record('0', version);
}

void PcbTextWriter::set(int n, char color, const std::string& text)
{
    if (n < 0) return;
    // With 616 records, setting record 620 adds 616 to 620 as blanks, then the next line fills
    // 620.
    if (n >= count()) records_.resize(n + 1, record('0', ""));
    records_[n] = record(color, text);
}

// Each text replaces what its record held; other records, the version among them, stay. The
// highest number is 508, so a shorter writer grows to 509 records.
void PcbTextWriter::set_runtime_texts()
{
    set(4, '1', "Time limit reached.");
    set(37, '1', "Possible disk full condition writing @OPTEXT@");
    set(55, '1', "Keyboard time limit exceeded.");
    set(59, '3', "Sysop ended the door.");
    set(76, '1', "minutes left");
    set(196, '3', "(H)elp, More?~");
    set(326, '1', "File not found: @OPTEXT@");
    set(327, '3', "Back from DOS.");
    set(333, '3', "Chat mode, press ESC to end.");
    set(340, '3', "Please wait ...");
    set(341, '3', "Please wait ...");
    set(342, '3', "Please wait ...");
    set(343, '3', "Please wait ...");
    set(354, '0', "Press F1 for help");
    set(355, '0', "Caller:");
    set(356, '3', "Retrying file access ...");
    set(418, '3', "Press (Enter) to continue?~");
    set(436, '3', "Shelling to DOS ...");
    set(508, '1', "Not enough memory.");
}

std::string PcbTextWriter::bytes() const
{
    // Records are joined without separators, so record n starts at byte n * 80.
    std::string all;
    all.reserve(records_.size() * RECORD_SIZE);
    for (const std::string& r : records_) all += r;
    return all;
}

bool PcbTextWriter::write(const std::string& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes();
    return (bool)out;
}
