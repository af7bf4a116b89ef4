// automation.cpp -- button scripts, the recording of every poll, the audio calls of a
// pass for the trace, and failed writes of the run's outputs.
#include "services/automation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/quote.h"
#include "base/renew.h"
#include "device/device.h"

namespace {

const char* const kButtonNames[kHandheldButtons] = {
    "UP",     "UPLEFT", "LEFT", "DOWNLEFT", "DOWN", "DOWNRIGHT", "RIGHT", "UPRIGHT", "START",
    "SELECT", "L",      "R",    "A",        "B",    "X",         "Y",     "VOLUP",   "VOLDOWN",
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
    // The spans must already be sorted and disjoint, because Find searches them by their last pass
    // and checks a single candidate. The cursor goes back to 0 since its old position means
    // nothing in the new list.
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
        // The span at the cursor ends at or after `pass` but may start later. With spans 10-20 and
        // 30-40, pass 25 moves the cursor to the second span and yields nullptr, as 30 is past 25.
        if (cursor_ < spans_.size() && spans_[cursor_].first <= pass)
            return &spans_[cursor_];
        return nullptr;
    }

private:
    std::vector<Span> spans_;
    size_t cursor_ = 0;
};

// The run's automation: the button script, the recording, the audio calls of the pass,
// the outputs that failed. One value, renewed by ResetAutomation.
struct AutomationState {
    Timeline ScriptButtonSpans;
    Timeline ScriptBusySpans;
    bool HaveScript = false;
    // Recording: runs of identical polls, and runs of passes whose ChannelBusy differed
    // from the clip-length clock.
    std::vector<Span> RecordedButtons;
    std::vector<Span> RecordedBusy;
    bool Recording = false;
    std::string RecordPath;
    // The file under RecordPath once it has been made (-1 before), how many of its bytes
    // are whole lines, and how many runs of each list it holds.
    int RecordFd = -1;
    off_t RecordedBytes = 0;
    size_t ButtonRunsWritten = 0;
    size_t BusyRunsWritten = 0;
    bool BusyNoteWritten = false;
    uint32_t RecordedUpTo = 0;  // the passes the file under RecordPath holds: 0 .. this - 1
    uint32_t LastRecordedPass = 0;
    bool AnyPassRecorded = false;
    bool CollectingEvents = false;
    std::vector<TraceEventEntry> Events;
    std::vector<std::string> FailedOutputs;
};
AutomationState gAutomation;

// What a failed write leaves under the recording's name.
std::string RecordingNote()
{
    return gAutomation.RecordedUpTo > 0
               ? " (the file holds passes 0-" + std::to_string(gAutomation.RecordedUpTo - 1) +
                     " only)"
               : " (no recording was written)";
}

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

// Appends `pass` to a list of runs, extending the last run when it goes on with the same value.
void AddToRuns(std::vector<Span>& runs, uint32_t pass, uint32_t value)
{
    // A skipped pass starts a new run even if the value is the same: passes 5, 6, 7 and 9 give 5-7
    // and 9.
    if (!runs.empty() && runs.back().value == value && runs.back().last + 1 == pass)
        runs.back().last = pass;
    else
        runs.push_back({pass, pass, value});
}

}  // namespace

