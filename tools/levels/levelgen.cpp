// levelgen.cpp -- renders a level source (content/levels/level<N>.txt) into the
// 300,000-byte level file the game loads, and refuses a level whose markers cannot work.
//
// Usage: covert-levelgen SOURCE OUTPUT      (OUTPUT "-" or --check: check only)
// The source language is described in content/levels/README.md.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../tool_input.h"
#include "level_format.h"

using namespace levels;

namespace {

// Columns a destructible wall must reach back from any face an agent can stand against.
constexpr int kBreakableDepth = 14;

// Thrown for a mistake in the level source. The message is already complete, with file and line
// where they are known; main adds only the program's name before printing it.
struct SourceError {
    std::string message;
};

// A repeating pattern of hex colour digits, where '.' leaves a cell as it was. ReadBlock
// guarantees at least one row and equal widths within each list, which MaterialColour relies on
// when it takes remainders by those sizes.
struct Material {
    int code = -1;  // 11..15 for the map; -1 for background layers only
    std::vector<std::string> rows;
    // Optional rows laid once from the upper edge of a shape downwards, such as a surface over a
    // filling. They may have a different width from the main rows, since each list repeats
    // sideways by its own width.
    std::vector<std::string> top;
};

struct Art {
    std::vector<std::string> rows;
};

enum class MarkerKind { kAgent, kEnemy, kSpecial, kAmmo, kRapid, kMessage };

// A marker as the source asked for it. Markers are only collected while the source is read and are
// placed afterwards, so they keep their own copy of the source line for later messages.
struct Marker {
    MarkerKind kind;
    int column;
    int row;            // -1: find it
    std::string where;  // file:line
};

const char* KindName(MarkerKind kind)
{
    switch (kind) {
    case MarkerKind::kAgent: return "agent start";
    case MarkerKind::kEnemy: return "enemy";
    case MarkerKind::kSpecial: return "special enemy";
    case MarkerKind::kAmmo: return "ammo pickup";
    case MarkerKind::kRapid: return "rapid-fire pickup";
    case MarkerKind::kMessage: return "message point";
    }
    return "?";
}

// Translates a marker kind into the tile code that PlaceMarkers writes over the marker's cell in
// the code grid.
uint8_t KindCode(MarkerKind kind)
{
    switch (kind) {
    case MarkerKind::kAgent: return kAgentStart;
    case MarkerKind::kEnemy: return kEnemy;
    case MarkerKind::kSpecial: return kSpecialEnemy;
    case MarkerKind::kAmmo: return kPickupA;
    case MarkerKind::kRapid: return kPickupB;
    case MarkerKind::kMessage: return kMessagePoint;
    }
    return kBackground;
}

// A small deterministic generator so a source always renders the same file.
struct Lcg {
    // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform.
    // Changing these constants, or the number or order of draws, changes the picture that existing
    // seeds give.
    uint32_t state;
    explicit Lcg(uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat with short periods, so they are dropped; the
        // result has 24 bits.
        return state >> 8;
    }
    // Both ends are included: Range(2, 5) takes a remainder by 4 and gives 2 to 5. When hi is not
    // above lo the answer is lo and no number is drawn, so later draws are not moved on.
    int Range(int lo, int hi)
    {
        return hi <= lo ? lo : lo + static_cast<int>(Next() % (hi - lo + 1));
    }
};

// Gives 0 to 15 in either letter case, and -1 for other characters. The terminating '\0' also
// gives -1, which lets Bands look at the character after a colon that ends its word.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Draws a level in two stages. LoadFile runs the commands in source order, so later shapes cover
// earlier ones, and then Finish places the markers and checks the finished map. Layers, materials,
// art and markers are shared by the source and its includes. After an exception the grids may be
// half drawn and must not be written out.
class Generator {
public:
    LevelGrids grids;
    int levelNumber = -1;
    int expectMessages = -1;
    std::vector<Marker> markers;

    // Reads one source file and runs it line by line, calling itself for includes. Definitions
    // made by an included file stay available to the lines after the include.
    void LoadFile(const std::string& path)
    {
        // A file already being read, under any name, would include itself for ever.
        char* real = realpath(path.c_str(), nullptr);
        const std::string identity = real ? real : path;
        std::free(real);
        // Only files still open are listed here, so including the same file twice, one after the
        // other, is allowed; only a file that is inside itself is refused.
        if (std::find(reading_.begin(), reading_.end(), identity) != reading_.end())
            Fail("'" + path + "' is already being read: the includes go round in a loop");
        std::string text, why;
        if (!tool_input::ReadSourceFile(path, text, why)) {
            // An include is named with the line that asked for it.
            if (!reading_.empty())
                Fail("cannot include '" + path + "': " + why);
            throw SourceError{"cannot open " + path + ": " + why};
        }
        // Pushed before the lines run and popped after the last of them, so that reading_ mirrors
        // the chain of nested includes.
        reading_.push_back(identity);
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::string dir = path.substr(0, path.find_last_of('/') + 1);
        if (path.find('/') == std::string::npos)
            dir = "";
        for (size_t i = 0; i < lines.size(); ++i) {
            where_ = path + ":" + std::to_string(i + 1);
            std::vector<std::string> words = Split(lines[i]);
            if (words.empty())
                continue;
            const std::string& cmd = words[0];
            if (cmd == "include") {
                Need(words, 2);
                // The nested call moves where_ through the included file's lines, so the place of
                // the include line is kept and put back afterwards.
                std::string saved = where_;
                // Relative to the including file, unless absolute.
                LoadFile(words[1][0] == '/' ? words[1] : dir + words[1]);
                where_ = saved;
            } else if (cmd == "material" || cmd == "art") {
                // ReadBlock returns the index of the 'end' line, and the loop's own increment then
                // steps past it, so the block's rows are not run as commands.
                i = ReadBlock(lines, i, words, path);
            } else {
                Command(words, 0);
            }
        }
        reading_.pop_back();
    }

