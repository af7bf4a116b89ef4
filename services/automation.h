// automation.h -- what the automation interface feeds into a pass and takes out of it:
// the button script that stands in for the buttons, the recording of every poll, and
// the audio calls of the pass for its trace line. Called by input and audio; set up and
// read by the program's options and trace.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A decimal number of at most 10 digits that fits 32 bits (script passes, option values).
bool ParseUnsigned(const std::string& s, uint32_t& out);

// Button scripts: F or F-G (inclusive pass numbers) and button names.
// Parses script text; on error returns false with "line N: message" in `error`.
bool ParseScript(const std::string& text, std::string& error);
bool ScriptActive();
uint32_t ScriptButtons(uint32_t pass);

// Recording: StartRecording names the file; RecordPoll is called at every poll with the
// 18-bit button mask; FlushRecording writes the recording so far under its name,
// atomically; StopRecording writes it a last time and ends it.
void StartRecording(const std::string& path);
void RecordPoll(uint32_t pass, uint32_t buttons);
void FlushRecording();
void StopRecording();

// Audio calls of the current pass, kept only while a trace is written.
using TraceEventEntry = std::pair<const char*, int>;
void CollectTraceEvents(bool on);
void TraceEvent(const char* kind, int value);
const std::vector<TraceEventEntry>& PassEvents();
void ClearPassEvents();