bool ParseUnsigned(const std::string& s, uint32_t& out)
{
    // Ten digits reach at most 9999999999, which cannot overflow the 64-bit sum, so one range
    // check after the loop is enough. Leading zeros count as digits, signs and blanks are refused,
    // and `out` is left alone on failure.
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

// The reader keeps, for each button, the passes it is held as disjoint intervals in
// rising order while the lines come in order (a line that overlaps or touches the last
// interval extends it), and sorts and joins them at the end when they did not. So a
// script costs memory in proportion to the spans it makes, not to its length: a
// recording of a long session, or the same line a million times, stays small.
struct ScriptReader::Held {
    struct Interval {
        uint32_t first;
        uint32_t last;
    };
    std::vector<Interval> intervals[kHandheldButtons];
    bool inOrder[kHandheldButtons];
    Held() { std::fill(std::begin(inOrder), std::end(inOrder), true); }

    void Add(uint32_t first, uint32_t last, uint32_t buttons)
    {
        for (int b = 0; b < kHandheldButtons; ++b) {
            if (!(buttons & (1u << b)))
                continue;
            std::vector<Interval>& v = intervals[b];
            if (!v.empty() && first >= v.back().first &&
                first <= static_cast<uint64_t>(v.back().last) + 1) {
                v.back().last = std::max(v.back().last, last);
                continue;
            }
            if (!v.empty() && first < v.back().first)
                inOrder[b] = false;
            v.push_back({first, last});
        }
    }

    // Each button's intervals sorted and joined where they overlap or touch.
    void Normalise()
    {
        for (int b = 0; b < kHandheldButtons; ++b) {
            std::vector<Interval>& v = intervals[b];
            if (inOrder[b])
                continue;
            std::sort(v.begin(), v.end(),
                      [](const Interval& x, const Interval& y) { return x.first < y.first; });
            size_t kept = 0;
            for (size_t i = 1; i < v.size(); ++i) {
                if (v[i].first <= static_cast<uint64_t>(v[kept].last) + 1)
                    v[kept].last = std::max(v[kept].last, v[i].last);
                else
                    v[++kept] = v[i];
            }
            v.resize(v.empty() ? 0 : kept + 1);
            v.shrink_to_fit();
        }
    }

    // The union as disjoint spans: a sweep over the passes where some button's interval
    // starts or ends.
    std::vector<Span> Spans()
    {
        Normalise();
        size_t at[kHandheldButtons] = {};
        std::vector<Span> spans;
        constexpr uint64_t kNever = uint64_t(1) << 33;
        uint32_t down = 0;
        uint64_t from = 0;
        for (;;) {
            // The next pass where a button goes down or comes up.
            uint64_t next = kNever;
            for (int b = 0; b < kHandheldButtons; ++b) {
                if (at[b] >= intervals[b].size())
                    continue;
                const Interval& i = intervals[b][at[b]];
                next =
                    std::min(next, (down >> b) & 1u ? static_cast<uint64_t>(i.last) + 1 : i.first);
            }
            if (down && next > from) {
                const uint32_t last = static_cast<uint32_t>(next - 1);
                if (!spans.empty() && spans.back().value == down &&
                    static_cast<uint64_t>(spans.back().last) + 1 == from)
                    spans.back().last = last;
                else
                    spans.push_back({static_cast<uint32_t>(from), last, down});
            }
            if (next == kNever)
                break;
            for (int b = 0; b < kHandheldButtons; ++b) {
                if (at[b] >= intervals[b].size())
                    continue;
                const Interval& i = intervals[b][at[b]];
                if ((down >> b) & 1u) {
                    if (static_cast<uint64_t>(i.last) + 1 == next) {
                        down &= ~(1u << b);
                        ++at[b];
                    }
                } else if (i.first == next) {
                    down |= 1u << b;
                }
            }
            from = next;
        }
        for (std::vector<Interval>& v : intervals)
            std::vector<Interval>().swap(v);
        return spans;
    }
};

ScriptReader::ScriptReader() : held_(new Held) {}
ScriptReader::~ScriptReader() = default;

namespace {

constexpr size_t kTokenKept = 44;  // enough to quote 40 bytes and show that more followed
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '+';
}

}  // namespace

void ScriptReader::Feed(const char* bytes, size_t n)
{
    for (size_t i = 0; i < n && error_.empty(); ++i) {
        // Editors on some systems begin a text file with a UTF-8 byte-order mark: it is
        // no part of the script (as in the settings file).
        if (offset_ < 3) {
            pending_ += bytes[i];
            ++offset_;
            if (pending_ == kByteOrderMark) {
                pending_.clear();
            } else if (pending_.compare(0, pending_.size(), kByteOrderMark, pending_.size()) != 0) {
                std::string replay;
                replay.swap(pending_);
                offset_ = 3;
                for (char c : replay)
                    Take(c);
            }
            continue;
        }
        Take(bytes[i]);
    }
}

void ScriptReader::Take(char c)
{
    if (!error_.empty())
        return;
    if (c == '\n') {
        EndToken();
        EndLine();
        return;
    }
    if (inComment_)
        return;
    if (c == '#') {
        EndToken();
        inComment_ = true;
        return;
    }
    if (IsSeparator(c)) {
        EndToken();
        return;
    }
    if (token_.size() < kTokenKept)
        token_ += c;
    inToken_ = true;
}

void ScriptReader::Fail(const std::string& message)
{
    if (error_.empty())
        error_ = std::to_string(line_) + ": " + message;
}