    // Call once, after LoadFile. Markers wait until the whole source has been drawn, so a floor or
    // wall that comes later in the source still counts for them and cannot paint over their tile
    // codes.
    void Finish()
    {
        if (levelNumber < 0)
            throw SourceError{"the source has no 'level N' line"};
        PlaceMarkers();
        CheckBreakableDepth();
    }

    std::string LevelName() const { return "level " + std::to_string(levelNumber); }

private:
    std::map<std::string, Material> materials_;
    std::map<std::string, Art> arts_;
    // File and line being worked on, as used by Fail and recorded by Put and by markers. After
    // reading it stays at the last line, so the checks in Finish use the recorded places instead.
    std::string where_;
    std::vector<std::string> reading_;  // the files being read, outermost first
    // The source line that made each destructible cell (an index into sources_).
    std::vector<std::string> sources_;
    // Meaningful only where the code grid holds a destructible tile. The initial 0 is not a sign
    // for 'no source', and an entry is left as it is when another tile later covers the cell.
    std::vector<uint32_t> cellSource_ = std::vector<uint32_t>(kMapWidth * kRows, 0);

    // Names the current source line, and the level once its 'level' line has been read. Being
    // noreturn, it may stand at the end of functions that must return a value, such as Layer.
    [[noreturn]] void Fail(const std::string& what) const
    {
        std::string level = levelNumber >= 0 ? "level " + std::to_string(levelNumber) + ": " : "";
        throw SourceError{where_ + ": " + level + what};
    }

    static std::vector<std::string> Split(const std::string& line)
    {
        // Text from '#' on is a comment. Without one, find gives npos and substr keeps the whole
        // line. As a result no word of a source can contain '#', which FindMaterial uses for its
        // own names.
        std::string text = line.substr(0, line.find('#'));
        std::istringstream words(text);
        std::vector<std::string> out;
        for (std::string w; words >> w;)
            out.push_back(w);
        return out;
    }

    // The count n includes the command word itself, so Need(w, 5) asks for four values and the
    // message says 4. Extra words are not refused.
    void Need(const std::vector<std::string>& w, size_t n) const
    {
        if (w.size() < n)
            Fail("'" + w[0] + "' needs " + std::to_string(n - 1) + " values");
    }

    // Every number of a source lies within lo..hi; by default within four map widths of
    // the map, so no sum or product the commands make of them can overflow, and no loop
    // over them can run long.
    static constexpr int kNumberLimit = 4 * kMapWidth;
    int Int(const std::string& s, int lo = -kNumberLimit, int hi = kNumberLimit) const
    {
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
        // otherwise reject a good number.
        errno = 0;
        long long v = std::strtoll(s.c_str(), &end, 10);
        // The whole word must be a number: '12a' stops at the 'a' and is refused, and so is the
        // empty text before the colon of a band written ':5'.
        if (s.empty() || *end != '\0')
            Fail("'" + s + "' is not a number");
        if (errno == ERANGE || v < lo || v > hi)
            Fail("'" + s + "' is outside " + std::to_string(lo) + " to " + std::to_string(hi));
        return static_cast<int>(v);
    }

    // Reads a material or art block whose heading is line i and returns the index of its 'end'
    // line. Blank and comment lines are skipped, and a later block with the same name replaces the
    // earlier one.
    size_t ReadBlock(const std::vector<std::string>& lines, size_t i,
                     const std::vector<std::string>& words, const std::string& path)
    {
        Need(words, words[0] == "material" ? 3 : 2);
        bool isMaterial = words[0] == "material";
        Material material;
        if (isMaterial) {
            if (words[2] == "bg") {
                material.code = -1;
            } else {
                material.code = Int(words[2]);
                if (material.code < 11 || material.code > 15)
                    Fail("a material code must be 11-15 or bg");
            }
        }
        // Points at the list that receives the next row. It starts at the main rows and moves to
        // material.top at a 'top' line; art uses the same main list and is copied out at the end.
        std::vector<std::string>* rows = &material.rows;
        size_t j = i + 1;
        for (; j < lines.size(); ++j) {
            // Moved along with each line, so a bad row is reported at its own line rather than at
            // the heading.
            where_ = path + ":" + std::to_string(j + 1);
            std::vector<std::string> w = Split(lines[j]);
            if (w.empty())
                continue;
            // The words 'end' and 'top' can never be mistaken for rows, since 'n', 't', 'o' and
            // 'p' are not hex digits.
            if (w[0] == "end")
                break;
            if (isMaterial && w[0] == "top") {
                rows = &material.top;
                continue;
            }
            for (char c : w[0]) {
                if (HexDigit(c) < 0 && c != '.')
                    Fail(std::string("bad colour '") + c + "'");
            }
            if (!rows->empty() && w[0].size() != rows->front().size())
                Fail("rows of different widths");
            rows->push_back(w[0]);
        }
        if (j >= lines.size())
            Fail("'" + words[1] + "' has no 'end'");
        if (isMaterial) {
            // MaterialColour takes a remainder by the number of rows, so an empty material would
            // divide by zero. Empty art is allowed and simply stamps nothing.
            if (material.rows.empty())
                Fail("material '" + words[1] + "' has no rows");
            materials_[words[1]] = material;
        } else {
            Art art;
            art.rows = material.rows;
            arts_[words[1]] = art;
        }
        return j;
    }

