// covert_run.cpp -- spawning the game, collecting its output and parsing trace lines.
#include "covert_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Starts the game binary through the shell, gathers its exit status and output, and reads values
// out of its JSON trace by scanning the text. RunCovert adds the headless and trace options,
// passes the run to RunCovertRaw and then splits the trace file into TraceLine records. Lookups on
// those records go through FindMember, which steps over unwanted values with SkipValue. Files live
// in the directory ScratchDir makes on first use, under names numbered by one shared counter. A
// failed lookup or a directory that cannot be made is reported as a test failure without ending
// the test.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

// Skips one JSON value starting at pos; returns the position after it.
size_t SkipValue(const std::string& s, size_t pos)
{
    if (pos >= s.size())
        return pos;
    const char c = s[pos];
    if (c == '"') {
        ++pos;
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string.
        while (pos < s.size() && s[pos] != '"') {
            if (s[pos] == '\\')
                ++pos;
            ++pos;
        }
        return pos + 1;
    }
    if (c == '{' || c == '[') {
        // One depth serves both bracket kinds, and brackets inside strings are not counted. For
        // [["speech",0]] the depth goes 1, 2, 1, 0, and the result is the position after the last
        // bracket.
        int depth = 0;
        bool inString = false;
        for (; pos < s.size(); ++pos) {
            const char d = s[pos];
            if (inString) {
                if (d == '\\')
                    ++pos;
                else if (d == '"')
                    inString = false;
                continue;
            }
            if (d == '"')
                inString = true;
            else if (d == '{' || d == '[')
                ++depth;
            else if (d == '}' || d == ']') {
                if (--depth == 0)
                    return pos + 1;
            }
        }
        return pos;
    }
    // Numbers, true, false and null run up to the next comma or closing bracket, which is left for
    // the caller.
    while (pos < s.size() && s[pos] != ',' && s[pos] != '}' && s[pos] != ']')
        ++pos;
    return pos;
}

// Finds the raw text of `key` among the members of the object that starts at `start`.
bool FindMember(const std::string& s, const std::string& key, std::string& value)
{
    size_t pos = s.find('{');
    if (pos == std::string::npos)
        return false;
    ++pos;
    // SkipValue jumps over nested objects and arrays whole, so a key inside "agent" is never taken
    // for a top-level one. When the key is absent, value stays as the caller set it.
    while (pos < s.size()) {
        while (pos < s.size() && (s[pos] == ',' || s[pos] == ' '))
            ++pos;
        if (pos >= s.size() || s[pos] != '"')
            return false;
        const size_t keyEnd = s.find('"', pos + 1);
        const std::string name = s.substr(pos + 1, keyEnd - pos - 1);
        // Relies on compact JSON with no space around the colon. In {"a":5} the closing quote is
        // at 3, so the value starts at 5 and ends at 6.
        pos = keyEnd + 2;  // past the quote and the colon
        const size_t end = SkipValue(s, pos);
        if (name == key) {
            value = s.substr(pos, end - pos);
            return true;
        }
        pos = end;
        if (pos < s.size() && s[pos] == '}')
            return false;
    }
    return false;
}

// Booleans become 1 and 0 so that flags compare like numbers. Other text is read as a decimal up
// to the first character that does not fit, so 12.7 gives 12 and a quoted string gives 0.
long long ToNumber(const std::string& v)
{
    if (v == "true")
        return 1;
    if (v == "false")
        return 0;
    return std::strtoll(v.c_str(), nullptr, 10);
}

// Makes one shell word in which nothing is expanded. An inner quote closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Shared by data directories, output files and trace files, so each name within the process gets
// its own number.
std::atomic<int> RunCounter{0};
// The process that made the scratch directory; ScratchDir sets it before registering the exit
// handler.
pid_t ScratchOwner = 0;

