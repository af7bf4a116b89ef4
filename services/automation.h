// automation.h -- what the automation interface feeds into a pass and takes out of it:
// the button script that stands in for the buttons (and, where it says so, for the
// sound card's ChannelBusy), the recording of every poll, the audio calls of the pass
// for its trace line, and whether an output could not be written. Called by a pass's
// input (services/pass_input) and audio; set up and read by the program's options and
// trace.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A decimal number of at most 10 digits that fits 32 bits (script passes, option values).
bool ParseUnsigned(const std::string& s, uint32_t& out);

// Button scripts: lines of F or F-G (inclusive pass numbers) and button names, or
// F or F-G and "ChannelBusy 0" / "ChannelBusy 1".
// Parses script text; on error returns false with "N: message" (N the line) in `error`.
// A UTF-8 byte-order mark at the start is passed over.
bool ParseScript(const std::string& text, std::string& error);
// The same, for text that comes in pieces (cut anywhere): Feed each, then Finish, which
// makes the script the one in use or gives the error. Memory grows with the spans the
// script makes, not with its length.
class ScriptReader {
public:
    ScriptReader();
    ~ScriptReader();
    ScriptReader(const ScriptReader&) = delete;
    ScriptReader& operator=(const ScriptReader&) = delete;
    void Feed(const char* bytes, size_t n);
    bool Finish(std::string& error);

private:
    struct Held;
    struct BusyLine {
        struct {
            uint32_t first, last, value;
        } span;
        int line;
    };
    enum class State { kRange, kButtons, kBusyValue, kBusyDone };
    void Take(char c);
    void EndToken();
    void EndLine();
    void Fail(const std::string& message);

    std::unique_ptr<Held> held_;
    std::vector<BusyLine> busy_;
    std::string pending_;  // the first bytes, while they may be a byte-order mark
    size_t offset_ = 0;
    std::string token_;  // the word being read, its first bytes only
    bool inToken_ = false;
    bool inComment_ = false;
    State state_ = State::kRange;
    uint32_t first_ = 0, last_ = 0, buttons_ = 0;
    int line_ = 1;
    std::string error_;
};
// The buttons of an 18-bit mask by their script names, joined by '+' ("RIGHT+A").
std::string ButtonList(uint32_t buttons);
// Reads the script file whole and parses it; on error false with a message that names
// the file ("cannot read 'FILE': reason", "FILE:N: message", or the size limit).
// The cap keeps the worst case, a line per pass each its own span, within what the
// handheld (64 MB in all) can hold beside the game.
constexpr size_t kMaxScriptBytes = 8u << 20;
bool LoadScriptFile(const std::string& path, std::string& error);
bool ScriptActive();
// The buttons down at the poll of `pass`: the union of the lines that cover it. Passes
// asked for in rising order cost constant time each.
uint32_t ScriptButtons(uint32_t pass);
// ChannelBusy at the end of the presentation of `pass`: the script's value where a
// line gives one, else `byClipLength`.
bool ScriptChannelBusy(uint32_t pass, bool byClipLength);

// Recording: StartRecording names the file; RecordPass is called once a pass with the
// 18-bit button mask of its poll, the ChannelBusy it saw and what the clip-length clock
// says (a ChannelBusy line is written where they differ); FlushRecording adds to the file
// the lines that can no longer change (made under a name of its own and renamed into place
// the first time, appended to afterwards, so the file under its name is whole at every
// moment and each flush costs what it adds); StopRecording writes the rest and ends it.
void StartRecording(const std::string& path);
void RecordPass(uint32_t pass, uint32_t buttons, bool busy, bool byClipLength);
void FlushRecording();
void StopRecording();

// Audio calls of the current pass, kept only while a trace is written.
using TraceEventEntry = std::pair<const char*, int>;
void CollectTraceEvents(bool on);
void TraceEvent(const char* kind, int value);
const std::vector<TraceEventEntry>& PassEvents();
void ClearPassEvents();

// An output of the run (trace, recording, screenshot) that could not be written:
// reported once per `what` on standard error with the path and the system's reason; the
// run then ends after its current pass with a non-zero status. `note` ends the message.
void ReportWriteFailure(const char* what, const std::string& path, int errorNumber,
                        const std::string& note = std::string());
bool WriteFailed();

// No script, no recording, no events, no failed output: the state at start-up.
void ResetAutomation();