    // Which grid a layer name means.
    std::vector<uint8_t>* Layer(const std::string& name, int* width)
    {
        if (name == "fg") {
            *width = kMapWidth;
            return &grids.foreground;
        }
        if (name == "near") {
            *width = kNearWidth;
            return &grids.nearLayer;
        }
        if (name == "far") {
            *width = kFarWidth;
            return &grids.farLayer;
        }
        Fail("unknown layer '" + name + "' (fg, near or far)");
    }

    // A material defined under a one-digit name is found first and wins over the flat colour of
    // that digit. With forMap set, the material must carry a tile code, so flat colours and bg
    // materials are refused on the map.
    const Material& FindMaterial(const std::string& name, bool forMap)
    {
        auto it = materials_.find(name);
        if (it == materials_.end()) {
            // A single hex digit is a flat colour on the background layers.
            if (!forMap && name.size() == 1 && HexDigit(name[0]) >= 0) {
                // The '#' prefix keeps these made-up entries apart from names in the source, which
                // cannot contain it. A std::map does not move its elements when it grows, so the
                // returned reference stays good after later definitions.
                Material& flat = materials_["#" + name];
                flat.rows = {name};
                return flat;
            }
            Fail("unknown material '" + name + "'");
        }
        if (forMap && it->second.code < 0)
            Fail("material '" + name + "' is for the background layers only");
        return it->second;
    }

    // The colour of a material at a cell; kSkip where its pattern holds '.'.
    static constexpr uint8_t kSkip = 0xFF;
    // Picks the pattern cell for column x and row y of a shape whose upper edge is at row top.
    // With two top rows and top = 50, rows 50 and 51 use them, and row 52 uses main row 52 modulo
    // the number of main rows. The main pattern follows y itself, not the distance from the edge.
    uint8_t MaterialColour(const Material& m, int x, int y, int top) const
    {
        int fromTop = y - top;
        char c;
        // In C++ the remainder of a negative number is negative, so n is added and the remainder
        // taken again: for v = -1 and n = 4 this goes -1, 3, 3, the last cell of the pattern.
        auto wrap = [](int v, size_t n) {
            return static_cast<size_t>(((v % static_cast<int>(n)) + static_cast<int>(n)) %
                                       static_cast<int>(n));
        };
        if (fromTop >= 0 && fromTop < static_cast<int>(m.top.size())) {
            const std::string& row = m.top[fromTop];
            c = row[wrap(x, row.size())];
        } else {
            const std::string& row = m.rows[wrap(y, m.rows.size())];
            c = row[wrap(x, row.size())];
        }
        return c == '.' ? kSkip : static_cast<uint8_t>(HexDigit(c));
    }

    // Fills one cell of a layer; on the map it also writes the tile code.
    void Put(const std::string& layer, int x, int y, uint8_t colour, int code)
    {
        int width = 0;
        std::vector<uint8_t>* grid = Layer(layer, &width);
        // Cells outside the layer are dropped silently, so shapes may overhang its edges. A kSkip
        // cell returns before the tile code is written too, so a '.' keeps both the colour and the
        // solidity of what was drawn there before.
        if (x < 0 || x >= width || y < 0 || y >= kRows || colour == kSkip)
            return;
        (*grid)[y * width + x] = colour;
        if (layer == "fg") {
            grids.codes[y * kMapWidth + x] = static_cast<uint8_t>(code);
            if (code == kDestructible) {
                // Cells drawn by the same source line share one entry; a new one is added only
                // when the line changes. CheckBreakableDepth uses it to name the line that drew a
                // faulty wall.
                if (sources_.empty() || sources_.back() != where_)
                    sources_.push_back(where_);
                cellSource_[y * kMapWidth + x] = static_cast<uint32_t>(sources_.size() - 1);
            }
        }
    }

    // A box of a material; only the part inside the layer is visited. Patterns repeat from
    // the map's origin, so neighbouring boxes of one material join seamlessly; `anchored`
    // starts the pattern at the box's own bottom-left corner instead, so a wall of crates or
    // blocks shows whole ones at its foot and faces wherever it stands.
    void FillRect(const std::string& layer, int x, int y, int w, int h, const Material& m,
                  bool anchored = false)
    {
        int width = 0;
        Layer(layer, &width);
        const int rows = static_cast<int>(m.rows.size());
        const int dx = anchored ? x : 0;
        // Shifts the pattern so its last row falls on the box's bottom row. For y = 100, h = 10
        // and 4 rows, dy is 110 % 4 = 2; the bottom row 109 then reads 107 % 4 = 3, the last row.
        const int dy = anchored ? ((y + h) % rows + rows) % rows : 0;
        const int xEnd = std::min(x + w, width), yEnd = std::min(y + h, kRows);
        // The upper edge is passed as y - dy, matching the shifted row, so the shift cancels out
        // and the material's top rows still begin at the box's real upper edge.
        for (int yy = std::max(y, 0); yy < yEnd; ++yy)
            for (int xx = std::max(x, 0); xx < xEnd; ++xx)
                Put(layer, xx, yy, MaterialColour(m, xx - dx, yy - dy, y - dy), m.code);
    }