void ScriptReader::EndToken()
{
    if (!inToken_)
        return;
    inToken_ = false;
    std::string word;
    word.swap(token_);
    static const std::string busyWord = Upper(kChannelBusyWord);
    switch (state_) {
    case State::kRange: {
        const size_t dash = word.find('-');
        bool ok;
        if (dash == std::string::npos) {
            ok = ParseUnsigned(word, first_);
            last_ = first_;
        } else {
            ok = ParseUnsigned(word.substr(0, dash), first_) &&
                 ParseUnsigned(word.substr(dash + 1), last_) && first_ <= last_;
        }
        if (!ok)
            return Fail("bad pass or range " + QuoteForMessage(word));
        buttons_ = 0;
        state_ = State::kButtons;
        return;
    }
    case State::kButtons: {
        if (Upper(word) == busyWord) {
            if (buttons_)
                return Fail(std::string("'") + kChannelBusyWord +
                            "' cannot share a line with buttons");
            state_ = State::kBusyValue;
            return;
        }
        const int b = ButtonByName(word);
        if (b < 0)
            return Fail("unknown button " + QuoteForMessage(word));
        buttons_ |= 1u << b;
        return;
    }
    case State::kBusyValue:
        if (word != "0" && word != "1")
            return Fail(std::string("'") + kChannelBusyWord +
                        "' needs 0 or 1 and nothing after it");
        busy_.push_back({{first_, last_, word == "1" ? 1u : 0u}, line_});
        state_ = State::kBusyDone;
        return;
    case State::kBusyDone:
        return Fail(std::string("'") + kChannelBusyWord + "' needs 0 or 1 and nothing after it");
    }
}

void ScriptReader::EndLine()
{
    if (state_ == State::kBusyValue)
        Fail(std::string("'") + kChannelBusyWord + "' needs 0 or 1 and nothing after it");
    if (state_ == State::kButtons && buttons_)
        held_->Add(first_, last_, buttons_);
    state_ = State::kRange;
    inComment_ = false;
    ++line_;
}

bool ScriptReader::Finish(std::string& error)
{
    gAutomation.ScriptButtonSpans.Clear();
    gAutomation.ScriptBusySpans.Clear();
    gAutomation.HaveScript = false;
    if (offset_ < 3) {
        // Shorter than a byte-order mark: whatever came is text.
        std::string replay;
        replay.swap(pending_);
        offset_ = 3;
        for (char c : replay)
            Take(c);
    }
    if (error_.empty() && (inToken_ || state_ != State::kRange || inComment_)) {
        // The last line had no newline.
        EndToken();
        if (error_.empty())
            EndLine();
    }
    if (!error_.empty()) {
        error = error_;
        return false;
    }
    // ChannelBusy lines may not overlap: two answers for one pass would be a guess.
    std::stable_sort(busy_.begin(), busy_.end(), [](const BusyLine& a, const BusyLine& b) {
        return a.span.first < b.span.first;
    });
    std::vector<Span> busy;
    busy.reserve(busy_.size());
    for (size_t k = 0; k < busy_.size(); ++k) {
        const BusyLine& b = busy_[k];
        // Sorted by first pass, a line overlaps an earlier one only if it overlaps the last.
        if (k > 0 && b.span.first <= busy_[k - 1].span.last) {
            const int earlier = busy_[k - 1].line;
            error = std::to_string(std::max(earlier, b.line)) + ": " + kChannelBusyWord +
                    " passes overlap those of line " + std::to_string(std::min(earlier, b.line));
            return false;
        }
        busy.push_back({b.span.first, b.span.last, b.span.value});
    }
    std::vector<BusyLine>().swap(busy_);
    gAutomation.ScriptButtonSpans.Set(held_->Spans());
    gAutomation.ScriptBusySpans.Set(std::move(busy));
    gAutomation.HaveScript = true;
    return true;
}

bool ParseScript(const std::string& text, std::string& error)
{
    ScriptReader reader;
    reader.Feed(text.data(), text.size());
    return reader.Finish(error);
}

bool LoadScriptFile(const std::string& path, std::string& error)
{
    const std::string named = "'" + path + "'";
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        error = "cannot read " + named + ": " + std::strerror(errno);
        return false;
    }
    // Read and parsed a piece at a time: the text is never held whole.
    ScriptReader reader;
    std::vector<char> piece(65536);
    size_t total = 0;
    for (;;) {
        const ssize_t n = read(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = "cannot read " + named + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        total += static_cast<size_t>(n);
        if (total > kMaxScriptBytes) {
            close(fd);
            error = named + " holds more than " + std::to_string(kMaxScriptBytes >> 20) +
                    " MiB, more than a button script may";
            return false;
        }
        reader.Feed(piece.data(), static_cast<size_t>(n));
    }
    close(fd);
    std::string lineError;
    if (!reader.Finish(lineError)) {
        error = path + ":" + lineError;
        return false;
    }
    return true;
}

