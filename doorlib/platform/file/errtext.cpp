// doorlib/platform/file/errtext.cpp: the texts of file error codes.
#include "doorlib/platform/file/fileio.h"
#include "doorlib/core/state.h"
#include <string.h>

static const char NETWORK[] = "Network Error";
static const char UNKNOWN[] = "unknown error";

static const char* const error_texts[] = {
    "Error 0", "Invalid function number", "File not found", "Path not found",
    "Too many open files", "Access denied", "Bad file number", "Memory arena trashed",
    "Not enough memory", "Invalid memory block address", "Invalid environment",
    "Invalid format", "Invalid access code", "Invalid data", "", "Invalid drive",
    "Attempted to remove current directory", "Not same device", "No more files",
    "Write protect fault", "Unknown unit", "Drive not ready", "Unknown command",
    "CRC error", "Bad request", "Seek error", "Unknown media type", "Sector not found",
    "Printer out of paper", "Write fault", "Read fault", "General failure",
    "Sharing violation", "Lock violation", "Invalid disk change", "FCB unavailable",
    "Sharing buffer overflow", UNKNOWN, "Unable to complete file operation",
    "Possible disk full condition", "Possible read past eof",
    "Insufficient memory for file operation",
    "", "", "", "", "", "", "", "",                                     // 42 to 49
    NETWORK, NETWORK, NETWORK, NETWORK, NETWORK, NETWORK, NETWORK, NETWORK,
    NETWORK, NETWORK, NETWORK, NETWORK, NETWORK, NETWORK, NETWORK, NETWORK,
    NETWORK, NETWORK, NETWORK, NETWORK, NETWORK, NETWORK, NETWORK,      // 50 to 72
    "", "", "", "", "", "", "",                                         // 73 to 79
    "File Exists", "", "Cannot make directory entry", "Fail on INT 24h",
    NETWORK, NETWORK, NETWORK, NETWORK, NETWORK,                        // 84 to 88
};
static_assert(sizeof error_texts / sizeof error_texts[0] == 89, "texts for codes 0 to 88");

// "prefix: text" for a report line: a choice of one screen line.
static const int TEXT_BUFFER = 80;
static char text_buffer[TEXT_BUFFER];

static const char* code_text(uint16_t code)
{
    return code < sizeof error_texts / sizeof error_texts[0] ? error_texts[code] : UNKNOWN;
}

// With a prefix the result is "prefix: text" in a shared buffer; a prefix too long for
// it is cut so that the text stays whole.
const char* file_error_text(const char* prefix)
{
    const char* text = code_text(err_info.code);
    if (prefix == nullptr) return text;
    size_t room = TEXT_BUFFER - 1 - 2 - strlen(text);
    copy_bounded(text_buffer, prefix, room + 1);
    strcat(text_buffer, ": ");
    strcat(text_buffer, text);
    return text_buffer;
}
