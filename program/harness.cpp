// harness.cpp -- options, data root, trace lines and screenshots.
#include "program/harness.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "base/quote.h"
#include "device/screenshot.h"
#include "game/world.h"
#include "scenes/scenes.h"
#include "services/audio.h"
#include "services/automation.h"
#include "services/datafile.h"
#include "services/input.h"
#include "services/random.h"
#include "services/state.h"

// Turns the command line into gOptions, settles which folder the game data comes from, and writes
// the trace line and due screenshots at the end of a pass. ParseOptions has to run before
// ResolveDataRoot, which reads the data folder chosen there. While gTraceFile is set, EndOfPass
// adds one line to it per pass; a failed write closes it early. FinishHarness ends the recording
// and the trace, then turns a failed write into the exit status.
Options gOptions;

namespace {

// Null means no trace is being written. It may be stdout itself, so the code that closes it
// compares it with stdout first.
FILE* gTraceFile = nullptr;

// Ends the trace; a failed write (`error`, or one found while flushing) is reported once.
void CloseTrace(int error)
{
    // Makes a second call harmless: after a failed write has ended the trace in mid-run,
    // FinishHarness still calls this, and nothing is reported twice.
    if (!gTraceFile)
        return;
    // Stdout is never closed here, so without this flush a failure to write its last buffered
    // lines would go unnoticed. An error passed in skips the flush, which keeps the first cause.
    if (!error && std::fflush(gTraceFile) != 0)
        error = errno;
    // The order of the tests matters: fclose runs even when an error is already known, and only
    // the replacing of that error is skipped.
    if (gTraceFile != stdout && std::fclose(gTraceFile) != 0 && !error)
        error = errno;
    gTraceFile = nullptr;
    // EndOfPass clears the collected events only while a trace is open, so collecting stops
    // together with the trace.
    CollectTraceEvents(false);
    if (error)
        ReportWriteFailure(
            "trace", gOptions.tracePath == "-" ? "standard output" : gOptions.tracePath, error);
}

// The ranges and exit statuses in this text are written out again as plain numbers in
// ParseOptions, OptionError and FinishHarness; change them together.
const char kUsage[] =
    "Usage: covert [OPTION]...\n"
    "A side-scrolling secret agent action game.\n"
    "\n"
    "With no options the game runs in a window, played with the keyboard or a gamepad.\n"
    "Settings: $XDG_CONFIG_HOME/covert/settings.ini (see covert(6)). F12 saves a\n"
    "screenshot, Alt+Enter switches fullscreen, Esc held for a second quits.\n"
    "\n"
    "  --headless            no window, no audio device, no waiting between passes\n"
    "  --frames N            end after N main-loop passes (exit status 0)\n"
    "  --input FILE          take the buttons from a button script\n"
    "  --record FILE         write the buttons of every poll (and the sound card's\n"
    "                        ChannelBusy where it differs) as a button script\n"
    "  --trace FILE          write one JSON line per pass ('-' for standard output)\n"
    "  --trace-world         with --trace: add entities, bullets and pickups\n"
    "  --screenshot N:FILE   write the picture presented in pass N as a PNG (repeatable)\n"
    "  --warp N              start in the gameplay scene on level N (0-6)\n"
    "  --data DIR            the directory that holds data/, or data/ itself\n"
    "  --scale N             window scale factor (1-8; default: largest that fits)\n"
    "  --fullscreen          start in fullscreen\n"
    "  --windowed            start in a window, whatever the settings file says\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n"
    "\n"
    "Button script lines: PASS or FIRST-LAST, then buttons joined by '+' or spaces:\n"
    "  UP UPLEFT LEFT DOWNLEFT DOWN DOWNRIGHT RIGHT UPRIGHT START SELECT L R A B X Y\n"
    "  VOLUP VOLDOWN.  '#' starts a comment.  Or PASS or FIRST-LAST, then\n"
    "  'ChannelBusy 0' or 'ChannelBusy 1': channel 0 was idle or still playing at the\n"
    "  end of those passes (as recorded from a sound card).\n"
    "\n"
    "Exit status: 0 when the game ends; 1 when start-up fails or a trace, recording or\n"
    "screenshot cannot be written; 2 for a bad option or button script.\n";

// Returns the status for a bad command line, so that a check in ParseOptions can report and leave
// in one statement.
int OptionError(const std::string& message)
{
    std::fprintf(stderr, "covert: %s\n", message.c_str());
    std::fprintf(stderr, "Try 'covert --help' for more information.\n");
    return 2;
}

// stat follows symbolic links, so a link to a directory counts. A path that cannot be looked up,
// for whatever reason, counts as no directory.
bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder `path` would be made in.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "shot.png" gives ".", "/shot.png" gives "/" and "out/shot.png" gives "out".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Whether a new file can be made in `path`'s folder; on no, `why` says why.
bool FolderTakesNewFile(const std::string& path, std::string& why)
{
    const std::string folder = FolderOf(path);
    // Tested apart from access so that the message can name the missing folder, which the bare
    // system error text would not do.
    if (!IsDirectory(folder)) {
        why = "no directory '" + folder + "'";
        return false;
    }
    // Adding a name to a folder takes both write and search permission on it.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

// Whether a file can be written at `path` later in the run, found out without leaving
// anything there: an existing file must be writable, a new one must be creatable in its
// folder. On no, `why` says why.
bool CanWriteFileAt(const std::string& path, std::string& why)
{
    struct stat st;
    // A stat that fails is read as "no such file yet" and leaves the decision to the folder check
    // below.
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            why = "it is a directory";
            return false;
        }
        // Overwriting an existing file needs permission on the file alone, so the folder is not
        // asked about.
        if (access(path.c_str(), W_OK) != 0) {
            why = std::strerror(errno);
            return false;
        }
        return true;
    }
    return FolderTakesNewFile(path, why);
}

