// automation.cpp -- button scripts, the recording of every poll, the audio calls of a
// pass for the trace, and failed writes of the run's outputs.
#include "services/automation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "device/device.h"
#include "device/quote.h"
#include "device/read_file.h"

namespace {

const char* const kButtonNames[kHandheldButtons] = {
    "UP", "UPLEFT", "LEFT", "DOWNLEFT", "DOWN", "DOWNRIGHT", "RIGHT", "UPRIGHT",
    "START", "SELECT", "L", "R", "A", "B", "X", "Y", "VOLUP", "VOLDOWN",
};
const char kChannelBusyWord[] = "ChannelBusy";

// Passes first..last (inclusive) and what holds over them: a button mask, or a
// ChannelBusy value.
struct Span {
    uint32_t first;
    uint32_t last;
    uint32_t value;
};

// A script, as disjoint spans in rising pass order, walked with a cursor.
class Timeline {
public:
    void Clear()
    {
        spans_.clear();
        cursor_ = 0;
    }
    void Set(std::vector<Span> spans)
    {
        spans_ = std::move(spans);
        cursor_ = 0;
    }
    const std::vector<Span>& Spans() const { return spans_; }
    // The span that covers `pass`, or nullptr.
    const Span* Find(uint32_t pass)
    {
        // The cursor is the first span not yet over; a pass before its predecessor's
        // end means the passes went back, and a search finds the place again.
        if (cursor_ > 0 && pass <= spans_[cursor_ - 1].last)
            cursor_ = static_cast<size_t>(
                std::lower_bound(spans_.begin(), spans_.end(), pass,
                                 [](const Span& s, uint32_t p) { return s.last < p; }) -
                spans_.begin());
        while (cursor_ < spans_.size() && spans_[cursor_].last < pass)
            ++cursor_;
        if (cursor_ < spans_.size() && spans_[cursor_].first <= pass)
            return &spans_[cursor_];
        return nullptr;
    }

private:
    std::vector<Span> spans_;
    size_t cursor_ = 0;
};

Timeline ScriptButtonSpans;
Timeline ScriptBusySpans;
bool HaveScript = false;

// Recording: runs of identical polls, and runs of passes whose ChannelBusy differed from
// the clip-length clock.
std::vector<Span> RecordedButtons;
std::vector<Span> RecordedBusy;
bool Recording_ = false;
std::string RecordPath;
uint32_t RecordedUpTo = 0;   // the passes the file under RecordPath holds: 0 .. this - 1

// What a failed write leaves under the recording's name.
std::string RecordingNote()
{
    return RecordedUpTo > 0 ? " (the file holds passes 0-" + std::to_string(RecordedUpTo - 1) + " only)"
                            : " (no recording was written)";
}

bool CollectingEvents = false;
std::vector<TraceEventEntry> Events;

std::vector<std::string> FailedOutputs;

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

}  // namespace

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

namespace {

// Overlapping button lines as disjoint spans of their union: a sweep over the passes
// where a line starts or ends, counting per button how many lines hold it down.
std::vector<Span> UnionOfButtonLines(const std::vector<Span>& lines)
{
    struct Edge {
        uint64_t pass;   // a line ends after pass 2^32 - 1 too
        uint32_t buttons;
        bool starts;
    };
    std::vector<Edge> edges;
    edges.reserve(2 * lines.size());
    for (const Span& l : lines) {
        if (!l.value)
            continue;
        edges.push_back({l.first, l.value, true});
        edges.push_back({static_cast<uint64_t>(l.last) + 1, l.value, false});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.pass < b.pass; });
    std::vector<Span> spans;
    int held[kHandheldButtons] = {};
    uint32_t down = 0;
    for (size_t i = 0; i < edges.size();) {
        const uint64_t at = edges[i].pass;
        for (; i < edges.size() && edges[i].pass == at; ++i)
            for (int b = 0; b < kHandheldButtons; ++b)
                if (edges[i].buttons & (1u << b))
                    held[b] += edges[i].starts ? 1 : -1;
        down = 0;
        for (int b = 0; b < kHandheldButtons; ++b)
            if (held[b] > 0)
                down |= 1u << b;
        // The state from `at` holds until the next edge.
        if (down && i < edges.size()) {
            const uint32_t last = static_cast<uint32_t>(edges[i].pass - 1);
            if (!spans.empty() && spans.back().value == down && spans.back().last + 1 == at)
                spans.back().last = last;
            else
                spans.push_back({static_cast<uint32_t>(at), last, down});
        }
    }
    return spans;
}

void WriteRun(FILE* f, const Span& r, const std::string& what)
{
    if (r.first == r.last)
        std::fprintf(f, "%u %s\n", r.first, what.c_str());
    else
        std::fprintf(f, "%u-%u %s\n", r.first, r.last, what.c_str());
}

