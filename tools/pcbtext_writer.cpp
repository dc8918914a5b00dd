// tools/pcbtext_writer.cpp: writes PCBTEXT prompt files for tests and tools (host only).
#include "tools/pcbtext_writer.h"
#include "doorlib/core/pcbtext_records.h"
#include <fstream>

// Holds the prompt file in memory as strings of exactly 80 bytes, all made by record(), so joining
// them in order gives the file's contents and record n starts at byte n * 80.
static std::string record(char color, const std::string& text)
{
    std::string r(1, color);
    r += text.substr(0, PcbTextWriter::RECORD_SIZE - 1);
    r.resize(PcbTextWriter::RECORD_SIZE, ' ');
    return r;
}

PcbTextWriter::PcbTextWriter(int count, const std::string& version)
{
    // A count below 1 still gives one record, because the next line writes to record 0.
    records_.assign(count > 1 ? count : 1, record('0', ""));
    records_[0] = record('0', version);
}

void PcbTextWriter::set(int n, char color, const std::string& text)
{
    if (n < 0) return;
    // Setting record 700 when there are 616 grows the vector to 701.
    if (n >= count()) records_.resize(n + 1, record('0', ""));
    records_[n] = record(color, text);
}

void PcbTextWriter::set_runtime_texts()
{
    // Going through set() lets a default beyond the end add records.
    for (int i = 0; i < pcbtext_default_count; i++)
        set(pcbtext_defaults[i].record, pcbtext_defaults[i].color, pcbtext_defaults[i].text);
}

std::string PcbTextWriter::bytes() const
{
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