    // Fills from row top to the bottom of the layer. A negative top is clipped for drawing but
    // still passed on to MaterialColour, so the surface rows above the map are cut off rather than
    // pushed down.
    void FillColumn(const std::string& layer, int x, int top, const Material& m)
    {
        for (int y = std::max(0, top); y < kRows; ++y)
            Put(layer, x, y, MaterialColour(m, x, y, top), m.code);
    }

    // Runs one command, with its name in w[0]. The words are taken by value because 'repeat'
    // builds altered copies and calls back in here with them.
    void Command(std::vector<std::string> w, int depth)
    {
        const std::string cmd = w[0];
        // 'repeat 3 20 enemy 100' runs enemy at columns 100, 120 and 140. Only the x argument
        // changes, so copies of a seeded command such as stars draw the same random numbers.
        if (cmd == "repeat") {
            Need(w, 4);
            int count = Int(w[1], 0, kMapWidth);
            int dx = Int(w[2]);
            std::vector<std::string> rest(w.begin() + 3, w.end());
            // An index of 0 means the command has no x column to move; this also refuses a repeat
            // inside a repeat. An index past the end means the x argument is missing.
            size_t xAt = XArgument(rest[0]);
            if (xAt == 0 || xAt >= rest.size())
                Fail("'" + rest[0] + "' cannot be repeated");
            int x0 = Int(rest[xAt]);
            for (int k = 0; k < count; ++k) {
                // The sum is formed in 64 bits and passed on as text, so the repeated command
                // checks it through Int again and a run that goes too far out fails instead of
                // overflowing.
                rest[xAt] =
                    std::to_string(static_cast<long long>(x0) + static_cast<long long>(k) * dx);
                Command(rest, depth + 1);
            }
            return;
        }
        if (cmd == "level") {
            Need(w, 2);
            levelNumber = Int(w[1]);
            if (levelNumber < 0 || levelNumber > 6)
                Fail("levels are numbered 0-6");
        } else if (cmd == "expect") {
            Need(w, 3);
            if (w[1] != "messages")
                Fail("only 'expect messages N' is known");
            expectMessages = Int(w[2], 0, 16);
        } else if (cmd == "bands") {
            Need(w, 3);
            Bands(w);
        } else if (cmd == "rect") {
            Need(w, 7);
            bool map = w[1] == "fg";
            FillRect(w[1], Int(w[2]), Int(w[3]), Int(w[4]), Int(w[5]), FindMaterial(w[6], map));
        } else if (cmd == "ground") {
            Need(w, 5);
            int top = Int(w[3]);
            // The height is whatever remains below top, so the box always ends at the last row of
            // the map.
            FillRect("fg", Int(w[1]), top, Int(w[2]), kRows - top, FindMaterial(w[4], true));
        } else if (cmd == "ledge") {
            Need(w, 5);
            // The thickness is optional and is 3 rows when left out.
            int h = w.size() > 5 ? Int(w[5]) : 3;
            FillRect("fg", Int(w[1]), Int(w[3]), Int(w[2]), h, FindMaterial(w[4], true));
        } else if (cmd == "tunnel") {
            Need(w, 5);
            int floor = Int(w[3]);
            // Draws only the mass above the passage, from row 0 down to 11 rows above the floor
            // row. With floor 100 it fills rows 0 to 89 and leaves 90 to 99 as they were; the
            // floor itself must come from another command.
            FillRect("fg", Int(w[1]), 0, Int(w[2]), floor - 10, FindMaterial(w[4], true));
        } else if (cmd == "breakable") {
            Need(w, 6);
            const Material& m = FindMaterial(w[5], true);
            if (m.code != kDestructible)
                Fail("material '" + w[5] + "' is not a destructible (code 12) material");
            FillRect("fg", Int(w[1]), Int(w[2]), Int(w[3]), Int(w[4]), m, true);
        } else if (cmd == "cache") {
            // A room just tall enough to stand in, shut on the left by a destructible door and
            // on the right by a wall; its roof is a single jump up from the floor.
            Need(w, 6);
            int x = Int(w[1]), width = Int(w[2]), floor = Int(w[3]);
            const Material& wall = FindMaterial(w[4], true);
            const Material& door = FindMaterial(w[5], true);
            if (door.code != kDestructible)
                Fail("a cache's door material must be destructible (code 12)");
            // The door takes 14 columns and the end wall 6, so the least width of 26 leaves 6
            // columns of room between them.
            if (width < kBreakableDepth + 12)
                Fail("a cache is at least " + std::to_string(kBreakableDepth + 12) +
                     " columns wide");
            // Four roof rows and kBodyHeight rows of door stack up exactly to the row above the
            // floor, so no gap is left under the door. The space inside is not cleared, so earlier
            // drawing there remains.
            int roof = floor - kBodyHeight - 4;
            FillRect("fg", x, roof, width, 4, wall);
            FillRect("fg", x, roof + 4, kBreakableDepth, kBodyHeight, door, true);
            FillRect("fg", x + width - 6, roof + 4, 6, kBodyHeight, wall);
        } else if (cmd == "stairs") {
            Need(w, 7);
            Stairs(Int(w[1]), Int(w[2]), Int(w[3]), Int(w[4]), w[5], FindMaterial(w[6], true));
        } else if (cmd == "clear") {
            Need(w, 5);
            int x = Int(w[1]), y = Int(w[2]), cw = Int(w[3]), ch = Int(w[4]);
            // Clearing resets the tile code and the colour together; resetting only one would
            // leave an invisible wall or a picture of a wall that does not block.
            for (int yy = std::max(0, y); yy < std::min(kRows, y + ch); ++yy)
                for (int xx = std::max(0, x); xx < std::min(kMapWidth, x + cw); ++xx) {
                    grids.codes[yy * kMapWidth + xx] = kBackground;
                    grids.foreground[yy * kMapWidth + xx] = 0;
                }
        } else if (cmd == "hills") {
            Need(w, 9);
            Hills(w[1], Int(w[2]), Int(w[3]), Int(w[4]), Int(w[5]), Int(w[6]), Int(w[7]),
                  FindMaterial(w[8], w[1] == "fg"));
        } else if (cmd == "hang") {
            Need(w, 9);
            Hills(w[1], Int(w[2]), Int(w[3]), Int(w[4]), Int(w[5]), Int(w[6]), Int(w[7]),
                  FindMaterial(w[8], w[1] == "fg"), true);
        } else if (cmd == "skyline") {
            Need(w, 12);
            Skyline(w);
        } else if (cmd == "stars") {
            Need(w, 9);
            // The seed comes from the source line, so adding or moving other commands does not
            // rearrange these stars.
            Lcg rng(static_cast<uint32_t>(Int(w[8])));
            int x = Int(w[2]), width = Int(w[3]), y0 = Int(w[4]), y1 = Int(w[5]), n = Int(w[6]);
            int colour = HexDigit(w[7][0]);
            if (colour < 0)
                Fail("bad colour '" + w[7] + "'");
            for (int k = 0; k < n; ++k) {
                // Column and row are drawn in separate statements because C++ leaves the order of
                // evaluating call arguments open, and a different order would give a different
                // picture. Stars may land on the same cell.
                int sx = x + rng.Range(0, width - 1);
                int sy = rng.Range(y0, y1);
                Put(w[1], sx, sy, static_cast<uint8_t>(colour), kScenery);
            }
        } else if (cmd == "stamp") {
            Need(w, 5);
            Stamp(w);
        } else if (cmd == "agent" || cmd == "enemy" || cmd == "special" || cmd == "ammo" ||
                   cmd == "rapid" || cmd == "message") {
            Need(w, 2);
            Marker m;
            m.kind = cmd == "agent"     ? MarkerKind::kAgent
                     : cmd == "enemy"   ? MarkerKind::kEnemy
                     : cmd == "special" ? MarkerKind::kSpecial
                     : cmd == "ammo"    ? MarkerKind::kAmmo
                     : cmd == "rapid"   ? MarkerKind::kRapid
                                        : MarkerKind::kMessage;
            m.column = Int(w[1]);
            // A missing row becomes -1, which asks PlaceMarkers to search the column; a negative
            // row in the source has the same effect.
            m.row = w.size() > 2 ? Int(w[2]) : -1;
            m.where = where_;
            markers.push_back(m);
        } else {
            Fail("unknown command '" + cmd + "'");
        }
    }