bool ScriptActive()
{
    return gAutomation.HaveScript;
}

uint32_t ScriptButtons(uint32_t pass)
{
    const Span* s = gAutomation.ScriptButtonSpans.Find(pass);
    return s ? s->value : 0;
}

bool ScriptChannelBusy(uint32_t pass, bool byClipLength)
{
    const Span* s = gAutomation.ScriptBusySpans.Find(pass);
    return s ? s->value != 0 : byClipLength;
}

void StartRecording(const std::string& path)
{
    if (gAutomation.RecordFd >= 0)
        close(gAutomation.RecordFd);
    gAutomation.RecordPath = path;
    gAutomation.RecordedButtons.clear();
    gAutomation.RecordedBusy.clear();
    gAutomation.RecordFd = -1;
    gAutomation.RecordedBytes = 0;
    gAutomation.ButtonRunsWritten = 0;
    gAutomation.BusyRunsWritten = 0;
    gAutomation.BusyNoteWritten = false;
    gAutomation.RecordedUpTo = 0;
    gAutomation.AnyPassRecorded = false;
    gAutomation.Recording = true;
}

void RecordPass(uint32_t pass, uint32_t buttons, bool busy, bool byClipLength)
{
    if (!gAutomation.Recording)
        return;
    AddToRuns(gAutomation.RecordedButtons, pass, buttons);
    gAutomation.LastRecordedPass = pass;
    gAutomation.AnyPassRecorded = true;
    if (busy != byClipLength)
        AddToRuns(gAutomation.RecordedBusy, pass, busy ? 1 : 0);
    // Keep the file on disk current, so a crash loses at most a few seconds.
    if (pass % 250 == 249)
        FlushRecording();
}

