// tests/unit/input/caller_screen.h: the caller's terminal as an 80 x 25 grid of
// characters, fed with the bytes the door sent: printable text, CR, LF, BS, FF, and the
// ANSI sequences the runtime sends (cursor moves and positioning, erase to the end of
// the line and of the screen; colours are taken and ignored).
#pragma once
#include <algorithm>
#include <string>
#include <vector>

class CallerScreen {
public:
    static constexpr int COLS = 80, ROWS = 25;

    CallerScreen() { clear(); }

    void clear()
    {
        cells.assign(ROWS, std::string(COLS, ' '));
        col = row = 0;
    }

    void feed(const std::string& bytes)
    {
        for (char ch : bytes) put((unsigned char)ch);
    }

    // Row `r` without trailing blanks.
    std::string line(int r) const
    {
        std::string s = cells[r];
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    int cursor_col() const { return col; }
    int cursor_row() const { return row; }

private:
    std::vector<std::string> cells;
    int col, row;
    int state = 0;                 // 0 text, 1 after ESC, 2 in a CSI sequence
    std::string params;

    void scroll()
    {
        cells.erase(cells.begin());
        cells.push_back(std::string(COLS, ' '));
        row = ROWS - 1;
    }

    int param(size_t index, int fallback) const
    {
        std::vector<int> list;
        int v = -1;
        for (char c : params) {
            if (c == ';') { list.push_back(v); v = -1; }
            else if (c >= '0' && c <= '9') v = (v < 0 ? 0 : v * 10) + (c - '0');
        }
        list.push_back(v);
        if (index >= list.size() || list[index] <= 0) return fallback;
        return list[index];
    }

    void csi(char final)
    {
        switch (final) {
        case 'A': row = std::max(0, row - param(0, 1)); break;
        case 'B': row = std::min(ROWS - 1, row + param(0, 1)); break;
        case 'C': col = std::min(COLS - 1, col + param(0, 1)); break;
        case 'D': col = std::max(0, col - param(0, 1)); break;
        case 'H': case 'f':
            row = std::min(ROWS, param(0, 1)) - 1;
            col = std::min(COLS, param(1, 1)) - 1;
            break;
        case 'K': cells[row].replace(col, COLS - col, COLS - col, ' '); break;
        case 'J':
            if (param(0, 0) == 2) { for (auto& r : cells) r.assign(COLS, ' '); }
            else {
                cells[row].replace(col, COLS - col, COLS - col, ' ');
                for (int r = row + 1; r < ROWS; r++) cells[r].assign(COLS, ' ');
            }
            break;
        default: break;             // colours and the rest
        }
    }

    void put(unsigned char c)
    {
        if (state == 1) {
            state = c == '[' ? 2 : 0;
            params.clear();
            return;
        }
        if (state == 2) {
            if ((c >= '0' && c <= '9') || c == ';' || c == '?') { params += (char)c; return; }
            state = 0;
            csi((char)c);
            return;
        }
        switch (c) {
        case 27: state = 1; return;
        case '\r': col = 0; return;
        case '\n': if (++row == ROWS) scroll(); return;
        case '\b': if (col > 0) col--; return;
        case '\f': clear(); return;
        case '\a': return;
        default: break;
        }
        if (c < 32) return;
        cells[row][col] = (char)c;
        if (++col == COLS) {
            col = 0;
            if (++row == ROWS) scroll();
        }
    }
};
