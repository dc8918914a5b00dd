// pc/dos/crt_stdio.cpp: the standard output and error streams, formatted output and remove.
#include <stdio.h>
#include <string.h>
#include "pc/dos.h"
#include "pc/crt.h"
#include "pc/dos/dos_call.h"
#include "pc/dos/crt_private.h"

// A text-mode output stream on a DOS handle. Output to a character device is written at
// each line end (so the console shows it in order with the other stream); output to a
// file is written when the buffer fills and at exit.
struct DosStream {
    int handle;
    bool device;
    // Bytes waiting in the buffer; stream_write_held sets it back to 0.
    uint16_t held;
    uint16_t size;
    char* buffer;
};

namespace {

char out_buffer[512];
char err_buffer[128];
// `device` is only a starting value here; crt_streams_init asks DOS about both handles before
// constructors and main run.
DosStream out_stream = {1, false, 0, sizeof out_buffer, out_buffer};
DosStream err_stream = {2, false, 0, sizeof err_buffer, err_buffer};

void stream_write_held(DosStream* s)
{
    uint16_t done = 0;
    // DOS may take fewer bytes than asked, so the rest is offered again from where it stopped.
    while (done < s->held) {
        int n = pc::dos_write(s->handle, s->buffer + done, (uint16_t)(s->held - done));
        if (n <= 0) break;              // a full disk or a closed handle: the rest is lost
        done = (uint16_t)(done + n);
    }
    s->held = 0;
}

void stream_put(DosStream* s, const char* text, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        // Room for two bytes is needed because a newline is stored as CR and LF. The 512-byte
        // buffer is thus written out once it holds 511 or more.
        if (s->held + 2 > s->size) stream_write_held(s);
        if (text[i] == '\n') s->buffer[s->held++] = '\r';
        s->buffer[s->held++] = text[i];
        if (text[i] == '\n' && s->device) stream_write_held(s);
    }
}

// `base` must stay the first member: crt_format passes back a FormatSink pointer, and
// stream_sink_put casts it to the whole struct. BufferSink relies on the same layout.
struct StreamSink {
    FormatSink base;
    DosStream* stream;
};

void stream_sink_put(FormatSink* sink, const char* text, size_t n)
{
    stream_put(((StreamSink*)sink)->stream, text, n);
}

struct BufferSink {
    FormatSink base;
    char* buf;
    size_t size;
    // Counts the characters offered, including those that did not fit.
    size_t used;
};

void buffer_sink_put(FormatSink* sink, const char* text, size_t n)
{
    BufferSink* b = (BufferSink*)sink;
    // One byte is kept for the terminator: with size 4, "hello" stores "hel" and leaves `used` at
    // 5. A size of 0 stores nothing.
    for (size_t i = 0; i < n; i++, b->used++)
        if (b->used + 1 < b->size) b->buf[b->used] = text[i];
}

// DOS function 4400h returns the device information in DX, where bit 7 marks a character device.
// If the call fails, the handle is treated as a file.
bool is_device(int handle)
{
    pc::dosx::Regs r = {0x4400, (uint32_t)handle, 0, 0, 0, 0};
    return !pc::dosx::int21(r) && (r.dx & 0x80);
}

} // namespace

FILE* const stdout = &out_stream;
FILE* const stderr = &err_stream;

void crt_streams_init()
{
    out_stream.device = is_device(1);
    err_stream.device = is_device(2);
}

// Called by exit after the exit-time functions, so their output is written too. _Exit and abort go
// round it, and text still held is lost.
void crt_streams_flush()
{
    stream_write_held(&out_stream);
    stream_write_held(&err_stream);
}

extern "C" {

int vfprintf(FILE* stream, const char* fmt, va_list ap)
{
    StreamSink sink = {{stream_sink_put}, stream};
    int n = crt_format(&sink.base, fmt, ap);
    // Error text never waits for a later call, even when the handle is a file.
    if (stream == stderr) stream_write_held(stream);
    return n;
}

int fprintf(FILE* stream, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = vfprintf(stream, fmt, ap);
    va_end(ap);
    return n;
}

int vprintf(const char* fmt, va_list ap)
{
    return vfprintf(stdout, fmt, ap);
}

int printf(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = vfprintf(stdout, fmt, ap);
    va_end(ap);
    return n;
}

int vsnprintf(char* buf, size_t size, const char* fmt, va_list ap)
{
    BufferSink sink = {{buffer_sink_put}, buf, size, 0};
    int n = crt_format(&sink.base, fmt, ap);
    // Ends the text after its last stored character: "hello" in 4 bytes gets its zero at index 3,
    // while the result is still 5. With size 0, buf is not touched and may be null.
    if (size > 0) buf[sink.used < size ? sink.used : size - 1] = 0;
    return n;
}

int snprintf(char* buf, size_t size, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, size, fmt, ap);
    va_end(ap);
    return n;
}

int vsprintf(char* buf, const char* fmt, va_list ap)
{
    // The size sets no useful bound, so the caller's buffer must hold the whole text and its
    // terminator.
    return vsnprintf(buf, 0xFFFF, fmt, ap);
}

int sprintf(char* buf, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = vsprintf(buf, fmt, ap);
    va_end(ap);
    return n;
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream)
{
    stream_put(stream, (const char*)data, size * count);
    if (stream == stderr) stream_write_held(stream);
    return count;
}

int fputs(const char* s, FILE* stream)
{
    fwrite(s, 1, strlen(s), stream);
    return 0;
}

int puts(const char* s)
{
    fputs(s, stdout);
    // The newline passes through stream_put on its own, and on a device it sends out the whole
    // line.
    return fputc('\n', stdout);
}

int fputc(int c, FILE* stream)
{
    char ch = (char)c;
    fwrite(&ch, 1, 1, stream);
    // The unsigned cast keeps character 0xFF at 255, apart from a negative EOF.
    return (unsigned char)ch;
}

int putc(int c, FILE* stream)
{
    return fputc(c, stream);
}

int putchar(int c)
{
    return fputc(c, stdout);
}

// A null stream writes out both streams.
int fflush(FILE* stream)
{
    if (stream) stream_write_held(stream);
    else crt_streams_flush();
    return 0;
}

int remove(const char* name)
{
    return pc::remove_file(name);
}

} // extern "C"
