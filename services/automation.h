// automation.h -- what the automation interface feeds into a pass and takes out of it:
// the button script that stands in for the buttons (and, where it says so, for the
// sound card's ChannelBusy), the recording of every poll, the audio calls of the pass
// for its trace line, and whether an output could not be written. Called by a pass's
// input (services/pass_input) and audio; set up and read by the program's options and
// trace.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A decimal number of at most 10 digits that fits 32 bits (script passes, option values).
bool ParseUnsigned(const std::string& s, uint32_t& out);

// Button scripts: lines of F or F-G (inclusive pass numbers) and button names, or
// F or F-G and "ChannelBusy 0" / "ChannelBusy 1".
// Parses script text; on error returns false with "N: message" (N the line) in `error`.
bool ParseScript(const std::string& text, std::string& error);
// The buttons of an 18-bit mask by their script names, joined by '+' ("RIGHT+A").
std::string ButtonList(uint32_t buttons);
// Reads the script file whole and parses it; on error false with a message that names
// the file ("cannot read 'FILE': reason", "FILE:N: message", or the size limit).
constexpr size_t kMaxScriptBytes = 64u << 20;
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
// says (a ChannelBusy line is written where they differ); FlushRecording writes the
// recording so far under its name, atomically; StopRecording writes it a last time and
// ends it.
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
