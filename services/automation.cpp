// automation.cpp -- button scripts, the recording of every poll, and the audio calls of
// a pass for the trace.
#include "services/automation.h"

#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "device/device.h"

namespace {

const char* const kButtonNames[kHandheldButtons] = {
    "UP", "UPLEFT", "LEFT", "DOWNLEFT", "DOWN", "DOWNRIGHT", "RIGHT", "UPRIGHT",
    "START", "SELECT", "L", "R", "A", "B", "X", "Y", "VOLUP", "VOLDOWN",
};

struct ScriptEntry {
    uint32_t first;
    uint32_t last;
    uint32_t buttons;
};
std::vector<ScriptEntry> Script;
bool HaveScript = false;

// Recording: runs of identical polls.
struct RecordRun {
    uint32_t first;
    uint32_t last;
    uint32_t buttons;
};
std::vector<RecordRun> Recording;
bool Recording_ = false;
std::string RecordPath;

bool CollectingEvents = false;
std::vector<TraceEventEntry> Events;

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

int ButtonByName(const std::string& name)
{
    const std::string up = Upper(name);
    for (int n = 0; n < kHandheldButtons; ++n)
        if (up == kButtonNames[n])
            return n;
    return -1;
}

std::string ButtonList(uint32_t buttons)
{
    std::string out;
    for (int n = 0; n < kHandheldButtons; ++n) {
        if (buttons & (1u << n)) {
            if (!out.empty())
                out += '+';
            out += kButtonNames[n];
        }
    }
    return out;
}

}  // namespace

bool ParseUnsigned(const std::string& s, uint32_t& out)
{
    if (s.empty() || s.size() > 10)
        return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > UINT32_MAX)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

bool ParseScript(const std::string& text, std::string& error)
{
    Script.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        for (char& c : line)
            if (c == '+' || c == '\t' || c == '\r')
                c = ' ';
        std::istringstream words(line);
        std::string range;
        if (!(words >> range))
            continue;
        ScriptEntry entry{0, 0, 0};
        const size_t dash = range.find('-');
        bool ok;
        if (dash == std::string::npos) {
            ok = ParseUnsigned(range, entry.first);
            entry.last = entry.first;
        } else {
            ok = ParseUnsigned(range.substr(0, dash), entry.first) &&
                 ParseUnsigned(range.substr(dash + 1), entry.last) && entry.first <= entry.last;
        }
        if (!ok) {
            error = std::to_string(number) + ": bad pass or range '" + range + "'";
            return false;
        }
        std::string name;
        while (words >> name) {
            const int b = ButtonByName(name);
            if (b < 0) {
                error = std::to_string(number) + ": unknown button '" + name + "'";
                return false;
            }
            entry.buttons |= 1u << b;
        }
        Script.push_back(entry);
    }
    HaveScript = true;
    return true;
}

bool ScriptActive()
{
    return HaveScript;
}

uint32_t ScriptButtons(uint32_t pass)
{
    uint32_t down = 0;
    for (const ScriptEntry& e : Script)
        if (pass >= e.first && pass <= e.last)
            down |= e.buttons;
    return down;
}

void StartRecording(const std::string& path)
{
    RecordPath = path;
    Recording = {};
    Recording_ = true;
}

void RecordPoll(uint32_t pass, uint32_t buttons)
{
    if (!Recording_)
        return;
    if (!Recording.empty() && Recording.back().buttons == buttons && Recording.back().last + 1 == pass)
        Recording.back().last = pass;
    else
        Recording.push_back({pass, pass, buttons});
    // Keep the file on disk current, so a crash loses at most a few seconds.
    if (pass % 250 == 249)
        FlushRecording();
}

void FlushRecording()
{
    if (!Recording_)
        return;
    const std::string tmp = RecordPath + ".part";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f)
        return;
    std::fprintf(f, "# covert button recording\n");
    for (const RecordRun& r : Recording) {
        if (!r.buttons)
            continue;
        if (r.first == r.last)
            std::fprintf(f, "%u %s\n", r.first, ButtonList(r.buttons).c_str());
        else
            std::fprintf(f, "%u-%u %s\n", r.first, r.last, ButtonList(r.buttons).c_str());
    }
    const bool ok = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    std::fclose(f);
    if (ok)
        std::rename(tmp.c_str(), RecordPath.c_str());
}

void StopRecording()
{
    FlushRecording();
    Recording_ = false;
}

void CollectTraceEvents(bool on)
{
    CollectingEvents = on;
}

void TraceEvent(const char* kind, int value)
{
    if (CollectingEvents)
        Events.emplace_back(kind, value);
}

const std::vector<TraceEventEntry>& PassEvents()
{
    return Events;
}

void ClearPassEvents()
{
    Events.clear();
}
