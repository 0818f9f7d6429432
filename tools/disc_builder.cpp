// A CVM image: three header sectors, then an ISO 9660 volume whose root directory lies at byte 47,104.
#include "disc_builder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "disc/disc.h"

namespace {

constexpr uint32_t SECTOR = 2048;
constexpr uint32_t HEADER_SECTORS = 3;
constexpr uint32_t PVD_SECTOR = 16;
constexpr uint32_t PATH_TABLE_L_SECTOR = 18;
constexpr uint32_t PATH_TABLE_M_SECTOR = 19;
constexpr uint32_t ROOT_SECTOR = 20;  // (20 + 3) x 2,048 = 47,104
constexpr uint32_t AFS_OFFSET = 49152;

void put_u16_le(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}
void put_u16_be(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = (v >> 8) & 0xFF;
    b[at + 1] = v & 0xFF;
}
void put_u32_le(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b[at + i] = (v >> (8 * i)) & 0xFF;
}
void put_u32_be(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
        b[at + i] = (v >> (8 * (3 - i))) & 0xFF;
}
void put_text(std::vector<uint8_t>& b, size_t at, const std::string& text, size_t width) {
    for (size_t i = 0; i < width; i++)
        b[at + i] = i < text.size() ? text[i] : ' ';
}

// One directory record: identifier bytes, extent, length, directory flag.
std::vector<uint8_t> directory_record(const std::string& identifier, uint32_t sector, uint32_t length, bool directory) {
    size_t size = 33 + identifier.size();
    size += size & 1;
    std::vector<uint8_t> r(size, 0);
    r[0] = static_cast<uint8_t>(size);
    put_u32_le(r, 2, sector);
    put_u32_be(r, 6, sector);
    put_u32_le(r, 10, length);
    put_u32_be(r, 14, length);
    r[18] = 100;  // 2000-01-01 00:00:00
    r[19] = 1;
    r[20] = 1;
    r[25] = directory ? 2 : 0;
    put_u16_le(r, 28, 1);
    put_u16_be(r, 30, 1);
    r[32] = static_cast<uint8_t>(identifier.size());
    memcpy(r.data() + 33, identifier.data(), identifier.size());
    return r;
}

struct Directory {
    std::string leaf;    // its own name; "" for the root
    std::string parent;  // the full path of the folder it lies in
    std::vector<const DiscMember*> files;
    std::vector<std::string> folders;  // the full paths of the folders in it
    uint32_t sector = 0;
    uint32_t sectors = 1;
};
using Directories = std::map<std::string, Directory>;  // by full path: the root first, a folder before its own

std::string leaf_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// A folder's records: ".", "..", its members, then its folders.
std::vector<std::vector<uint8_t>> directory_records(const Directory& d, const Directories& directories,
                                                    const std::map<const DiscMember*, uint32_t>& member_sector) {
    const Directory& parent = d.leaf.empty() ? d : directories.at(d.parent);
    std::vector<std::vector<uint8_t>> records = {
        directory_record(std::string(1, '\0'), d.sector, d.sectors * SECTOR, true),
        directory_record(std::string(1, '\1'), parent.sector, parent.sectors * SECTOR, true)};
    for (const DiscMember* m : d.files) {
        const uint32_t length = m->declared_size != 0 ? m->declared_size : static_cast<uint32_t>(m->bytes.size());
        const auto at = member_sector.find(m);
        records.push_back(directory_record(leaf_of(m->path) + ";1", at == member_sector.end() ? 0 : at->second, length, false));
    }
    for (const std::string& folder : d.folders) {
        const Directory& sub = directories.at(folder);
        records.push_back(directory_record(sub.leaf, sub.sector, sub.sectors * SECTOR, true));
    }
    return records;
}

// Records appended to bytes, none crossing a sector boundary; returns where the first one lies.
size_t append_records(std::vector<uint8_t>& bytes, const std::vector<std::vector<uint8_t>>& records) {
    size_t first = bytes.size();
    for (size_t i = 0; i < records.size(); i++) {
        const size_t used = bytes.size() % SECTOR;
        if (used + records[i].size() > SECTOR)
            bytes.resize(bytes.size() + (SECTOR - used), 0);
        if (i == 0)
            first = bytes.size();
        const size_t at = bytes.size();
        bytes.resize(at + records[i].size());
        memcpy(bytes.data() + at, records[i].data(), records[i].size());
    }
    return first;
}

// The folders' records in one run from the root's sector: each folder at a sector of its own, or with
// packed folders each right behind the one before, named by the sector its records begin in (the walk
// takes the last folder named so far with that sector: a chain of folders, not a tree).
std::vector<uint8_t> lay_out_directories(Directories& directories, bool packed_folders,
                                         const std::map<const DiscMember*, uint32_t>& member_sector) {
    std::vector<uint8_t> bytes;
    for (auto& [name, d] : directories) {
        if (!packed_folders)
            bytes.resize((bytes.size() + SECTOR - 1) / SECTOR * SECTOR, 0);
        const size_t first = append_records(bytes, directory_records(d, directories, member_sector));
        d.sector = ROOT_SECTOR + static_cast<uint32_t>(first / SECTOR);
        d.sectors = packed_folders ? 1 : static_cast<uint32_t>((bytes.size() - first + SECTOR - 1) / SECTOR);
    }
    // A directory always holds "." and "..", so it takes at least one sector.
    bytes.resize((bytes.size() + SECTOR - 1) / SECTOR * SECTOR, 0);
    return bytes;
}

uint32_t sectors_for(size_t bytes) {
    return static_cast<uint32_t>((bytes + SECTOR - 1) / SECTOR);
}

}  // namespace

