#include "Acceptance.h"

#include "Files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace kivo::store {

namespace fs = std::filesystem;

namespace {

// The format's name, its closing zero byte included, opens every database file.
constexpr char Magic[] = "SQLite format 3";

std::optional<std::array<unsigned char, 100>> headerBytes(std::ifstream& in)
{
    std::array<unsigned char, 100> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size()) ||
        !std::equal(std::begin(Magic), std::end(Magic), header.begin(),
                    [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }))
        return std::nullopt;
    return header;
}

FileHeader fieldsOf(const std::array<unsigned char, 100>& header)
{
    FileHeader fields;
    fields.pageSize = header[16] << 8 | header[17];
    if (fields.pageSize == 1)
        fields.pageSize = 65536;
    fields.writeVersion = header[18];
    fields.readVersion = header[19];
    fields.schemaFormat = static_cast<std::uint32_t>(header[44]) << 24 | static_cast<std::uint32_t>(header[45]) << 16 |
                          static_cast<std::uint32_t>(header[46]) << 8 | header[47];
    return fields;
}

} // namespace

std::optional<FileHeader> readHeader(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const auto header = headerBytes(in);
    if (!header)
        return std::nullopt;
    return fieldsOf(*header);
}

namespace {

// The schema's tree of pages that lead to its records; a schema within bounds spans far fewer.
constexpr std::size_t MaxSchemaPages = 4096;

} // namespace

std::optional<SchemaSize> schemaSize(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const auto header = headerBytes(in);
    if (!header)
        return std::nullopt;
    const std::uint32_t pageSize = fieldsOf(*header).pageSize;
    std::error_code error;
    const auto fileSize = fs::file_size(file, error);
    if (error || pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return std::nullopt;
    const std::uintmax_t pages = fileSize / pageSize;

    std::vector<unsigned char> page(pageSize);
    auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(page[at] << 8 | page[at + 1]); };
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(page[at]) << 24 | static_cast<std::uint32_t>(page[at + 1]) << 16 |
               static_cast<std::uint32_t>(page[at + 2]) << 8 | page[at + 3];
    };
    SchemaSize size;
    std::vector<std::uint32_t> toRead{1};
    std::unordered_set<std::uint32_t> read;
    while (!toRead.empty()) {
        const std::uint32_t number = toRead.back();
        toRead.pop_back();
        if (number == 0 || number > pages || !read.insert(number).second)
            return std::nullopt;
        if (read.size() > MaxSchemaPages) {
            size.entries = MaxSchemaEntries + 1;
            return size;
        }
        if (!in.seekg(static_cast<std::streamoff>(number - 1) * pageSize) ||
            !in.read(reinterpret_cast<char*>(page.data()), pageSize))
            return std::nullopt;
        const std::size_t at = number == 1 ? 100 : 0;
        const unsigned char kind = page[at];
        const bool leaf = kind == 0x0d;
        if (!leaf && kind != 0x05)
            return std::nullopt;
        const std::uint32_t cells = u16(at + 3);
        const std::size_t pointers = at + (leaf ? 8 : 12);
        if (pointers + 2 * std::size_t{cells} > pageSize)
            return std::nullopt;
        if (!leaf)
            toRead.push_back(u32(at + 8));
        for (std::uint32_t cell = 0; cell < cells; ++cell) {
            const std::size_t offset = u16(pointers + 2 * std::size_t{cell});
            if (offset + 4 > pageSize)
                return std::nullopt;
            if (!leaf) {
                toRead.push_back(u32(offset));
                continue;
            }
            // The cell opens with its content's size, a varint of up to nine bytes.
            std::uint64_t bytes = 0;
            for (std::size_t i = 0; i < 9; ++i) {
                if (offset + i >= pageSize)
                    return std::nullopt;
                const unsigned char b = page[offset + i];
                bytes = i == 8 ? (bytes << 8 | b) : (bytes << 7 | (b & 0x7f));
                if (i < 8 && (b & 0x80) == 0)
                    break;
            }
            size.bytes += static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, MaxSchemaBytes + 1));
        }
        if (leaf)
            size.entries += cells;
        if (size.tooLarge())
            return size;
    }
    return size;
}

bool waitsBeside(const fs::path& file, const char* suffix)
{
    fs::path name = file;
    name += suffix;
    std::error_code error;
    // Only an ordinary file is read: opening a FIFO would wait for a writer.
    if (!fs::is_regular_file(name, error))
        return false;
    std::ifstream beside(name, std::ios::binary);
    char first = 0;
    // A journal that starts with zeros is one that a writer has finished with.
    return beside.get(first) && first != 0;
}

PrivateCopy::PrivateCopy(const fs::path& file, const char* suffix, std::error_code& error)
    : folder(makePrivateFolder(error))
{
    if (error)
        return;
    copy = folder / file.filename();
    fs::path beside = file;
    beside += suffix;
    fs::path besideCopy = copy;
    besideCopy += suffix;
    if (fs::copy_file(file, copy, error))
        fs::copy_file(beside, besideCopy, error);
}

PrivateCopy::~PrivateCopy()
{
    std::error_code error;
    if (!folder.empty())
        fs::remove_all(folder, error);
}

} // namespace kivo::store