    // Index of the argument that holds the x column of a command (0: none).
    static size_t XArgument(const std::string& cmd)
    {
        if (cmd == "rect" || cmd == "hills" || cmd == "hang" || cmd == "skyline" ||
            cmd == "stars" || cmd == "stamp")
            return 2;
        if (cmd == "ground" || cmd == "ledge" || cmd == "tunnel" || cmd == "breakable" ||
            cmd == "stairs" || cmd == "cache" || cmd == "clear" || cmd == "agent" ||
            cmd == "enemy" || cmd == "special" || cmd == "ammo" || cmd == "rapid" ||
            cmd == "message")
            return 1;
        return 0;
    }

    // Fills a background layer with horizontal bands, each running from its row to the start of
    // the next or to the bottom. Rows above the first band are untouched, and a band whose
    // successor starts no lower is empty. It overwrites the full width, so shapes meant to stand
    // in front must be drawn later.
    void Bands(const std::vector<std::string>& w)
    {
        int width = 0;
        std::vector<uint8_t>* grid = Layer(w[1], &width);
        if (w[1] == "fg")
            Fail("bands are for the background layers");
        std::vector<std::pair<int, int>> bands;
        for (size_t k = 2; k < w.size(); ++k) {
            size_t colon = w[k].find(':');
            if (colon == std::string::npos)
                Fail("a band is ROW:COLOUR, not '" + w[k] + "'");
            int colour = HexDigit(w[k][colon + 1]);
            if (colour < 0)
                Fail("bad colour in '" + w[k] + "'");
            int row = Int(w[k].substr(0, colon));
            if (row < 0 || row >= kRows)
                Fail("a band starts at a row from 0 to " + std::to_string(kRows - 1) + ", not " +
                     std::to_string(row));
            bands.push_back({row, colour});
        }
        for (size_t b = 0; b < bands.size(); ++b) {
            int from = bands[b].first;
            int to = b + 1 < bands.size() ? bands[b + 1].first : kRows;
            for (int y = from; y < to; ++y) {
                for (int x = 0; x < width; ++x) {
                    uint8_t colour = static_cast<uint8_t>(bands[b].second);
                    // Two dithered rows soften each change of colour.
                    if (b > 0 && y - from < 2 && ((x + y) & 1) == (y - from))
                        colour = static_cast<uint8_t>(bands[b - 1].second);
                    (*grid)[y * width + x] = colour;
                }
            }
        }
    }

