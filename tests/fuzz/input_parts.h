// tests/fuzz/input_parts.h: a fuzz input cut into the parts a target hands out, at each
// byte FFh (which no part then holds).
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <string>

// The next part, up to the next FFh or the input's end; the input moves past it.
inline std::string take_part(const uint8_t*& data, size_t& size)
{
    const uint8_t* end = (const uint8_t*)memchr(data, 0xFF, size);
    size_t n = end ? (size_t)(end - data) : size;
    std::string part((const char*)data, n);
    data += n < size ? n + 1 : n;
    size -= n < size ? n + 1 : n;
    return part;
}

// The same, as a C string would hold it: cut at its first NUL.
inline std::string take_text(const uint8_t*& data, size_t& size)
{
    std::string part = take_part(data, size);
    part.resize(strnlen(part.c_str(), part.size()));
    return part;
}