// Appends `pass` to a list of runs, extending the last run when it goes on with the same value.
void AddToRuns(std::vector<Span>& runs, uint32_t pass, uint32_t value)
{
    if (!runs.empty() && runs.back().value == value && runs.back().last + 1 == pass)
        runs.back().last = pass;
    else
        runs.push_back({pass, pass, value});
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
    ScriptButtonSpans.Clear();
    ScriptBusySpans.Clear();
    HaveScript = false;
    std::vector<Span> buttonLines;
    struct BusyLine {
        Span span;
        int line;
    };
    std::vector<BusyLine> busyLines;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& message) {
        error = std::to_string(number) + ": " + message;
        return false;
    };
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
        Span entry{0, 0, 0};
        const size_t dash = range.find('-');
        bool ok;
        if (dash == std::string::npos) {
            ok = ParseUnsigned(range, entry.first);
            entry.last = entry.first;
        } else {
            ok = ParseUnsigned(range.substr(0, dash), entry.first) &&
                 ParseUnsigned(range.substr(dash + 1), entry.last) && entry.first <= entry.last;
        }
        if (!ok)
            return fail("bad pass or range " + QuoteForMessage(range));
        std::string name;
        bool busyLine = false;
        static const std::string busyWord = Upper(kChannelBusyWord);
        while (words >> name) {
            if (Upper(name) == busyWord) {
                std::string value, extra;
                if (entry.value)
                    return fail(std::string("'") + kChannelBusyWord + "' cannot share a line with buttons");
                if (!(words >> value) || (value != "0" && value != "1") || (words >> extra))
                    return fail(std::string("'") + kChannelBusyWord + "' needs 0 or 1 and nothing after it");
                entry.value = value == "1";
                busyLine = true;
                break;
            }
            const int b = ButtonByName(name);
            if (b < 0)
                return fail("unknown button " + QuoteForMessage(name));
            entry.value |= 1u << b;
        }
        if (busyLine)
            busyLines.push_back({entry, number});
        else
            buttonLines.push_back(entry);
    }
    // ChannelBusy lines may not overlap: two answers for one pass would be a guess.
    std::stable_sort(busyLines.begin(), busyLines.end(),
                     [](const BusyLine& a, const BusyLine& b) { return a.span.first < b.span.first; });
    std::vector<Span> busy;
    for (const BusyLine& b : busyLines) {
        // Sorted by first pass, a line overlaps an earlier one only if it overlaps the last.
        if (!busy.empty() && b.span.first <= busy.back().last) {
            const int earlier = busyLines[busy.size() - 1].line;
            error = std::to_string(std::max(earlier, b.line)) + ": " + kChannelBusyWord +
                    " passes overlap those of line " + std::to_string(std::min(earlier, b.line));
            return false;
        }
        busy.push_back(b.span);
    }
    ScriptButtonSpans.Set(UnionOfButtonLines(buttonLines));
    ScriptBusySpans.Set(std::move(busy));
    HaveScript = true;
    return true;
}

bool LoadScriptFile(const std::string& path, std::string& error)
{
    const std::string named = "'" + path + "'";
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        error = "cannot read " + named + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    int readError = 0;
    const bool read = ReadUpTo(fd, kMaxScriptBytes, text, readError);
    close(fd);
    if (!read) {
        error = "cannot read " + named + ": " + std::strerror(readError);
        return false;
    }
    if (text.size() > kMaxScriptBytes) {
        error = named + " holds more than 64 MiB, more than a button script may";
        return false;
    }
    std::string lineError;
    if (!ParseScript(text, lineError)) {
        error = path + ":" + lineError;
        return false;
    }
    return true;
}

bool ScriptActive()
{
    return HaveScript;
}

uint32_t ScriptButtons(uint32_t pass)
{
    const Span* s = ScriptButtonSpans.Find(pass);
    return s ? s->value : 0;
}

bool ScriptChannelBusy(uint32_t pass, bool byClipLength)
{
    const Span* s = ScriptBusySpans.Find(pass);
    return s ? s->value != 0 : byClipLength;
}

void StartRecording(const std::string& path)
{
    RecordPath = path;
    RecordedButtons.clear();
    RecordedBusy.clear();
    RecordedUpTo = 0;
    Recording_ = true;
}

void RecordPass(uint32_t pass, uint32_t buttons, bool busy, bool byClipLength)
{
    if (!Recording_)
        return;
    AddToRuns(RecordedButtons, pass, buttons);
    if (busy != byClipLength)
        AddToRuns(RecordedBusy, pass, busy ? 1 : 0);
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
    if (!f) {
        ReportWriteFailure("recording", tmp, errno, RecordingNote());
        Recording_ = false;
        return;
    }
    errno = 0;
    std::fprintf(f, "# covert button recording\n");
    if (!RecordedBusy.empty())
        std::fprintf(f, "# %s lines: passes where channel 0 played otherwise than the clip lengths say\n",
                     kChannelBusyWord);
    // Both kinds of line in pass order.
    size_t b = 0, c = 0;
    while (b < RecordedButtons.size() || c < RecordedBusy.size()) {
        if (c >= RecordedBusy.size() || (b < RecordedButtons.size() && RecordedButtons[b].first <= RecordedBusy[c].first)) {
            const Span& r = RecordedButtons[b++];
            if (r.value)
                WriteRun(f, r, ButtonList(r.value));
        } else {
            const Span& r = RecordedBusy[c++];
            WriteRun(f, r, std::string(kChannelBusyWord) + (r.value ? " 1" : " 0"));
        }
    }
    int err = 0;
    if (std::ferror(f) || std::fflush(f) != 0 || fsync(fileno(f)) != 0)
        err = errno ? errno : EIO;
    if (std::fclose(f) != 0 && !err)
        err = errno;
    if (!err && std::rename(tmp.c_str(), RecordPath.c_str()) != 0)
        err = errno;
    if (err) {
        std::remove(tmp.c_str());
        ReportWriteFailure("recording", RecordPath, err, RecordingNote());
        Recording_ = false;
        return;
    }
    RecordedUpTo = RecordedButtons.empty() ? 0 : RecordedButtons.back().last + 1;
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

void ReportWriteFailure(const char* what, const std::string& path, int errorNumber, const std::string& note)
{
    if (std::find(FailedOutputs.begin(), FailedOutputs.end(), what) != FailedOutputs.end())
        return;
    FailedOutputs.push_back(what);
    std::fprintf(stderr, "covert: cannot write %s '%s': %s%s\n", what, path.c_str(), std::strerror(errorNumber),
                 note.c_str());
}

bool WriteFailed()
{
    return !FailedOutputs.empty();
}
