// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of a tune-file record after its kind.  At the end of the file
// the stream fails; the reader sees that and drops the record.
#ifndef SCORE_RECORD_BYTES_H
#define SCORE_RECORD_BYTES_H

#include <istream>
#include <ostream>
#include <streambuf>

inline unsigned readByte(std::istream& in)
{
    std::streambuf* sb = in.rdbuf();
    int c = sb ? sb->sbumpc() : std::char_traits<char>::eof();
    if (c == std::char_traits<char>::eof()) {
        in.setstate(std::ios::eofbit | std::ios::failbit);
        return 0;
    }
    return (unsigned)c & 0xFFu;
}

inline void writeByte(std::ostream& out, unsigned v)
{
    std::streambuf* sb = out.rdbuf();
    if (!sb || sb->sputc((char)(unsigned char)v) == std::char_traits<char>::eof())
        out.setstate(std::ios::badbit);
}

#endif
