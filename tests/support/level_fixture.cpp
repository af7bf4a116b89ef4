// level_fixture.cpp -- packing and writing fixture level files.
#include "support/level_fixture.h"

#include "support/covert_run.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps a level's four grids in memory, one byte per cell and row after row, and turns them into a
// packed level file. Setters go through FillGrid and readers through Read, and both test each cell
// with Inside, so coordinates off the grid have no effect or read 0. Setters return the builder
// for chaining, and a later one overwrites what an earlier one put in the same cell. WriteTo
// builds the path and calls Write, which takes its bytes from Pack.
bool Inside(int column, int row, int width)
{
    return column >= 0 && column < width && row >= 0 && row < LevelBuilder::kHeight;
}

void FillGrid(std::vector<uint8_t>& grid, int width, int column0, int row0, int column1, int row1,
              uint8_t value)
{
    // Both corners are included. A rectangle partly off the grid is clipped, and one with its
    // corners reversed fills nothing. Only the low four bits are kept, since a cell gets half a
    // byte in the file: 23 is stored as 7.
    for (int row = row0; row <= row1; ++row)
        for (int column = column0; column <= column1; ++column)
            if (Inside(column, row, width))
                grid[row * width + column] = value & 15;
}

uint8_t Read(const std::vector<uint8_t>& grid, int width, int column, int row)
{
    return Inside(column, row, width) ? grid[row * width + column] : 0;
}

void PackGrid(const std::vector<uint8_t>& grid, std::vector<uint8_t>& out)
{
    // The first cell of a pair takes the high half: 6 and 13 become 0x6D. Every grid has an even
    // number of cells, so none is left over.
    for (std::size_t k = 0; k + 1 < grid.size(); k += 2)
        out.push_back(static_cast<uint8_t>((grid[k] << 4) | grid[k + 1]));
}

}  // namespace

LevelBuilder::LevelBuilder()
    : foreground(kWidth * kHeight, 0),
      codes(kWidth * kHeight, kBackground),
      nearLayer(kNearWidth * kHeight, 10),
      farLayer(kFarWidth * kHeight, 1)
{
}

LevelBuilder LevelBuilder::Flat(int floorRow, int agentColumn)
{
    LevelBuilder level;
    level.Floor(floorRow);
    // With the defaults the floor fills rows 100 to 119 and the agent stands at row 99. A floor at
    // row 0 leaves no agent, because row -1 is ignored.
    level.Agent(agentColumn, floorRow - 1);
    return level;
}

LevelBuilder& LevelBuilder::Foreground(int column, int row, uint8_t colour)
{
    FillGrid(foreground, kWidth, column, row, column, row, colour);
    return *this;
}

LevelBuilder& LevelBuilder::Code(int column, int row, uint8_t code)
{
    FillGrid(codes, kWidth, column, row, column, row, code);
    return *this;
}

LevelBuilder& LevelBuilder::Near(int column, int row, uint8_t colour)
{
    FillGrid(nearLayer, kNearWidth, column, row, column, row, colour);
    return *this;
}

LevelBuilder& LevelBuilder::Far(int column, int row, uint8_t colour)
{
    FillGrid(farLayer, kFarWidth, column, row, column, row, colour);
    return *this;
}

LevelBuilder& LevelBuilder::Fill(int column0, int row0, int column1, int row1, uint8_t code,
                                 uint8_t colour)
{
    FillGrid(codes, kWidth, column0, row0, column1, row1, code);
    FillGrid(foreground, kWidth, column0, row0, column1, row1, colour);
    return *this;
}

LevelBuilder& LevelBuilder::FillNear(int column0, int row0, int column1, int row1, uint8_t colour)
{
    FillGrid(nearLayer, kNearWidth, column0, row0, column1, row1, colour);
    return *this;
}

LevelBuilder& LevelBuilder::FillFar(int column0, int row0, int column1, int row1, uint8_t colour)
{
    FillGrid(farLayer, kFarWidth, column0, row0, column1, row1, colour);
    return *this;
}

LevelBuilder& LevelBuilder::Floor(int topRow, uint8_t code, uint8_t colour)
{
    return Fill(0, topRow, kWidth - 1, kHeight - 1, code, colour);
}

LevelBuilder& LevelBuilder::Wall(int column, int width, int topRow, int bottomRow, uint8_t code,
                                 uint8_t colour)
{
    // Fill includes its last column, hence the minus one: width 3 at column 10 covers 10 to 12,
    // and width 0 covers nothing.
    return Fill(column, topRow, column + width - 1, bottomRow, code, colour);
}

LevelBuilder& LevelBuilder::Marker(int column, int row, uint8_t code)
{
    return Code(column, row, code);
}

uint8_t LevelBuilder::ForegroundAt(int column, int row) const
{
    return Read(foreground, kWidth, column, row);
}

uint8_t LevelBuilder::CodeAt(int column, int row) const
{
    return Read(codes, kWidth, column, row);
}

uint8_t LevelBuilder::NearAt(int column, int row) const
{
    return Read(nearLayer, kNearWidth, column, row);
}

uint8_t LevelBuilder::FarAt(int column, int row) const
{
    return Read(farLayer, kFarWidth, column, row);
}

std::vector<uint8_t> LevelBuilder::Pack() const
{
    std::vector<uint8_t> out;
    out.reserve(kLevelFileBytes);
    // The order is the file's layout. The sizes are 120,000 bytes each for foreground and codes,
    // 48,000 for the near layer and 12,000 for the far layer, 300,000 in all.
    PackGrid(foreground, out);
    PackGrid(codes, out);
    PackGrid(nearLayer, out);
    PackGrid(farLayer, out);
    return out;
}

bool LevelBuilder::Write(const std::string& path, std::size_t length, uint8_t padding) const
{
    std::vector<uint8_t> bytes = Pack();
    bytes.resize(length, padding);
    // The path may be a symlink to a built data file: replace the link, never its target.
    ::unlink(path.c_str());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // Written as one item, so the result is 1 only if every byte went out. An empty file skips the
    // call, which would return 0 for it.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), bytes.size(), 1, file) == 1;
    // The close comes first so that it also happens after a failed write, and an error while
    // flushing counts as failure.
    return std::fclose(file) == 0 && ok;
}

std::string LevelBuilder::WriteTo(const std::string& dataDir, int level) const
{
    std::string path = dataDir;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += "data/level" + std::to_string(level) + ".dat";
    return Write(path) ? path : std::string();
}

std::string NewFixtureDataDir()
{
    std::string pattern = ScratchDir() + "/level-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, zero-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        return "";
    std::string dir = name.data();
    if (::mkdir((dir + "/data").c_str(), 0755) != 0)
        return "";
    return dir;
}