    // Each step is one row high and is a box reaching down to the row above the floor. With floor
    // 100 and 3 steps, 'up' gives tops at rows 99, 98 and 97 from left to right, and 'down' gives
    // the reverse.
    void Stairs(int x, int floor, int steps, int stepWidth, const std::string& dir,
                const Material& m)
    {
        if (dir != "up" && dir != "down")
            Fail("stairs go 'up' or 'down'");
        for (int i = 0; i < steps; ++i) {
            int height = dir == "up" ? i + 1 : steps - i;
            FillRect("fg", x + i * stepWidth, floor - height, stepWidth, height, m);
        }
    }

    // A wavy silhouette: from the curve down to the bottom, or (hanging) from the top down to it.
    void Hills(const std::string& layer, int x, int w, int base, int amp, int period, int seed,
               const Material& m, bool hanging = false)
    {
        if (period <= 0)
            Fail("a hill period must be positive");
        const double pi = 3.14159265358979;
        for (int xx = x; xx < x + w; ++xx) {
            // The two sines weigh 0.3 and 0.2 around 0.5, so f stays between 0 and 1 and the edge
            // moves at most amp rows from base. The second wave has 0.37 of the period, which
            // hides the repetition. The phase uses the absolute column, so adjoining stretches
            // with equal settings meet without a step.
            double f = 0.5 + 0.3 * std::sin(2 * pi * (xx + seed * 37) / period) +
                       0.2 * std::sin(2 * pi * (xx + seed * 11) / (period * 0.37));
            int edge = static_cast<int>(std::lround(amp * f));
            if (hanging) {
                // Hanging shapes count the material's top rows from row 0 of the layer, so those
                // rows show at the ceiling and not along the wavy lower edge.
                for (int y = 0; y <= base + edge && y < kRows; ++y)
                    Put(layer, xx, y, MaterialColour(m, xx, y, 0), m.code);
            } else {
                FillColumn(layer, xx, base - edge, m);
            }
        }
    }

    // skyline LAYER X W BASE MINH MAXH MINW MAXW GAP SEED MATERIAL [WINDOW LIT%]
    void Skyline(const std::vector<std::string>& w)
    {
        const std::string& layer = w[1];
        int x = Int(w[2]), width = Int(w[3]), base = Int(w[4]);
        int minH = Int(w[5]), maxH = Int(w[6]), minW = Int(w[7]), maxW = Int(w[8]), gap = Int(w[9]);
        Lcg rng(static_cast<uint32_t>(Int(w[10])));
        const Material& m = FindMaterial(w[11], layer == "fg");
        // Only the first character is read, and one that is not a hex digit gives -1, which turns
        // windows off.
        int window = w.size() > 12 ? HexDigit(w[12][0]) : -1;
        int lit = w.size() > 13 ? Int(w[13], 0, 100) : 30;
        // Each building moves the skyline on by at least a column.
        if (minW < 1 || maxW < minW)
            Fail("building widths must be at least 1, the least first");
        if (minH > maxH)
            Fail("building heights must be given least first");
        if (gap < 0)
            Fail("a gap between buildings cannot be negative");
        for (int bx = x; bx < x + width;) {
            int bw = rng.Range(minW, maxW);
            int bh = rng.Range(minH, maxH);
            int top = base - bh;
            // The last building is cut off at the right end of the stretch, while its full width
            // still decides where its window columns lie.
            for (int xx = bx; xx < std::min(bx + bw, x + width); ++xx) {
                for (int y = std::max(0, top); y < kRows; ++y) {
                    uint8_t colour = MaterialColour(m, xx, y, top);
                    // Windows take every second column, never the first or last of a building, and
                    // every third row starting two below the roof. A building 6 wide with its roof
                    // at row 40 has them at offsets 1 and 3, in rows 42, 45, 48 and so on above
                    // base.
                    bool windowCell = window >= 0 && (xx - bx) % 2 == 1 && xx < bx + bw - 1 &&
                                      (y - top) % 3 == 2 && y < base;
                    // A number is drawn only for window cells, so turning windows on or off
                    // changes the sizes of the buildings after the first, while changing the lit
                    // percentage alone does not.
                    if (windowCell && rng.Range(0, 99) < lit)
                        colour = static_cast<uint8_t>(window);
                    Put(layer, xx, y, colour, m.code);
                }
            }
            bx += bw + rng.Range(0, gap);
        }
    }

    // stamp LAYER X Y ART [CODE]
    void Stamp(const std::vector<std::string>& w)
    {
        auto it = arts_.find(w[4]);
        if (it == arts_.end())
            Fail("unknown art '" + w[4] + "'");
        int code = kScenery;
        if (w[1] == "fg") {
            if (w.size() < 6)
                Fail("a stamp on fg needs a tile code (11-15)");
            code = Int(w[5]);
            if (code < 11 || code > 15)
                Fail("a stamp's tile code must be 11-15");
        }
        int x = Int(w[2]), y = Int(w[3]);
        const Art& art = it->second;
        for (size_t r = 0; r < art.rows.size(); ++r) {
            for (size_t c = 0; c < art.rows[r].size(); ++c) {
                char ch = art.rows[r][c];
                if (ch == '.')
                    continue;
                Put(w[1], x + static_cast<int>(c), y + static_cast<int>(r),
                    static_cast<uint8_t>(HexDigit(ch)), code);
            }
        }
    }