std::vector<uint8_t> build_afs_archive(const std::vector<AfsEntry>& entries) {
    const uint32_t n = static_cast<uint32_t>(entries.size());
    uint32_t table_end = 8 + 8 * n + 8;
    uint32_t at = (table_end + SECTOR - 1) / SECTOR * SECTOR;
    std::vector<uint8_t> archive(at, 0);
    memcpy(archive.data(), "AFS", 4);
    put_u32_le(archive, 4, n);
    for (uint32_t i = 0; i < n; i++) {
        put_u32_le(archive, 8 + 8 * i, at);
        put_u32_le(archive, 12 + 8 * i, static_cast<uint32_t>(entries[i].bytes.size()));
        archive.insert(archive.end(), entries[i].bytes.begin(), entries[i].bytes.end());
        at = static_cast<uint32_t>((archive.size() + SECTOR - 1) / SECTOR * SECTOR);
        archive.resize(at, 0);
    }
    put_u32_le(archive, 8 + 8 * n, at);
    put_u32_le(archive, 12 + 8 * n, 48 * n);
    archive.resize(at + 48 * n, 0);
    for (uint32_t i = 0; i < n; i++)
        memcpy(archive.data() + at + 48 * i, entries[i].name.data(), std::min<size_t>(32, entries[i].name.size()));
    return archive;
}

