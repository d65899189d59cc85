/*
 * Cuts a device's bytes into lines and decodes each on its own, so that a bad line is told by its
 * kind. The constructor takes the encoding from the mark; next() gets bytes from rawLine() and
 * hands them to decoded(). They share `current`, which decoded() may turn once from UTF-8 to
 * Windows-1252: both have one-byte units, so offsets into `buffer` still hold.
 */
#include "TextLines.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace kivo::editor {

namespace {

// What Windows-1252 puts where Latin-1 has its control characters; 0 where it has nothing.
constexpr std::array<char16_t, 32> Windows1252High = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Each byte gives one unit, so the size is known ahead. 0x80 is looked up at index 0 and gives
// 0x20AC, 0xE9 stays as it is, and 0x81 finds 0, which refuses the whole text.
std::optional<QString> fromWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        char16_t unit = byte;
        if (byte >= 0x80 && byte < 0xA0) {
            unit = Windows1252High[byte - 0x80];
            if (unit == 0)
                return std::nullopt;
        }
        text[i] = QChar(unit);
    }
    return text;
}

constexpr int ReadBlock = 1 << 16;

} // namespace

QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf16LittleEndian:
    case TextEncoding::Utf16BigEndian:
        return QStringLiteral("UTF-16");
    case TextEncoding::Windows1252:
        return QStringLiteral("Windows-1252");
    case TextEncoding::Utf8:
        break;
    }
    return QStringLiteral("UTF-8");
}

TextLines::TextLines(QIODevice& in, qint64 maxBytes) : in(in), maxBytes(maxBytes)
{
    const QByteArray mark = in.peek(3);
    qint64 skip = 0;
    if (mark.startsWith("\xff\xfe")) {
        current = TextEncoding::Utf16LittleEndian;
        skip = 2;
    } else if (mark.startsWith("\xfe\xff")) {
        current = TextEncoding::Utf16BigEndian;
        skip = 2;
    } else if (mark.startsWith("\xef\xbb\xbf")) {
        skip = 3;
    }
    // Only a file without a mark may fall back to Windows-1252 later. The mark's bytes count in
    // `consumed`, and so in position().
    guessed = skip == 0;
    in.skip(skip);
    consumed = skip;
}

int TextLines::unitSize() const
{
    return current == TextEncoding::Utf16LittleEndian || current == TextEncoding::Utf16BigEndian ? 2 : 1;
}

std::optional<QByteArray> TextLines::rawLine(bool& tooLong)
{
    const int unit = unitSize();
    const bool little = current == TextEncoding::Utf16LittleEndian;
    // A line's bytes in the file: the longest phrase in UTF-16 takes two for each of its units.
    const qint64 limit = unit * (maxBytes + 2);
    qint64 scanned = start;
    tooLong = false;
    for (;;) {
        qint64 end = -1;
        if (unit == 1) {
            end = buffer.indexOf('\n', scanned);
        } else {
            // Steps by whole units from `start`: in little-endian 00 0A 00 41, the 0A 00 in the
            // middle is halves of two characters, not a line end.
            for (qint64 i = scanned; i + 1 < buffer.size(); i += 2) {
                if (buffer[little ? i : i + 1] == '\n' && buffer[little ? i + 1 : i] == '\0') {
                    end = i;
                    break;
                }
            }
        }
        if (end >= 0) {
            QByteArray line = buffer.mid(start, end - start);
            // For "abc\r\n" at 0, `end` is 4: `consumed` grows by 5, and the line loses its "\r"
            // below.
            consumed += end + unit - start;
            start = end + unit;
            const QByteArray carriage = unit == 1 ? QByteArray("\r")
                                        : little  ? QByteArray("\r\0", 2)
                                                  : QByteArray("\0\r", 2);
            if (line.endsWith(carriage))
                line.chop(unit);
            return line;
        }
        // Half a unit at the buffer's end is scanned again with the bytes that follow: in UTF-16,
        // 5 bytes from a `start` of 0 give 4.
        scanned = std::max(start, buffer.size() - (buffer.size() - start) % unit);
        if (buffer.size() - start > limit) {
            tooLong = true;
            return buffer.mid(start, limit);
        }
        // What was read already is dropped once the rest of the buffer is past it.
        if (start > ReadBlock) {
            buffer.remove(0, start);
            scanned -= start;
            start = 0;
        }
        const QByteArray more = in.read(ReadBlock);
        // An empty read is the end or a failure, which next() tells apart. After "a\n" nothing is
        // left, so no empty line follows; after "a\nb" the "b" is still given.
        if (more.isEmpty()) {
            if (start >= buffer.size())
                return std::nullopt;
            QByteArray last = buffer.mid(start);
            consumed += last.size();
            start = buffer.size();
            return last;
        }
        buffer += more;
    }
}

TextLines::Line TextLines::next()
{
    bool tooLong = false;
    const auto raw = rawLine(tooLong);
    if (!raw)
        return {in.atEnd() ? Line::Kind::End : Line::Kind::ReadError, {}};
    ++number;
    if (tooLong)
        return {Line::Kind::TooLong, {}};
    return decoded(*raw);
}

TextLines::Line TextLines::decoded(const QByteArray& raw)
{
    using Kind = Line::Kind;
    if (unitSize() == 2) {
        for (qsizetype i = 0; i + 1 < raw.size(); i += 2) {
            if (raw[i] == '\0' && raw[i + 1] == '\0')
                return {Kind::Nul, {}};
        }
        QStringDecoder utf16(current == TextEncoding::Utf16LittleEndian ? QStringDecoder::Utf16LE
                                                                        : QStringDecoder::Utf16BE);
        QString text = utf16.decode(raw);
        // The decoder may hold back half a unit to await more input, so an odd size is tested too.
        if (utf16.hasError() || raw.size() % 2 != 0)
            return {Kind::Undecodable, {}};
        return {Kind::Text, std::move(text)};
    }
    if (raw.contains('\0')) {
        // Notepad's "Unicode" saved without its mark: every other byte is zero.
        bool evenZero = raw.size() >= 2;
        bool oddZero = raw.size() >= 2;
        // 41 00 42 00 has its odd bytes zero, 00 41 00 42 00 its even ones; a lone zero byte is
        // too short to tell.
        for (qsizetype i = 0; i < raw.size(); ++i)
            (i % 2 == 0 ? evenZero : oddZero) &= raw[i] == '\0';
        unmarkedUtf16 = evenZero || oddZero;
        return {Kind::Nul, {}};
    }
    if (current == TextEncoding::Utf8) {
        // Stateless makes a sequence cut short by the line's end an error.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(raw);
        if (!utf8.hasError()) {
            onlyAscii = onlyAscii && std::all_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) == 0; });
            return {Kind::Text, std::move(text)};
        }
        if (!guessed)
            return {Kind::Undecodable, {}};
        if (!onlyAscii)
            return {Kind::Mixed, {}};
        // After a line "abc", the bytes 63 61 66 E9 come here and read "café"; had an earlier line
        // held C3 A9, this one would be Mixed. Later lines skip the UTF-8 attempt.
        current = TextEncoding::Windows1252;
    }
    auto text = fromWindows1252(raw);
    if (!text)
        return {Kind::Undecodable, {}};
    return {Kind::Text, std::move(*text)};
}

} // namespace kivo::editor
