// tools/pcbtext_writer.h: writes PCBTEXT prompt files for tests and tools (host only).
//
// A file is a run of 80-byte records: a colour code "0" to "7", then 79 characters of
// text filled up with blanks. Record 0 holds the version text "14.5"; the board needs at
// least 616 records.
#pragma once
#include <string>
#include <vector>

class PcbTextWriter {
public:
    static constexpr int RECORD_SIZE = 80;
    static constexpr int MIN_RECORDS = 616;

    // `count` records, all blank with colour code "0"; record 0 carries `version`.
    explicit PcbTextWriter(int count = MIN_RECORDS, const std::string& version = "14.5");

    // Record `n` (added with blank records between when beyond the end): `color` is the
    // colour code byte, `text` is cut to 79 characters and filled up with blanks.
    void set(int n, char color, const std::string& text);
    // Sets the records the runtime shows itself to their default texts.
    void set_runtime_texts();

    int count() const { return (int)records_.size(); }
    std::string bytes() const;
    // Writes the file; false when it cannot be written.
    bool write(const std::string& path) const;

private:
    std::vector<std::string> records_;
};