// Whether the recording can be made at `path`: it is written beside its name and renamed
// over it, so the folder must take a new file, and what is there must be a regular file
// (renaming over a device or a FIFO would replace it).
bool CanRecordAt(const std::string& path, std::string& why)
{
    struct stat st;
    // Unlike CanWriteFileAt, this does not ask whether an existing file is writable: a rename
    // replaces the name and never writes into the old file.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "it is a directory" : "not a regular file";
        return false;
    }
    return FolderTakesNewFile(path, why);
}

// What names one file, however it is spelt: the file itself where it exists, else its
// folder (by device and inode, as the file would be: no realpath on the handheld's C
// library) and its own name.
std::string FileIdentity(const std::string& path)
{
    struct stat st;
    // Hard links and symbolic links to one file give the same text here, since stat follows links
    // and device plus inode identify the file.
    if (stat(path.c_str(), &st) == 0)
        return "file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    const std::string folder = FolderOf(path);
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // For a file not made yet, "t.json" and "out/../t.json" match because both folders have the
    // same inode. If the folder cannot be looked up, its spelling has to do.
    const std::string where = stat(folder.c_str(), &st) == 0
                                  ? std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino)
                                  : folder;
    // The leading word keeps this form from ever equalling the "file" form above.
    return "name " + where + "/" + name;
}