std::string write_disc_image(const std::string& file, const DiscImage& image) {
    int64_t size = image.exact_size != 0 ? image.exact_size : DISC_SIZES[image.size_position];
    Directories directories;
    directories[""];
    for (const DiscMember& m : image.members) {
        // The member's folder and every folder above it.
        for (std::string folder = folder_of(m.path); !folder.empty(); folder = folder_of(folder)) {
            Directory& d = directories[folder];
            if (!d.leaf.empty())
                break;
            d.leaf = leaf_of(folder);
            d.parent = folder_of(folder);
        }
        directories[folder_of(m.path)].files.push_back(&m);
    }
    for (const auto& [name, d] : directories)
        if (!name.empty())
            directories[d.parent].folders.push_back(name);

    // The directories' places first (the records' lengths do not hang on where anything lies; laid out
    // twice, so that each names the others' final places), then the members behind them.
    const std::map<const DiscMember*, uint32_t> no_sectors;
    lay_out_directories(directories, image.packed_folders, no_sectors);
    uint32_t next = ROOT_SECTOR + sectors_for(lay_out_directories(directories, image.packed_folders, no_sectors).size());
    // The converter reads a fixed number of directory bytes for each kind; member data start behind
    // them, so what lies past the directories in those bytes is empty, as on the game's discs.
    next = std::max(next, ROOT_SECTOR + sectors_for(DIRECTORY_LENGTHS[image.size_position % 4 % 3]));
    std::map<const DiscMember*, uint32_t> member_sector;
    for (const DiscMember& m : image.members) {
        member_sector[&m] = next;
        next += std::max<uint32_t>(1, sectors_for(std::max<size_t>(m.bytes.size(), m.declared_size)));
    }
    const Directory& root = directories[""];
    uint32_t volume_sectors = static_cast<uint32_t>(size / SECTOR) - HEADER_SECTORS;
    if (!image.members.empty() && (int64_t)(next + HEADER_SECTORS) * SECTOR > size)
        return "the members do not fit the image";

    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> pieces;
    std::vector<uint8_t> header(SECTOR * HEADER_SECTORS, 0);
    if (image.signature)
        memcpy(header.data(), "CVMH", 4);
    pieces.push_back({0, header});

    if (image.afs_entries.empty() && image.size_position % 4 != 3) {
        pieces.push_back({(uint64_t)(ROOT_SECTOR + HEADER_SECTORS) * SECTOR,
                          lay_out_directories(directories, image.packed_folders, member_sector)});
        for (const DiscMember& m : image.members)
            pieces.push_back({(uint64_t)(member_sector[&m] + HEADER_SECTORS) * SECTOR, m.bytes});

        // Path tables, little-endian and big-endian: the root, then each folder with its parent's number.
        std::vector<uint8_t> path_l, path_m;
        std::map<std::string, uint16_t> numbers;
        for (const auto& [name, d] : directories) {
            numbers[name] = static_cast<uint16_t>(numbers.size() + 1);
            const uint16_t parent = numbers[d.leaf.empty() ? "" : d.parent];
            std::string id = name.empty() ? std::string(1, '\0') : d.leaf;
            size_t at = path_l.size();
            size_t entry = 8 + id.size() + (id.size() & 1);
            path_l.resize(at + entry, 0);
            path_m.resize(at + entry, 0);
            path_l[at] = path_m[at] = static_cast<uint8_t>(id.size());
            put_u32_le(path_l, at + 2, d.sector);
            put_u32_be(path_m, at + 2, d.sector);
            put_u16_le(path_l, at + 6, parent);
            put_u16_be(path_m, at + 6, parent);
            memcpy(path_l.data() + at + 8, id.data(), id.size());
            memcpy(path_m.data() + at + 8, id.data(), id.size());
        }
        uint32_t path_table_bytes = static_cast<uint32_t>(path_l.size());

        std::vector<uint8_t> pvd(SECTOR * 2, 0);
        pvd[0] = 1;
        memcpy(pvd.data() + 1, "CD001", 5);
        pvd[6] = 1;
        put_text(pvd, 8, "", 32);
        put_text(pvd, 40, "VESSARYN", 32);
        put_u32_le(pvd, 80, volume_sectors);
        put_u32_be(pvd, 84, volume_sectors);
        put_u16_le(pvd, 120, 1);
        put_u16_be(pvd, 122, 1);
        put_u16_le(pvd, 124, 1);
        put_u16_be(pvd, 126, 1);
        put_u16_le(pvd, 128, SECTOR);
        put_u16_be(pvd, 130, SECTOR);
        put_u32_le(pvd, 132, path_table_bytes);
        put_u32_be(pvd, 136, path_table_bytes);
        put_u32_le(pvd, 140, PATH_TABLE_L_SECTOR);
        put_u32_be(pvd, 148, PATH_TABLE_M_SECTOR);
        std::vector<uint8_t> root_record = directory_record(std::string(1, '\0'), root.sector, root.sectors * SECTOR, true);
        memcpy(pvd.data() + 156, root_record.data(), root_record.size());
        put_text(pvd, 190, "", 128 * 4 + 37 * 3);
        for (size_t at : {813, 830, 847, 864}) {
            memset(pvd.data() + at, '0', 16);
            pvd[at + 16] = 0;
        }
        pvd[881] = 1;
        pvd[SECTOR] = 255;  // the set terminator
        memcpy(pvd.data() + SECTOR + 1, "CD001", 5);
        pvd[SECTOR + 6] = 1;
        pieces.push_back({(uint64_t)(PVD_SECTOR + HEADER_SECTORS) * SECTOR, pvd});
        pieces.push_back({(uint64_t)(PATH_TABLE_L_SECTOR + HEADER_SECTORS) * SECTOR, path_l});
        pieces.push_back({(uint64_t)(PATH_TABLE_M_SECTOR + HEADER_SECTORS) * SECTOR, path_m});
    } else {
        pieces.push_back({AFS_OFFSET, build_afs_archive(image.afs_entries)});
    }

    std::error_code error;
    std::filesystem::remove(file, error);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out)
            return "cannot create " + file;
        for (const auto& [at, bytes] : pieces) {
            if ((int64_t)(at + bytes.size()) > size)
                return "a piece lies past the end of the image";
            out.seekp(static_cast<std::streamoff>(at));
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        if (!out)
            return "cannot write " + file;
    }
    // The rest stays a hole: the images are hundreds of megabytes but use a few sectors of disk.
    std::filesystem::resize_file(file, static_cast<uintmax_t>(size), error);
    if (error)
        return "cannot size " + file + ": " + error.message();
    return "";
}
