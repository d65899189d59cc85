#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <optional>

namespace kivo::editor {

// The encodings that the text files of Windows' and Linux's programs come in: UTF-8 (with or
// without its mark), Notepad's "Unicode" in either byte order with its mark, and the ANSI code page
// of older Notepad and of Excel's CSV.
enum class TextEncoding { Utf8, Utf16LittleEndian, Utf16BigEndian, Windows1252 };

// The encoding's name as a person knows it.
QString encodingName(TextEncoding encoding);

// The lines of a text file, read as they come, so that a line too long is refused as soon as it is
// seen. A file opens as its mark says; a file without one is UTF-8 until a line is not, and then
// Windows-1252 if every line before was plain ASCII, which reads the same in both. Either line end,
// Windows' or Linux's, ends a line.
class TextLines {
public:
    // `maxBytes` bounds a line in UTF-8, the longest phrase the program keeps.
    TextLines(QIODevice& in, qint64 maxBytes);

    struct Line {
        enum class Kind { Text, End, TooLong, Nul, Undecodable, Mixed, ReadError };
        Kind kind = Kind::End;
        QString text;
    };
    Line next();

    TextEncoding encoding() const { return current; }
    // Counted from 1, the line that next() read last.
    int lineNumber() const { return number; }
    // Bytes of the file read up to the end of that line.
    qint64 position() const { return consumed; }
    // Whether the file's bytes look like UTF-16 without its mark: zeros in every other byte.
    bool looksLikeUtf16() const { return unmarkedUtf16; }

private:
    int unitSize() const;
    // The bytes of the next line without its end, or nothing at the end of the file; a line past
    // the limit is cut where the limit falls.
    std::optional<QByteArray> rawLine(bool& tooLong);
    Line decoded(const QByteArray& raw);

    QIODevice& in;
    qint64 maxBytes;
    QByteArray buffer;
    qint64 start = 0;
    qint64 consumed = 0;
    int number = 0;
    TextEncoding current = TextEncoding::Utf8;
    // Whether the file is still UTF-8 only by its guess, with nothing but ASCII read so far.
    bool guessed = true;
    bool onlyAscii = true;
    bool unmarkedUtf16 = false;
};

} // namespace kivo::editor
