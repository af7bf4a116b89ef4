// artpack.cpp -- covert-artpack: checks the art sources and builds screens.dat
// and sprites.dat from them.
//
//   covert-artpack SOURCE_DIR OUTPUT_DIR
//
// SOURCE_DIR holds screens/screenNN.png (NN = 00..24, 160x120 each),
// sprites/ui.png (cells 0-63, 128x128), sprites/actors.png (cells 192-479,
// 128x576: actor frames 0-287) and font.txt (cells 64-191). Any fault is reported as
// "file: pixel (x, y) ..." or "file:line: ..." and the exit status is 1.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "art_png.h"

namespace {

// Builds two raw data files from checked art: 25 pictures stored one after another, and a sprite
// sheet assembled in memory from three sources. main loads each PNG at an exact size,
// PlaceSheetPart checks and copies the interface and actor cells into their bands of the sheet,
// and PlaceFont paints glyphs into the band between them. A fault found in the sources is thrown
// as a Failure, which main prints before returning 1. Output is written last, so such a fault
// leaves existing data files as they were.
constexpr int kPictureCount = 25;
constexpr int kPictureWidth = 160;
constexpr int kPictureHeight = 120;
constexpr int kSheetWidth = 128;  // pixels per sprite-sheet row
constexpr int kCell = 16;         // cell edge in pixels
constexpr int kCellsPerRow = 8;
constexpr int kFontFirstCell = 64;
constexpr int kActorFirstCell = 192;
constexpr int kCellCount = 480;  // cells 0-479 are written
// (480 - 192) / 8 gives 36 rows of cells, which makes the required height of the actor sheet 36 *
// 16 = 576 pixels.
constexpr int kActorRows = (kCellCount - kActorFirstCell) / kCellsPerRow;
constexpr uint8_t kFontKey = 0;
constexpr uint8_t kFontInk = 15;

struct Failure {
    std::string message;
};

// Control never comes back from here, so callers carry on without an else branch; main holds the
// matching catch.
[[noreturn]] void Fail(const std::string& message)
{
    throw Failure{message};
}

art::IndexedImage Load(const std::string& path, int width, int height)
{
    art::IndexedImage image;
    std::string error;
    if (!art::ReadIndexedPng(path, &image, &error))
        Fail(error);
    if (image.width != width || image.height != height)
        Fail(path + ": is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
             " pixels; it must be " + std::to_string(width) + "x" + std::to_string(height));
    return image;
}

// Copies a sheet part (whole cell rows) into the sheet starting at cell
// firstCell, checking that every cell's top-left pixel is the part's key
// colour (the colour of its pixel (0, 0)) and that cells meant to be drawn
// have something in them.
void PlaceSheetPart(const std::string& path, const art::IndexedImage& part, int firstCell,
                    const std::vector<int>& requiredCells, std::vector<uint8_t>* sheet)
{
    // The part must be kSheetWidth wide, as Load has enforced for both callers: the single block
    // copy at the end works only if its rows are as long as the sheet's.
    const uint8_t key = part.At(0, 0);
    const int cells = (part.height / kCell) * kCellsPerRow;
    std::vector<bool> inked(cells, false);
    // Corners first: a wrong key shows up as a wrongly drawn cell in the game.
    for (int local = 0; local < cells; ++local) {
        // Cells run left to right, eight to a row: local cell 10 starts at x = 2 * 16 = 32, y = 1
        // * 16 = 16.
        const int cellX = (local % kCellsPerRow) * kCell;
        const int cellY = (local / kCellsPerRow) * kCell;
        const uint8_t corner = part.At(cellX, cellY);
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x)
                if (part.At(cellX + x, cellY + y) != corner)
                    inked[local] = true;
        // A cell filled with one colour counts as empty and passes whatever that colour is; only a
        // cell with a drawing in it must have the key in its corner.
        if (inked[local] && corner != key)
            Fail(path + ": pixel (" + std::to_string(cellX) + ", " + std::to_string(cellY) +
                 "), the top-left of cell " + std::to_string(firstCell + local) + ", is colour " +
                 std::to_string(corner) + " but the key colour of this sheet is " +
                 std::to_string(key) + "; the top-left pixel of a cell is its transparent colour");
    }
    for (int cell : requiredCells) {
        // Required cells are given in whole-sheet numbers. Those outside this part are skipped,
        // and the rest are looked up by local number: actor cell 203 is local 11, reported as
        // pixels 48-63, 16-31.
        const int local = cell - firstCell;
        if (local < 0 || local >= cells || inked[local])
            continue;
        const int cellX = (local % kCellsPerRow) * kCell;
        const int cellY = (local / kCellsPerRow) * kCell;
        Fail(path + ": cell " + std::to_string(cell) + " (pixels " + std::to_string(cellX) + "-" +
             std::to_string(cellX + 15) + ", " + std::to_string(cellY) + "-" +
             std::to_string(cellY + 15) + ") is empty but the game draws it");
    }
    // firstCell must be a multiple of 8, because the copy starts at the left edge of a cell row.
    // For cell 192 the offset is 24 * 16 * 128 = 49152 bytes.
    const size_t offset = static_cast<size_t>(firstCell / kCellsPerRow) * kCell * kSheetWidth;
    std::memcpy(sheet->data() + offset, part.pixels.data(), part.pixels.size());
}