    // An agent pressed against a destructible wall fires from its own x: the shot starts 20
    // canvas pixels ahead and is first tested 28 pixels (14 columns) ahead. Wherever a body
    // can stand against such a wall, the wall must therefore reach 14 columns back from its
    // face in every row a shot can fly at, or shots from there pass through it unseen.
    void CheckBreakableDepth() const
    {
        const auto code = [&](int c, int r) { return grids.codes[r * kMapWidth + c]; };
        // Regions of destructible cells joined by steps of one column or one row, as the game
        // removes them.
        std::vector<int> region(kMapWidth * kRows, -1);
        int regions = 0;
        for (int start = 0; start < kMapWidth * kRows; ++start) {
            if (grids.codes[start] != kDestructible || region[start] >= 0)
                continue;
            // Flood fill with an explicit stack, since a large wall could nest recursive calls
            // very deeply. A cell gets its region number when it is pushed, not when it is popped,
            // so it enters the stack only once.
            std::vector<int> work = {start};
            region[start] = regions;
            while (!work.empty()) {
                int cell = work.back();
                work.pop_back();
                int c = cell % kMapWidth, r = cell / kMapWidth;
                const int next[4][2] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
                for (const auto& n : next) {
                    if (n[0] < 0 || n[0] >= kMapWidth || n[1] < 0 || n[1] >= kRows)
                        continue;
                    int k = n[1] * kMapWidth + n[0];
                    if (grids.codes[k] == kDestructible && region[k] < 0) {
                        region[k] = regions;
                        work.push_back(k);
                    }
                }
            }
            ++regions;
        }
        if (regions == 0)
            return;
        for (int c = kFirstColumn; c <= kLastColumn; ++c) {
            for (int r = kFirstRow; r <= kLastRow; ++r) {
                // A body standing on row r (its ground) at column c.
                if (!BodyFits(grids, c, r, kBodyHeight) ||
                    (r < kLastRow && BodyFits(grids, c, r + 1, kBodyHeight)))
                    continue;
                for (int side : {1, -1}) {
                    // The nearest columns outside a four-column body that covers c - 2 to c + 1: c
                    // + 2 to the right and c - 3 to the left.
                    const int face = side > 0 ? c + 2 : c - 3;
                    if (face < 0 || face >= kMapWidth)
                        continue;
                    // The rows a shot fired from there flies at: 10 to 7 rows above the agent's y.
                    for (int y = r - 9; y <= r - 6; ++y) {
                        if (y < 0 || code(face, y) != kDestructible)
                            continue;
                        const int id = region[y * kMapWidth + face];
                        int depth = 0;
                        // Counts columns from the face away from the body, stopping at the map's
                        // edge or at the first cell outside the region. To the right from face 50,
                        // columns 50 to 63 must all belong to it; if column 62 does not, the depth
                        // is 12 and the level is refused.
                        while (depth < kBreakableDepth) {
                            int col = face + side * depth;
                            if (col < 0 || col >= kMapWidth || region[y * kMapWidth + col] != id)
                                break;
                            ++depth;
                        }
                        if (depth < kBreakableDepth) {
                            throw SourceError{
                                sources_[cellSource_[y * kMapWidth + face]] + ": " + LevelName() +
                                ": breakable wall at column " + std::to_string(face) + ", row " +
                                std::to_string(y) + ": " + std::to_string(depth) +
                                " columns thick in front of an agent standing at column " +
                                std::to_string(c) + ", whose shots start past it; at least " +
                                std::to_string(kBreakableDepth)};
                        }
                    }
                }
            }
        }
    }

    // The row is left out while it is still unknown, as when FindRow has found none.
    std::string At(const Marker& m) const
    {
        std::string row = m.row >= 0 ? ", row " + std::to_string(m.row) : "";
        return m.where + ": " + LevelName() + ": " + KindName(m.kind) + " at column " +
               std::to_string(m.column) + row;
    }

    [[noreturn]] void MarkerFail(const Marker& m, const std::string& what) const
    {
        throw SourceError{At(m) + ": " + what};
    }

    bool Standing(MarkerKind k) const { return k != MarkerKind::kMessage; }

    // Settles each marker's row, checks it, and writes its code into the grid, in source order.
    // Codes written earlier are therefore already in the map when later markers search for a row
    // or test their cell. The totals are checked at the end.
    void PlaceMarkers()
    {
        int agents = 0, enemies = 0, pickups = 0, messages = 0;
        for (Marker& m : markers) {
            // The column must be checked before the row search and the cell lookup, both of which
            // use it as an index into the grid.
            if (m.column < kFirstColumn || m.column > kLastColumn) {
                MarkerFail(m, "outside the playable columns " + std::to_string(kFirstColumn) + "-" +
                                  std::to_string(kLastColumn));
            }
            if (m.row < 0)
                m.row = FindRow(m);
            if (m.row < 0 || m.row >= kRows)
                MarkerFail(m, "outside the rows 0-119");
            uint8_t here = grids.codes[m.row * kMapWidth + m.column];
            if (here <= kPickupB)
                MarkerFail(m, "shares its cell with another marker");
            // On scenery the marker costs one cell of the picture; inside a wall it cannot work.
            if (SolidCode(here))
                MarkerFail(m, "is inside a wall (tile code " + std::to_string(here) + ")");
            // Tested while the cell still holds its terrain code; the marker's code replaces it
            // only once the place has been accepted.
            if (Standing(m.kind))
                CheckStanding(m);
            grids.codes[m.row * kMapWidth + m.column] = KindCode(m.kind);
            switch (m.kind) {
            case MarkerKind::kAgent: ++agents; break;
            case MarkerKind::kEnemy:
            case MarkerKind::kSpecial: ++enemies; break;
            case MarkerKind::kAmmo:
            case MarkerKind::kRapid: ++pickups; break;
            case MarkerKind::kMessage: ++messages; break;
            }
        }
        std::string name = LevelName();
        if (agents != 1)
            throw SourceError{name + ": needs exactly one agent start, has " +
                              std::to_string(agents)};
        if (enemies > 63)
            throw SourceError{name + ": " + std::to_string(enemies) + " enemies, at most 63 fit"};
        if (pickups > 32)
            throw SourceError{name + ": " + std::to_string(pickups) + " pickups, at most 32 fit"};
        if (messages > 16)
            throw SourceError{name + ": " + std::to_string(messages) +
                              " message points, at most 16 fit"};
        // A negative expectMessages means the source gave no 'expect' line, and the count is then
        // limited only by the maximum.
        if (expectMessages >= 0 && messages != expectMessages) {
            throw SourceError{name + ": " + std::to_string(messages) +
                              " message points, the level expects " +
                              std::to_string(expectMessages)};
        }
    }