// Removes this process's scratch directory at exit once every test has passed; a failed
// run keeps its files for a look and says where they are. A forked child leaves it alone.
void RemoveScratchDir()
{
    // A child forked after ScratchDir ran inherits the exit handler and would otherwise delete
    // files its parent still uses.
    if (getpid() != ScratchOwner)
        return;
    const std::string dir = ScratchDir();
    const testing::UnitTest* unit = testing::UnitTest::GetInstance();
    if (unit->Passed()) {
        const std::string cmd = "rm -rf " + Quote(dir);
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "cannot remove %s\n", dir.c_str());
    } else {
        std::fprintf(stderr, "test files kept in %s\n", dir.c_str());
    }
}

}  // namespace

std::string ScratchDir()
{
    // Never destroyed: the exit handler below still needs it.
    static const std::string* const dir = new std::string([] {
        const char* root = std::getenv("COVERT_TEST_TMP");
        std::string d = root && *root ? root : COVERT_TEST_TMP;
        d += "/" + std::to_string(getpid());
        // The process id keeps test programs running side by side apart. Ids are reused, so files
        // kept by an earlier failed run may be there and are cleared first.
        const std::string cmd = "rm -rf " + Quote(d) + " && mkdir -p " + Quote(d);
        if (std::system(cmd.c_str()) != 0)
            ADD_FAILURE() << "cannot make " << d;
        ScratchOwner = getpid();
        std::atexit(RemoveScratchDir);
        return d;
    }());
    return *dir;
}

long long TraceLine::Int(const std::string& key) const
{
    std::string v;
    if (!FindMember(raw, key, v)) {
        ADD_FAILURE() << "trace line has no key " << key;
        // ADD_FAILURE lets the test run on, so some number has to be returned.
        return -999999;
    }
    return ToNumber(v);
}

std::string TraceLine::Raw(const std::string& key) const
{
    std::string v;
    if (!FindMember(raw, key, v))
        ADD_FAILURE() << "trace line has no key " << key;
    return v;
}

bool TraceLine::Has(const std::string& key) const
{
    std::string v;
    return FindMember(raw, key, v);
}

long long TraceLine::Agent(const std::string& field) const
{
    // Two lookups: the first cuts out the agent object's text, the second searches only that.
    return JsonField(Raw("agent"), field);
}

long long JsonField(const std::string& object, const std::string& field)
{
    std::string v;
    if (!FindMember(object, field, v)) {
        ADD_FAILURE() << "object has no field " << field << ": " << object;
        return -999999;
    }
    return ToNumber(v);
}

std::vector<std::string> JsonElements(const std::string& array)
{
    std::vector<std::string> out;
    size_t pos = array.find('[');
    if (pos == std::string::npos)
        return out;
    ++pos;
    // Elements are copied as raw text, nested ones whole: [["speech",0]] yields the single element
    // ["speech",0], and [] yields none.
    while (pos < array.size() && array[pos] != ']') {
        if (array[pos] == ',' || array[pos] == ' ') {
            ++pos;
            continue;
        }
        const size_t end = SkipValue(array, pos);
        out.push_back(array.substr(pos, end - pos));
        pos = end;
    }
    return out;
}

std::ostream& operator<<(std::ostream& os, const SceneEntered& e)
{
    return os << "{pass " << e.pass << ", scene " << e.scene << "}";
}

std::vector<SceneEntered> SceneEntries(const RunResult& r)
{
    std::vector<SceneEntered> out;
    for (size_t p = 1; p < r.trace.size(); ++p)
        if (r.trace[p].Int("SceneTimer") == 1)
            out.push_back({r.trace[p].Int("FrameCounter"), r.trace[p].Int("CurrentScene")});
    return out;
}

int CountEvent(const std::vector<TraceLine>& trace, const std::string& event, size_t from,
               size_t to)
{
    int n = 0;
    for (size_t pass = from; pass < to && pass < trace.size(); ++pass)
        for (const std::string& e : JsonElements(trace[pass].Raw("events")))
            n += e == event;
    return n;
}

std::string TraceEntity(const TraceLine& line, int index)
{
    for (const std::string& e : JsonElements(line.Raw("entities")))
        if (JsonField(e, "index") == index)
            return e;
    return "";
}