// Text glyph source: "origin X Y" once, then for each code "glyph N" followed
// by rows of '.' (clear) and '#' (ink). Row r, column c of a glyph lands at
// cell pixel (X + c, Y + r).
void PlaceFont(const std::string& path, std::vector<uint8_t>* sheet)
{
    std::ifstream in(path);
    if (!in)
        Fail(path + ": cannot be opened");
    int originX = 0, originY = 0;
    // A code of -1 means no glyph has been opened yet; row counts the pixel rows read for the
    // current glyph and restarts at each "glyph" line.
    int code = -1, row = 0;
    std::vector<bool> seen(128, false), inked(128, false);
    std::vector<int> glyphLine(128, 0);
    std::string line;
    int lineNumber = 0;
    // Captures by reference, so each message carries the line number current at the time of the
    // fault.
    auto where = [&]() { return path + ":" + std::to_string(lineNumber) + ": "; };
    while (std::getline(in, line)) {
        ++lineNumber;
        // Files with CRLF line ends leave a '\r' here, which would otherwise be rejected as an
        // unexpected pixel character.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Skipped lines do not advance the row, so a blank row inside a glyph has to be written
        // with at least one '.'.
        if (line.empty() || line[0] == ';')
            continue;
        // rfind limited to position 0 is a prefix test. The origin applies to the pixel rows that
        // follow it and is (0, 0) until set.
        if (line.rfind("origin ", 0) == 0) {
            if (sscanf(line.c_str(), "origin %d %d", &originX, &originY) != 2 || originX < 0 ||
                originY < 0 || originX > 15 || originY > 15)
                Fail(where() + "expected \"origin X Y\" with X and Y in 0-15");
            continue;
        }
        if (line.rfind("glyph ", 0) == 0) {
            if (sscanf(line.c_str(), "glyph %d", &code) != 1 || code < 0 || code > 127)
                Fail(where() + "expected \"glyph N\" with N in 0-127");
            if (seen[code])
                Fail(where() + "glyph " + std::to_string(code) + " is defined twice");
            seen[code] = true;
            glyphLine[code] = lineNumber;
            row = 0;
            continue;
        }
        if (code < 0)
            Fail(where() + "pixel row before the first \"glyph N\" line");
        if (originY + row > 15)
            Fail(where() + "glyph " + std::to_string(code) + " is taller than its cell");
        if (originX + static_cast<int>(line.size()) > 16)
            Fail(where() + "glyph " + std::to_string(code) + " is wider than its cell");
        // Codes with bit 3 set go 64 cells further on, so the codes fill cells 64-191 without
        // overlap. Code 65 gives 64 + 1 + 32 + 0 = 97; code 72 gives 64 + 0 + 32 + 64 = 160.
        const int cell = kFontFirstCell + (code & 7) + 8 * (code / 16) + 64 * ((code / 8) & 1);
        // Byte offset of the cell's top-left pixel: cell 97 is column 1, cell row 12, so 16 + 12 *
        // 16 * 128 = 24592.
        const size_t base = static_cast<size_t>(cell % kCellsPerRow) * kCell +
                            static_cast<size_t>(cell / kCellsPerRow) * kCell * kSheetWidth;
        for (size_t c = 0; c < line.size(); ++c) {
            const int px = originX + static_cast<int>(c), py = originY + row;
            if (line[c] == '#') {
                if (px == 0 && py == 0)
                    Fail(where() + "glyph " + std::to_string(code) +
                         " inks pixel (0, 0), which must stay clear: it is the cell's transparent "
                         "key");
                (*sheet)[base + static_cast<size_t>(py) * kSheetWidth + px] = kFontInk;
                inked[code] = true;
            } else if (line[c] != '.') {
                Fail(where() + "unexpected character '" + std::string(1, line[c]) +
                     "'; use '.' and '#'");
            }
        }
        ++row;
    }
    // Glyphs may come in any order, so completeness can be judged only after the last line. Code
    // 32, the space, is the one glyph allowed to have no ink.
    for (int c = 0; c < 128; ++c) {
        if (!seen[c])
            Fail(path + ": glyph " + std::to_string(c) + " is missing");
        if (!inked[c] && c != 32)
            Fail(path + ":" + std::to_string(glyphLine[c]) + ": glyph " + std::to_string(c) +
                 " has no ink");
    }
}