    // The marker row for a marker given only its column: actors and pickups stand one
    // row above the highest floor they fit on; message points take the first open cell.
    int FindRow(const Marker& m) const
    {
        for (int row = 0; row < kRows; ++row) {
            if (!Standing(m.kind)) {
                uint8_t code = grids.codes[row * kMapWidth + m.column];
                if (code != kScenery && code != kSceneryAlt && !SolidCode(code) && code > kPickupB)
                    return row;
                continue;
            }
            int fixedRow = row + 1;  // where the body comes to rest
            // The body must fit at the marker row and one row lower, but not two lower. If the
            // lowest row it fits in is 98, the marker goes to 97, and the body settles by one row,
            // which CheckStanding accepts.
            if (BodyFits(grids, m.column, row, kBodyHeight) &&
                BodyFits(grids, m.column, fixedRow, kBodyHeight) &&
                !BodyFits(grids, m.column, fixedRow + 1, kBodyHeight))
                return row;
        }
        MarkerFail(m, "finds no floor to stand on in this column");
    }

    // Returns quietly if the marker can work and throws otherwise. Only the marker's own column is
    // examined, for actors and pickups alike.
    void CheckStanding(const Marker& m) const
    {
        // Pickups are reached by the agent standing below them; actors stand themselves.
        bool pickup = m.kind == MarkerKind::kAmmo || m.kind == MarkerKind::kRapid;
        if (!pickup && !BodyFits(grids, m.column, m.row, kBodyHeight)) {
            MarkerFail(m,
                       "does not fit: its body (4 columns, 14 rows above the marker row) is inside "
                       "a wall or "
                       "outside the playable rows 17-119");
        }
        // Settling: the body may fall at most two rows before it stands.
        int maxFall = pickup ? 13 : 2;
        int start = m.row;
        if (pickup) {
            // A pickup is collected by an agent standing within 13 rows of it: find one.
            for (int fall = 0; fall <= maxFall + 1; ++fall) {
                int row = start + fall;
                if (row + 1 > kLastRow + 1)
                    break;
                if (BodyFits(grids, m.column, row, kBodyHeight) &&
                    !BodyFits(grids, m.column, row + 1, kBodyHeight)) {
                    // standing agent y = row + 1
                    if (row + 1 - m.row <= 13)
                        return;
                }
            }
            // A crawler in a tunnel also collects it.
            for (int fall = 0; fall <= maxFall; ++fall) {
                int row = start + fall;
                if (BodyFits(grids, m.column, row, kCrawlHeight) &&
                    !BodyFits(grids, m.column, row + 1, kCrawlHeight))
                    return;
            }
            MarkerFail(
                m, "cannot be reached: no floor within 13 rows below it for the agent to stand on");
        }
        // The body is known to fit at the marker row, so the first lower row where it does not fit
        // is its ground. For a marker at row 97, being blocked at 98, 99 or 100 means a fall of 0,
        // 1 or 2 rows; fitting at all three is refused.
        for (int fall = 1; fall <= maxFall + 1; ++fall) {
            if (!BodyFits(grids, m.column, start + fall, kBodyHeight)) {
                if (fall == 1)
                    return;  // already standing on the row below
                return;
            }
        }
        MarkerFail(m, "has no ground under it: the body would fall more than 2 rows");
    }
};

}  // namespace

// Exit status is 0 on success, 1 when the level is refused or cannot be written, and 2 for a wrong
// number of arguments, so a build script can tell them apart.
int main(int argc, char** argv)
{
    const char* const usage =
        "usage: covert-levelgen SOURCE OUTPUT   (OUTPUT --check: check only)\n";
    if (argc == 2 && !std::strcmp(argv[1], "--help")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    Generator gen;
    try {
        // Finish must follow LoadFile and both must succeed before anything is written, so a
        // refused level does not touch an existing output file.
        gen.LoadFile(argv[1]);
        gen.Finish();
    } catch (const SourceError& e) {
        std::fprintf(stderr, "covert-levelgen: %s\n", e.message.c_str());
        return 1;
    }
    std::string out = argv[2];
    // Compared only after Finish, so --check applies the same tests to the source as a real run
    // and skips just the writing.
    if (out == "--check")
        return 0;
    std::string error;
    if (!WriteLevelFile(out, gen.grids, &error)) {
        std::fprintf(stderr, "covert-levelgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