std::vector<long long> Column(const std::vector<TraceLine>& trace, const std::string& key)
{
    std::vector<long long> out;
    out.reserve(trace.size());
    for (const TraceLine& line : trace)
        out.push_back(line.Int(key));
    return out;
}

int FirstPass(const std::vector<TraceLine>& trace, const std::string& key, long long value)
{
    for (size_t i = 0; i < trace.size(); ++i)
        if (trace[i].Int(key) == value)
            return static_cast<int>(i);
    return -1;
}

std::string TestTempDir()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "global";
    // Names of parameterized tests contain slashes, which would turn into nested directories:
    // Sizes/Case.Fits/0 becomes Sizes_Case.Fits_0.
    for (char& c : name)
        if (c == '/')
            c = '_';
    const std::string dir = ScratchDir() + "/" + name;
    const std::string cmd = "rm -rf " + Quote(dir) + " && mkdir -p " + Quote(dir);
    if (std::system(cmd.c_str()) != 0)
        ADD_FAILURE() << "cannot make " << dir;
    return dir;
}

std::string MakeDataDir(bool withBuiltData)
{
    // TestTempDir empties this test's directory on each call, so a root made earlier in the same
    // test is gone afterwards. Finish with one before asking for the next.
    const std::string dir = TestTempDir() + "/root" + std::to_string(RunCounter++);
    std::string cmd = "mkdir -p " + Quote(dir + "/data");
    // The star stays outside the quotes so that the shell expands it. The files are links to the
    // built data, so a test must remove a link before writing its own file there. The final true
    // keeps a last entry that is not a plain file from failing the command.
    if (withBuiltData)
        cmd += " && for f in " + Quote(COVERT_BUILT_DATA) +
               "/*; do [ -f \"$f\" ] && ln -s \"$f\" " + Quote(dir + "/data/") + "; done; true";
    if (std::system(cmd.c_str()) != 0)
        ADD_FAILURE() << "cannot make " << dir;
    return dir;
}

RunResult RunCovertRaw(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
    const std::string base = ScratchDir() + "/run." + std::to_string(RunCounter++);
    std::string cmd;
    // Entries are NAME=value prefixes and go in unquoted, so the caller must quote any value the
    // shell could split or expand.
    for (const std::string& e : env)
        cmd += e + " ";
    cmd += Quote(COVERT_BINARY);
    for (const std::string& a : args)
        cmd += " " + Quote(a);
    cmd += " >" + Quote(base + ".out") + " 2>" + Quote(base + ".err") + " </dev/null";
    RunResult r;
    const int raw = std::system(cmd.c_str());
    // A game killed by signal 11 gives 139 either way: the shell exits with 128 + 11 itself, or,
    // if it was replaced by the game, the second branch does the sum.
    if (WIFEXITED(raw))
        r.status = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw))
        r.status = 128 + WTERMSIG(raw);
    r.out = ReadFile(base + ".out");
    r.err = ReadFile(base + ".err");
    std::remove((base + ".out").c_str());
    std::remove((base + ".err").c_str());
    return r;
}

RunResult RunCovert(const std::vector<std::string>& args, const std::string& script)
{
    const std::string base = ScratchDir() + "/trace." + std::to_string(RunCounter++);
    std::vector<std::string> all = {"--headless", "--trace", base + ".jsonl"};
    if (!script.empty()) {
        // The temporary stream closes at the end of this statement, so the script is fully on disk
        // before the game starts.
        std::ofstream(base + ".script") << script;
        all.push_back("--input");
        all.push_back(base + ".script");
    }
    all.insert(all.end(), args.begin(), args.end());
    RunResult r = RunCovertRaw(all);
    // If the game wrote no trace, this reads as empty text and the trace stays empty, so check
    // status before indexing into it.
    std::istringstream lines(ReadFile(base + ".jsonl"));
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty())
            r.trace.push_back(TraceLine{line});
    std::remove((base + ".jsonl").c_str());
    std::remove((base + ".script").c_str());
    return r;
}