// A data folder counts only when it holds the picture bank: any other folder named
// data (one in $HOME, where the desktop entry starts the game) is not the game's.
bool HoldsGameData(const std::string& folder)
{
    struct stat st;
    return stat((folder + "/screens.dat").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// `dir`/`relative`, each leading "../" taking a folder off the absolute `dir` instead, so
// messages name /usr/share/covert rather than /usr/bin/../share/covert.
std::string JoinUp(std::string dir, std::string relative)
{
    // With dir "/usr/bin" and relative "../share/covert", one round leaves "/usr" and
    // "share/covert", joined to "/usr/share/covert". The size test stops the climb at "/".
    while (relative.compare(0, 3, "../") == 0 && dir.size() > 1) {
        const size_t slash = dir.rfind('/');
        dir = slash == 0 ? "/" : dir.substr(0, slash);
        relative.erase(0, 3);
    }
    // From "/bin" the climb ends at "/", which already has its slash; adding another would give
    // "//share/covert".
    return dir.back() == '/' ? dir + relative : dir + "/" + relative;
}

// Fixed-order scalar fields of a trace line.
void WriteScalars(std::string& out)
{
    // Large enough for the longest case: a 19-letter name, four marks of punctuation and 20
    // characters of number come to 43.
    char buf[64];
    // Taking long long lets one format serve every field type. Each field ends in a comma, so the
    // caller must put another member after the last one, as WriteTraceLine does with
    // ButtonCounters.
    auto add = [&](const char* name, long long v) {
        std::snprintf(buf, sizeof buf, "\"%s\":%lld,", name, v);
        out += buf;
    };
    add("FrameCounter", gLoop.FrameCounter);
    add("RunningFlag", gLoop.RunningFlag);
    add("CurrentScene", gScene.CurrentScene);
    add("NextScene", gScene.NextScene);
    add("SceneTimer", gScene.SceneTimer);
    add("TransitionCountdown", gScene.TransitionCountdown);
    add("LevelNumber", gScene.LevelNumber);
    add("CurrentMusic", gSound.CurrentMusic);
    add("Volume", gInput.Volume);
    add("VolumeStep", VolumeStep);
    add("VolumeBarCountdown", gInput.VolumeBarCountdown);
    add("AnyButton", gInput.AnyButton);
    add("DirectionCode", gInput.DirectionCode);
    add("PreviousDirection", gInput.PreviousDirection);
    add("DirectionEdge", gInput.DirectionEdge);
    add("ChannelBusy", gLoop.ChannelBusy);
    add("TicksNow", gLoop.TicksNow);
    add("TicksAtLastFrame", gLoop.TicksAtLastFrame);
    add("RandomCursor", gRandomCursor);
    add("MenuSelection", gScene.MenuSelection);
    add("MenuIdleCounter", gScene.MenuIdleCounter);
    add("BriefingPage", gScene.BriefingPage);
    add("CaptionId", gScene.CaptionId);
    add("CaptionCountdown", gScene.CaptionCountdown);
    add("LoadedLevel", gSurvivors.LoadedLevel);
    add("GameplaySubState", gWorld.GameplaySubState);
    add("CameraX", gWorld.CameraX);
    add("CameraTarget", gWorld.CameraTarget);
    add("LevelCompleteFlag", gWorld.LevelCompleteFlag);
    add("FlashImage", gSurvivors.FlashImage);
    add("FlashCountdown", gSurvivors.FlashCountdown);
    add("MessageIndex", gWorld.MessageIndex);
    add("MessageTriggerCount", gWorld.MessageTriggerCount);
    add("MessagePhase", gSurvivors.MessagePhase);
    add("MessageCounter", gSurvivors.MessageCounter);
    add("ResumeMusic", gSurvivors.ResumeMusic);
    add("PlayerStance", gWorld.PlayerStance);
    add("JumpCount", gSurvivors.JumpCount);
    add("AmmoA", gWorld.AmmoA);
    add("AmmoB", gWorld.AmmoB);
}

// Writes the members without braces, so that the entities list can put an index in front of them
// while the agent object goes without.
void WriteEntity(std::string& out, const Entity& e)
{
    // Sixteen names with punctuation take 165 characters and sixteen values at most 11 each
    // ("-2147483648"), 341 in all.
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "\"active\":%d,\"frame\":%d,\"x\":%d,\"y\":%d,\"fixedX\":%d,\"fixedY\":%d,"
                  "\"velX\":%d,\"velY\":%d,\"hitPoints\":%d,\"alertTimer\":%d,\"facing\":%d,"
                  "\"spriteBase\":%d,\"bodyHeight\":%d,\"attackTimer\":%d,\"type\":%d,"
                  "\"hurtTimer\":%d",
                  e.active, e.frame, e.x, e.y, e.fixedX, e.fixedY, e.velX, e.velY, e.hitPoints,
                  e.alertTimer, e.facing, e.spriteBase, e.bodyHeight, e.attackTimer, e.type,
                  e.hurtTimer);
    out += buf;
}

uint64_t CanvasHash()
{
    // The 64-bit FNV-1a hash: each byte is mixed in by exclusive or, then multiplied, with
    // unsigned overflow wrapping as the method needs. Two traces can thus be compared picture by
    // picture without storing the pixels.
    uint64_t h = 0xcbf29ce484222325ull;
    for (int i = 0; i < kCanvasBytes; ++i) {
        h ^= gCanvas.FrameBuffer[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

void WriteTraceLine()
{
    std::string out;
    // Only spares regrowth; a longer line, as --trace-world can produce, still fits because the
    // string grows.
    out.reserve(4096);
    out += '{';
    WriteScalars(out);
    char buf[160];
    out += "\"ButtonCounters\":[";
    for (int s = 0; s < kButtonSlots; ++s) {
        std::snprintf(buf, sizeof buf, s ? ",%u" : "%u", gInput.ButtonCounters[s]);
        out += buf;
    }
    out += "],\"agent\":{";
    WriteEntity(out, gWorld.EntityTable[0]);
    out += "},\"events\":[";
    const std::vector<TraceEventEntry>& events = PassEvents();
    for (size_t i = 0; i < events.size(); ++i) {
        // The name goes into the JSON unescaped, so an event name must not contain a quote or a
        // backslash.
        std::snprintf(buf, sizeof buf, "%s[\"%s\",%d]", i ? "," : "", events[i].first,
                      events[i].second);
        out += buf;
    }
    out += ']';
    if (gOptions.traceWorld) {
        out += ",\"entities\":[";
        // Unused entries are skipped, so the index cannot tell whether a comma is due; this flag
        // can. It is set again for each list.
        bool first = true;
        for (int i = 0; i < kEntities; ++i) {
            // Only the active field counts, so a corpse that is still active is listed, and an
            // active agent appears here as well as under "agent".
            if (!gWorld.EntityTable[i].active)
                continue;
            std::snprintf(buf, sizeof buf, "%s{\"index\":%d,", first ? "" : ",", i);
            out += buf;
            WriteEntity(out, gWorld.EntityTable[i]);
            out += '}';
            first = false;
        }
        out += "],\"bullets\":[";
        first = true;
        for (int i = 0; i < kBullets; ++i) {
            const Bullet& b = gWorld.BulletTable[i];
            if (!b.age)
                continue;
            std::snprintf(
                buf, sizeof buf,
                "%s{\"slot\":%d,\"age\":%d,\"direction\":%d,\"x\":%d,\"y\":%d,\"owner\":%d}",
                first ? "" : ",", i, b.age, b.direction, b.x, b.y, b.owner);
            out += buf;
            first = false;
        }
        out += "],\"pickups\":[";
        first = true;
        for (int i = 0; i < kPickups; ++i) {
            const Pickup& p = gWorld.PickupTable[i];
            // UpdatePickups sets kind to 0 once a collected pickup has finished rising, so a
            // pickup stays listed while it floats away.
            if (!p.kind)
                continue;
            std::snprintf(buf, sizeof buf,
                          "%s{\"slot\":%d,\"kind\":%d,\"x\":%d,\"y\":%d,\"collectTimer\":%d}",
                          first ? "" : ",", i, p.kind, p.x, p.y, p.collectTimer);
            out += buf;
            first = false;
        }
        out += ']';
    }
    // The hash is written as a string because many JSON readers hold numbers as doubles, which
    // cannot keep all 64 bits. The newline ends the record.
    std::snprintf(buf, sizeof buf, ",\"canvas\":\"%016llx\"}\n",
                  static_cast<unsigned long long>(CanvasHash()));
    out += buf;
    // The whole line goes out in one call, and a short write ends the trace at once, so no later
    // line follows a broken one.
    if (std::fwrite(out.data(), 1, out.size(), gTraceFile) != out.size())
        CloseTrace(errno);
}

}  // namespace

// Returns 2 after reporting an error, else 0. With 0 the caller must also look at exitNow, which
// is set when --help or --version has done all the work. Those two act as soon as they are met: an
// error before them wins, and whatever follows them is not read.
int ParseOptions(int argc, char** argv, bool& exitNow)
{
    exitNow = false;
    gOptions = Options();
    // argc can be 0, and this keeps the count from going negative.
    gOptions.arguments = argc > 1 ? argc - 1 : 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Captures i by reference, so taking a value also moves the loop past it. The next
        // argument is taken whatever it looks like: "--trace --headless" names a file
        // "--headless".
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            exitNow = true;
            return 0;
        } else if (arg == "--version") {
            std::printf("covert %s\n", COVERT_VERSION);
            exitNow = true;
            return 0;
        } else if (arg == "--headless") {
            gOptions.headless = true;
        } else if (arg == "--trace-world") {
            gOptions.traceWorld = true;
        } else if (arg == "--fullscreen") {
            gOptions.fullscreen = true;
            // Each of the two switches clears the other, so the later one on the command line
            // wins.
            gOptions.windowed = false;
        } else if (arg == "--windowed") {
            gOptions.windowed = true;
            gOptions.fullscreen = false;
        } else if (arg == "--frames" || arg == "--warp" || arg == "--scale") {
            if (!value(v))
                return OptionError("option '" + arg + "' needs a value");
            uint32_t n = 0;
            if (!ParseUnsigned(v, n))
                return OptionError("option '" + arg + "': not a number: " + QuoteForMessage(v));
            if (arg == "--frames") {
                // A flag of its own is needed because 0 is a valid limit, one that runs no pass,
                // and so cannot stand for "no limit".
                gOptions.hasFrameLimit = true;
                gOptions.frames = n;
            } else if (arg == "--warp") {
                // The per-level tables have seven entries or rows, for levels 0 to 6; another
                // level needs them extended as well as this bound.
                if (n > 6)
                    return OptionError("option '--warp': level must be 0 to 6, not " + v);
                gOptions.warp = static_cast<int>(n);
            } else {
                if (n < 1 || n > 8)
                    return OptionError("option '--scale': must be 1 to 8, not " + v);
                gOptions.scale = static_cast<int>(n);
            }
        } else if (arg == "--input" || arg == "--record" || arg == "--trace" || arg == "--data") {
            // An empty value is refused because an empty path means "option not given" in the
            // tests further down.
            if (!value(v) || v.empty())
                return OptionError("option '" + arg + "' needs a value");
            if (arg == "--input")
                gOptions.inputPath = v;
            else if (arg == "--record")
                gOptions.recordPath = v;
            else if (arg == "--trace")
                gOptions.tracePath = v;
            else
                gOptions.dataDir = v;
        } else if (arg == "--screenshot") {
            if (!value(v))
                return OptionError("option '--screenshot' needs a value N:FILE");
            // The first colon splits the value, so a file name may hold more of them: "5:a:b.png"
            // is pass 5 and file "a:b.png".
            const size_t colon = v.find(':');
            uint32_t n = 0;
            if (colon == std::string::npos || colon + 1 >= v.size() ||
                !ParseUnsigned(v.substr(0, colon), n))
                return OptionError("option '--screenshot': expected N:FILE, got " +
                                   QuoteForMessage(v));
            gOptions.screenshots.push_back({n, v.substr(colon + 1)});
        } else {
            return OptionError("unknown option " + QuoteForMessage(arg));
        }
    }
    // Checked after the loop, so that --trace-world may come before --trace.
    if (gOptions.traceWorld && gOptions.tracePath.empty())
        return OptionError("option '--trace-world' needs '--trace FILE'");
    for (const Screenshot& shot : gOptions.screenshots) {
        const std::string what =
            "option '--screenshot': " + std::to_string(shot.pass) + ":" + shot.path;
        // Passes count from 0: with --frames 100 the last one is 99, so a screenshot of pass 100
        // is refused. Zero frames get their own wording because frames - 1 would wrap around.
        if (gOptions.hasFrameLimit && shot.pass >= gOptions.frames)
            return OptionError(
                what + ": pass " + std::to_string(shot.pass) + " is never reached: " +
                (gOptions.frames == 0
                     ? std::string("--frames 0 runs no pass")
                     : "--frames " + std::to_string(gOptions.frames) + " runs passes 0 to " +
                           std::to_string(gOptions.frames - 1)));
        std::string why;
        if (!CanWriteFileAt(shot.path, why))
            return OptionError(what + ": cannot write '" + shot.path + "': " + why);
    }
    if (!gOptions.recordPath.empty()) {
        std::string why;
        if (!CanRecordAt(gOptions.recordPath, why))
            return OptionError("option '--record': cannot write '" + gOptions.recordPath +
                               "': " + why);
    }
    // Two outputs under one name would leave only one of them.
    {
        std::vector<std::pair<std::string, std::string>> outputs;  // option and path
        // A trace to standard output has no file name that could clash, so it stays out of the
        // comparison.
        if (!gOptions.tracePath.empty() && gOptions.tracePath != "-")
            outputs.push_back({"--trace", gOptions.tracePath});
        if (!gOptions.recordPath.empty())
            outputs.push_back({"--record", gOptions.recordPath});
        for (const Screenshot& shot : gOptions.screenshots)
            outputs.push_back({"--screenshot", shot.path});
        // Compares each pair once, so two screenshots to one file are refused just like a trace
        // and a recording.
        for (size_t i = 0; i < outputs.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (FileIdentity(outputs[i].second) == FileIdentity(outputs[j].second))
                    return OptionError("options '" + outputs[j].first + "' and '" +
                                       outputs[i].first + "' both write '" + outputs[i].second +
                                       "'");
    }
    if (!gOptions.dataDir.empty()) {
        const std::string& d = gOptions.dataDir;
        if (!IsDirectory(d))
            return OptionError("option '--data': not a directory: '" + d + "'");
        if (!IsDirectory(d + "/data") && !HoldsGameData(d))
            return OptionError("option '--data': '" + d + "' holds neither data/ nor screens.dat");
    }

    // Loaded before the trace is opened, because opening for writing empties the file: a bad
    // script leaves an earlier trace as it was.
    if (!gOptions.inputPath.empty()) {
        std::string error;
        if (!LoadScriptFile(gOptions.inputPath, error))
            return OptionError("option '--input': " + error);
    }
    if (!gOptions.tracePath.empty()) {
        gTraceFile =
            gOptions.tracePath == "-" ? stdout : std::fopen(gOptions.tracePath.c_str(), "w");
        if (!gTraceFile)
            return OptionError("option '--trace': cannot write '" + gOptions.tracePath +
                               "': " + std::strerror(errno));
        CollectTraceEvents(true);
    }
    // Comes last, so no error return can leave a recording started.
    if (!gOptions.recordPath.empty())
        StartRecording(gOptions.recordPath);
    return 0;
}

void ResolveDataRoot(const char* argv0)
{
    (void)argv0;
    // gDataRoot names the folder that holds data/, gDataFolder the data folder itself under
    // whatever name. Each path through this function sets at most one of them.
    gDataFolder.clear();
    const std::string& given = gOptions.dataDir;
    if (!given.empty()) {
        // The folder that holds data/, or the data folder itself.
        if (HoldsGameData(given + "/data") || !HoldsGameData(given)) {
            // Also taken when neither place has the picture bank; ParseOptions has then accepted
            // the folder because it holds a data/.
            gDataRoot = given;
        } else {
            gDataRoot.clear();
            gDataFolder = given;
        }
        return;
    }
    // The working directory is tried before the program's own folder, so a copy of the data there
    // takes precedence over an installed one.
    if (HoldsGameData("data")) {
        gDataRoot.clear();
        return;
    }
    // Linux's longest path (not every C library's limits.h names it).
    char exe[4096];
    // readlink adds no terminating zero; asking for one byte less than the buffer leaves room for
    // the one stored at exe[n].
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    // Without a usable /proc the program's folder is unknown, and the root is left empty, as for
    // data in the working directory.
    if (n <= 0) {
        gDataRoot.clear();
        return;
    }
    exe[n] = 0;
    std::string dir(exe);
    dir = dir.substr(0, dir.rfind('/'));
    // A build folder holds data/ beside the program; an installation keeps it in
    // share/covert beside bin/, under whatever prefix it was installed.
    const std::string installed = JoinUp(dir, COVERT_DATA_FROM_BIN);
    // A data/ with the picture bank beside the program wins, then an installed one that has it. If
    // neither has it, a bare data/ beside the program is still preferred, and otherwise the
    // installed path is used.
    const bool beside = HoldsGameData(dir + "/data") ||
                        (!HoldsGameData(installed + "/data") && IsDirectory(dir + "/data"));
    gDataRoot = beside ? dir : installed;
}

void EndOfPass()
{
    if (gTraceFile) {
        WriteTraceLine();
        // Must follow WriteTraceLine, which reads the events of this pass; what is collected from
        // here on belongs to the next line.
        ClearPassEvents();
    }
    int error = 0;
    for (const Screenshot& s : gOptions.screenshots)
        if (s.pass == gLoop.FrameCounter && !WriteScreenshot(s.path, &error))
            ReportWriteFailure("screenshot", s.path, error);
}

// Drops the trace without reporting a failed close; FinishHarness is the way out when the exit
// status has to reflect it.
void ResetHarness()
{
    if (gTraceFile && gTraceFile != stdout)
        std::fclose(gTraceFile);
    gTraceFile = nullptr;
    gOptions = Options();
}

int FinishHarness()
{
    StopRecording();
    CloseTrace(0);
    // Asked last, because buffered output may fail only when the trace is flushed and closed.
    return WriteFailed() ? 1 : 0;
}

// For callers that have no use for the exit status.
void CloseHarness()
{
    FinishHarness();
}

bool WriteScreenshot(const std::string& path, int* errorNumber)
{
    // Saves gScreen.OutputBuffer, whereas the hash in the trace covers gCanvas.FrameBuffer, so the
    // two describe different buffers.
    return WriteRgb565Png(path, gScreen.OutputBuffer, kCanvasWidth, kCanvasHeight, errorNumber);
}
