// covert_run.h -- running the real game headless from tests and reading its trace.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// One JSON line of the trace. Values are looked up by key at the top level.
struct TraceLine {
    std::string raw;
    // A top-level number (or boolean) by key; fails the current test if missing.
    long long Int(const std::string& key) const;
    // The raw JSON text of a top-level value (number, string with quotes, array, object).
    std::string Raw(const std::string& key) const;
    // A field of the "agent" object.
    long long Agent(const std::string& field) const;
    bool Has(const std::string& key) const;
};

struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
    std::vector<TraceLine> trace;
};

// Runs `covert --headless --trace <tmp> [--input <tmp script>] args...`.
// With an empty script no --input is given.
RunResult RunCovert(const std::vector<std::string>& args, const std::string& script = "");
// Runs the binary with exactly these arguments (no --headless or --trace added).
RunResult RunCovertRaw(const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {});

// The whole file, or "" when it cannot be read.
std::string ReadFile(const std::string& path);

// This test process's scratch directory, under the build's tests/tmp (or the
// COVERT_TEST_TMP environment variable): made on first use, removed at exit when every
// test passed, so runs leave nothing behind.
std::string ScratchDir();
// A fresh directory for this test in ScratchDir() (removed and made again on each call).
std::string TestTempDir();
// A fresh directory D holding D/data/; with `withBuiltData` every built data file is linked in.
std::string MakeDataDir(bool withBuiltData);

// A scene entry seen in a trace: the pass in which the scene was entered.
struct SceneEntered {
    long long pass;
    long long scene;
    bool operator==(const SceneEntered& o) const { return pass == o.pass && scene == o.scene; }
};
std::ostream& operator<<(std::ostream& os, const SceneEntered& e);
// Every scene entry of a run, in order. A scene's timer is 1 only after the pass that
// entered it (pass 0 shows scene 0 without entering it).
std::vector<SceneEntered> SceneEntries(const RunResult& r);

// Values of one key across the trace, in pass order.
std::vector<long long> Column(const std::vector<TraceLine>& trace, const std::string& key);
// Index of the first line whose `key` equals `value`, or -1.
int FirstPass(const std::vector<TraceLine>& trace, const std::string& key, long long value);
// How often the audio call `event` (raw, like ["effect",7]) occurs in passes [from, to).
int CountEvent(const std::vector<TraceLine>& trace, const std::string& event, size_t from = 0,
               size_t to = SIZE_MAX);
// The --trace-world record of entity `index` in a line, or "" when it is not in use.
std::string TraceEntity(const TraceLine& line, int index);
// Splits a JSON array of objects or arrays into its elements' raw text.
std::vector<std::string> JsonElements(const std::string& array);
// A number field of a raw JSON object.
long long JsonField(const std::string& object, const std::string& field);