// Writes beside the target and renames at the end, so a failed write does not leave a truncated
// file under the final name.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string temp = path + ".tmp";
    FILE* f = fopen(temp.c_str(), "wb");
    if (!f)
        Fail(path + ": cannot be written");
    // The result is kept rather than acted on at once, so that the file is closed even after a
    // short write.
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered bytes may fail only at fclose, so its result counts too. The rename comes last in
    // the chain and runs only when both earlier steps succeeded.
    if (fclose(f) != 0 || !ok || rename(temp.c_str(), path.c_str()) != 0)
        Fail(path + ": write failed");
}

}  // namespace

int main(int argc, char** argv)
{
    const char* const usage = "usage: covert-artpack SOURCE_DIR OUTPUT_DIR\n";
    if (argc == 2 && !strcmp(argv[1], "--help")) {
        fputs(usage, stdout);
        return 0;
    }
    if (argc != 3) {
        fputs(usage, stderr);
        return 2;
    }
    const std::string source = argv[1], output = argv[2];
    try {
        std::vector<uint8_t> screens;
        screens.reserve(kPictureCount * kPictureWidth * kPictureHeight);
        for (int n = 0; n < kPictureCount; ++n) {
            char name[32];
            snprintf(name, sizeof name, "/screens/screen%02d.png", n);
            const art::IndexedImage picture = Load(source + name, kPictureWidth, kPictureHeight);
            // Picture n ends up at byte n * 19200, with no header or index, so the loop order
            // fixes the layout.
            screens.insert(screens.end(), picture.pixels.begin(), picture.pixels.end());
        }

        // 60 cell rows of 16 lines by 128 bytes make 122880 bytes, all zero to begin with.
        std::vector<uint8_t> sheet(
            static_cast<size_t>(kCellCount / kCellsPerRow) * kCell * kSheetWidth, 0);
        const std::string uiPath = source + "/sprites/ui.png";
        // The listed cells must contain a drawing; other cells of this part may stay empty.
        PlaceSheetPart(uiPath, Load(uiPath, kSheetWidth, 8 * kCell), 0,
                       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 24, 25, 26}, &sheet);
        std::vector<int> actorCells;
        for (int c = kActorFirstCell; c < kCellCount; ++c)
            actorCells.push_back(c);
        const std::string actorsPath = source + "/sprites/actors.png";
        PlaceSheetPart(actorsPath, Load(actorsPath, kSheetWidth, kActorRows * kCell),
                       kActorFirstCell, actorCells, &sheet);
        // The font area starts at the key colour; glyph ink is painted over it.
        std::memset(
            sheet.data() + static_cast<size_t>(kFontFirstCell / kCellsPerRow) * kCell * kSheetWidth,
            kFontKey, static_cast<size_t>(16) * kCell * kSheetWidth);
        // PlaceFont stores ink only and writes nothing for '.', so it has to run after the fill
        // that supplies the clear pixels.
        PlaceFont(source + "/font.txt", &sheet);

        WriteFile(output + "/screens.dat", screens);
        WriteFile(output + "/sprites.dat", sheet);
    } catch (const Failure& failure) {
        fprintf(stderr, "covert-artpack: %s\n", failure.message.c_str());
        return 1;
    }
    return 0;
}