namespace {

// Writes all of `text` at the end of fd; the errno of a failure, else 0.
int WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

std::string RunLine(const Span& r, const std::string& what)
{
    char range[32];
    if (r.first == r.last)
        std::snprintf(range, sizeof range, "%u ", r.first);
    else
        std::snprintf(range, sizeof range, "%u-%u ", r.first, r.last);
    return range + what + "\n";
}

// The lines of the runs that can no longer change, in pass order. A run still growing
// (the one the last pass belongs to) and every run from its first pass on wait for a
// later flush, so the file stays in pass order; at the end (`all`) everything goes.
// `upTo` is then the first pass the file does not yet hold.
std::string NewLines(bool all, uint32_t& upTo)
{
    uint64_t limit =
        gAutomation.AnyPassRecorded ? static_cast<uint64_t>(gAutomation.LastRecordedPass) + 1 : 0;
    if (!all) {
        // Buttons up is no line, so a run of them held open costs nothing.
        if (!gAutomation.RecordedButtons.empty() && gAutomation.RecordedButtons.back().value &&
            gAutomation.RecordedButtons.back().last == gAutomation.LastRecordedPass)
            limit = std::min<uint64_t>(limit, gAutomation.RecordedButtons.back().first);
        if (!gAutomation.RecordedBusy.empty() &&
            gAutomation.RecordedBusy.back().last == gAutomation.LastRecordedPass)
            limit = std::min<uint64_t>(limit, gAutomation.RecordedBusy.back().first);
    }
    std::string out;
    size_t& b = gAutomation.ButtonRunsWritten;
    size_t& c = gAutomation.BusyRunsWritten;
    for (;;) {
        const bool button = b < gAutomation.RecordedButtons.size() &&
                            (all || gAutomation.RecordedButtons[b].first < limit);
        const bool busy = c < gAutomation.RecordedBusy.size() &&
                          (all || gAutomation.RecordedBusy[c].first < limit);
        if (!button && !busy)
            break;
        if (button &&
            (!busy || gAutomation.RecordedButtons[b].first <= gAutomation.RecordedBusy[c].first)) {
            const Span& r = gAutomation.RecordedButtons[b++];
            if (r.value)
                out += RunLine(r, ButtonList(r.value));
        } else {
            const Span& r = gAutomation.RecordedBusy[c++];
            if (!gAutomation.BusyNoteWritten) {
                out +=
                    std::string("# ") + kChannelBusyWord +
                    " lines: passes where channel 0 played otherwise than the clip lengths say\n";
                gAutomation.BusyNoteWritten = true;
            }
            out += RunLine(r, std::string(kChannelBusyWord) + (r.value ? " 1" : " 0"));
        }
    }
    upTo = static_cast<uint32_t>(std::min<uint64_t>(limit, UINT32_MAX));
    return out;
}

// The file is made under a name of its own beside RecordPath, written and synced whole,
// then renamed over RecordPath; from then on each flush appends the lines that are new
// and syncs them, so a flush costs what it adds. What is under RecordPath is therefore
// always a whole recording: a write that fails is cut back to the last whole line.
void WriteRecording(bool all)
{
    if (!gAutomation.Recording)
        return;
    const size_t buttonsBefore = gAutomation.ButtonRunsWritten,
                 busyBefore = gAutomation.BusyRunsWritten;
    const bool noteBefore = gAutomation.BusyNoteWritten;
    uint32_t upTo = 0;
    std::string text = NewLines(all, upTo);
    int err = 0;
    if (gAutomation.RecordFd < 0) {
        text = "# covert button recording\n" + text;
        std::string tmp = gAutomation.RecordPath + ".XXXXXX";
        const int fd = mkstemp(&tmp[0]);
        if (fd < 0) {
            ReportWriteFailure("recording", gAutomation.RecordPath, errno, RecordingNote());
            gAutomation.Recording = false;
            return;
        }
        // mkstemp makes the file for its owner alone; a recording is an ordinary file,
        // as the umask makes one (and always the owner's to read and write: Emscripten's
        // umask masks every bit).
        const mode_t mask = umask(0);
        umask(mask);
        if (fchmod(fd, (0666 & ~mask) | 0600) != 0 || (err = WriteAll(fd, text)) != 0 ||
            fsync(fd) != 0 || rename(tmp.c_str(), gAutomation.RecordPath.c_str()) != 0) {
            if (!err)
                err = errno;
            close(fd);
            unlink(tmp.c_str());
            ReportWriteFailure("recording", gAutomation.RecordPath, err, RecordingNote());
            gAutomation.Recording = false;
            return;
        }
        gAutomation.RecordFd = fd;
        gAutomation.RecordedBytes = static_cast<off_t>(text.size());
        gAutomation.RecordedUpTo = upTo;
        return;
    }
    if (text.empty()) {
        gAutomation.RecordedUpTo = upTo;
        return;
    }
    err = WriteAll(gAutomation.RecordFd, text);
    if (!err && fdatasync(gAutomation.RecordFd) != 0)
        err = errno;
    if (err) {
        // Back to the last whole line, so the file still replays.
        if (ftruncate(gAutomation.RecordFd, gAutomation.RecordedBytes) == 0)
            fdatasync(gAutomation.RecordFd);
        gAutomation.ButtonRunsWritten = buttonsBefore;
        gAutomation.BusyRunsWritten = busyBefore;
        gAutomation.BusyNoteWritten = noteBefore;
        ReportWriteFailure("recording", gAutomation.RecordPath, err, RecordingNote());
        close(gAutomation.RecordFd);
        gAutomation.RecordFd = -1;
        gAutomation.Recording = false;
        return;
    }
    gAutomation.RecordedBytes += static_cast<off_t>(text.size());
    gAutomation.RecordedUpTo = upTo;
}

}  // namespace

void FlushRecording()
{
    WriteRecording(false);
}

void StopRecording()
{
    WriteRecording(true);
    if (gAutomation.RecordFd >= 0)
        close(gAutomation.RecordFd);
    gAutomation.RecordFd = -1;
    gAutomation.Recording = false;
}

void CollectTraceEvents(bool on)
{
    gAutomation.CollectingEvents = on;
}

void TraceEvent(const char* kind, int value)
{
    if (gAutomation.CollectingEvents)
        gAutomation.Events.emplace_back(kind, value);
}

const std::vector<TraceEventEntry>& PassEvents()
{
    return gAutomation.Events;
}

void ClearPassEvents()
{
    gAutomation.Events.clear();
}

void ReportWriteFailure(const char* what, const std::string& path, int errorNumber,
                        const std::string& note)
{
    if (std::find(gAutomation.FailedOutputs.begin(), gAutomation.FailedOutputs.end(), what) !=
        gAutomation.FailedOutputs.end())
        return;
    gAutomation.FailedOutputs.push_back(what);
    std::fprintf(stderr, "covert: cannot write %s '%s': %s%s\n", what, path.c_str(),
                 std::strerror(errorNumber), note.c_str());
}

void ResetAutomation()
{
    if (gAutomation.RecordFd >= 0)
        close(gAutomation.RecordFd);
    Renew(gAutomation);
}

bool WriteFailed()
{
    return !gAutomation.FailedOutputs.empty();
}
