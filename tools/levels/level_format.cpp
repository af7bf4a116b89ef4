// level_format.cpp -- packing and unpacking level files, and the body probe the tools share.
#include "level_format.h"

#include <cstdio>

namespace levels {

// Packs level grids into the file form, unpacks them again, and tests whether a body fits at a
// place in the code grid. The writer's grid order and the reader's fixed offsets must agree, so a
// change to one needs the other. No state is kept between calls.
const uint32_t kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

void Pack(const std::vector<uint8_t>& cells, std::vector<uint8_t>* out)
{
    for (size_t i = 0; i + 1 < cells.size(); i += 2) {
        // The first cell takes the high nibble: 11 and 6 give 0xB6. Values above 15 lose their
        // upper bits.
        out->push_back(static_cast<uint8_t>(((cells[i] & 15) << 4) | (cells[i + 1] & 15)));
    }
}

void Unpack(const std::vector<uint8_t>& bytes, size_t offset, std::vector<uint8_t>* cells)
{
    // The size of the cell vector decides how much is read; it must be even, as two cells are
    // written per step.
    for (size_t i = 0; i < cells->size(); i += 2) {
        size_t at = offset + i / 2;
        // In the code grid a missing byte thus becomes two solid cells.
        uint8_t byte = at < bytes.size() ? bytes[at] : 0xFF;
        (*cells)[i] = byte >> 4;
        (*cells)[i + 1] = byte & 15;
    }
}

}  // namespace

bool WriteLevelFile(const std::string& path, const LevelGrids& grids, std::string* error)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(kFileBytes);
    Pack(grids.foreground, &bytes);
    Pack(grids.codes, &bytes);
    Pack(grids.nearLayer, &bytes);
    Pack(grids.farLayer, &bytes);
    // Write beside the target and rename, so a failed build never leaves half a level.
    std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        *error = "cannot write " + temp;
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered data may fail to reach the file only at closing, so that result counts too.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool ReadLevelFile(const std::string& path, LevelGrids* grids, std::string* error)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes(kFileBytes);
    size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    bytes.resize(got);
    Unpack(bytes, 0, &grids->foreground);
    // Offsets follow from the grid sizes: 2000 * 120 / 2 = 120000 bytes for each of the first two,
    // then 800 * 120 / 2 = 48000.
    Unpack(bytes, 120000, &grids->codes);
    Unpack(bytes, 240000, &grids->nearLayer);
    Unpack(bytes, 288000, &grids->farLayer);
    return true;
}

bool BodyFits(const LevelGrids& grids, int column, int row, int height)
{
    // These bounds also keep the indices below inside the grid, as long as height is at most 17.
    if (column < kFirstColumn || column > kLastColumn || row < kFirstRow || row > kLastRow) {
        return false;
    }
    // The reference row itself is not probed: at column 50, row 100, height 14, the body covers
    // rows 86 to 99 and columns 48 to 51.
    for (int r = row - height; r < row; ++r) {
        for (int c = column - 2; c <= column + 1; ++c) {
            if (SolidCode(grids.codes[r * kMapWidth + c]))
                return false;
        }
    }
    return true;
}

}  // namespace levels
