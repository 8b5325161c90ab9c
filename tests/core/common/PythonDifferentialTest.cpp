// Compares the Python-compatible rules with python3 itself over a few thousand random inputs.
#include "core/common/JSONValue.h"
#include "core/common/PythonCompat.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace plovik {
namespace {

namespace fs = std::filesystem;
namespace PC = PythonCompat;

// Writes each byte as two lowercase hex digits, high half first, so any bytes fit in one
// space-separated request line, including newlines and bytes that are not UTF-8. For example,
// "A\n" gives "410a".
std::string hexOf(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

// Gives the double's exact 64-bit pattern as an unsigned decimal. The value crosses to Python and
// back with no rounding, and -0.0 stays apart from 0.0 (9223372036854775808 against 0).
std::string bitsOf(double d) {
    return std::to_string(std::bit_cast<uint64_t>(d));
}

// Picks one to four bytes by the scalar's range. For example, 0xE9 is below 0x800, so it becomes
// 0xC3 0xA9. The callers' scalars are never surrogates.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Every draw goes through the one engine, so a fixed seed yields the same inputs, in the same
// order, on every run.
class Random {
public:
    explicit Random(uint64_t seed) : m_engine(seed) {}
    // Both bounds are inclusive. A fresh distribution on each call means the engine is the only
    // state.
    int64_t between(int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(m_engine); }
    // True when a draw from 1 to 100 is at most percent, so chance(30) holds 30 times in 100 on
    // average.
    bool chance(int percent) { return between(1, 100) <= percent; }
    uint64_t bits() { return m_engine(); }
    template <typename T>
    T pick(const std::vector<T>& items) {
        // items must not be empty, or the upper bound becomes -1, below the lower bound of 0.
        return items[static_cast<size_t>(between(0, static_cast<int64_t>(items.size()) - 1))];
    }

    // Reinterprets 64 random bits as a double and retries on infinity or NaN, about one draw in
    // 2048. Every finite double can come out, subnormals included.
    double finiteDouble() {
        for (;;) {
            const double d = std::bit_cast<double>(bits());
            if (std::isfinite(d)) return d;
        }
    }

    // Doubles from every corner that the printing and rounding rules care about.
    double interestingDouble() {
        // Chooses one of seven generators, equally likely.
        switch (between(0, 6)) {
            case 0:
                return finiteDouble();
            case 1:
                // A random integer divided by 10^0 to 10^8 gives short decimals such as 123.45.
                // Most of these are not exact in binary.
                return static_cast<double>(between(-1'000'000'000, 1'000'000'000)) / std::pow(10.0, between(0, 8));
            case 2:
                // An odd integer divided by 4 is exact and lies halfway at one decimal place. For
                // example, 5/4 = 1.25 sits between 1.2 and 1.3.
                return static_cast<double>(between(-(int64_t{1} << 50), int64_t{1} << 50) * 2 + 1) / 4.0;  // ties
            case 3: {
                const double power = std::pow(10.0, between(-8, 20));
                // Gives the power itself, or its neighbour below or above. Below comes half the
                // time, and the other two a quarter each.
                return chance(50) ? std::nextafter(power, 0.0) : chance(50) ? power : std::nextafter(power, 1e300);
            }
            case 4:
                // Whole numbers up to 2^60 in size. Past 2^53, not every integer is a double, so
                // the conversion rounds.
                return static_cast<double>(between(-(int64_t{1} << 60), int64_t{1} << 60));
            case 5:
                // Scales 1 to 1,000,000 by 2^-1074 up to 2^970. This reaches subnormals at the low
                // end and stays under 2^990, below the double's limit, at the high end.
                return std::ldexp(static_cast<double>(between(1, 1'000'000)), static_cast<int>(between(-1074, 970)));
            default:
                // Multiples of 1/8, nudged by up to ±0.002.
                return static_cast<double>(between(-100'000, 100'000)) / 8.0 +
                       1e-3 * static_cast<double>(between(-2, 2));
        }
    }

    // Six equally likely classes: printable ASCII, C0 controls, characters with short JSON
    // escapes, and the two-, three- and four-byte UTF-8 ranges. Surrogates become U+FFFD, so
    // appendUtf8 only ever gets scalar values.
    char32_t scalar() {
        switch (between(0, 5)) {
            case 0:
                return static_cast<char32_t>(between(0x20, 0x7E));
            case 1:
                return static_cast<char32_t>(between(0x00, 0x1F));
            case 2:
                return pick<char32_t>({'"', '\\', '/', '\b', '\f', '\n', '\r', '\t'});
            case 3:
                return static_cast<char32_t>(between(0x80, 0x7FF));
            case 4: {
                const auto c = static_cast<char32_t>(between(0x800, 0xFFFF));
                return c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c;
            }
            default:
                return static_cast<char32_t>(between(0x10000, 0x10FFFF));
        }
    }

    // Scalars that are whitespace, or close to it, mixed with ordinary ones.
    char32_t spaceLike() {
        static const std::vector<char32_t> kNear = {
            0x08,   0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x0E,   0x1B,   0x1C,   0x1F,   0x20,   0x21,   0x84,
            0x85,   0x86,   0x9F,   0xA0,   0xA1,   0x1680, 0x180E, 0x1FFF, 0x2000, 0x2005, 0x200A, 0x200B, 0x2027,
            0x2028, 0x2029, 0x202A, 0x202F, 0x205F, 0x2060, 0x2FFF, 0x3000, 0x3001, 0xFEFF, 0x1F600};
        // Takes a table entry 70 times in 100 and an ordinary scalar otherwise.
        return chance(70) ? pick(kNear) : scalar();
    }

private:
    std::mt19937_64 m_engine;
};

// Random JSON text whose strings use raw UTF-8 and every kind of escape; never U+007F, whose length
// deliberately differs from Python's.
class JsonTextGenerator {
public:
    // Keeps a reference to random, which must outlive the generator. Both flags are read after
    // value() returns.
    explicit JsonTextGenerator(Random& random) : m_random(random) {}
    // Set once any object repeats the exact quoted text of an earlier key in that object, and
    // never cleared.
    bool hasDuplicateKey = false;
    // Set once an integer too long for int64 has been written.
    bool hasBigInt = false;

    std::string value(int depth) {
        // At depth 4 and below, only kinds 0 to 5 can occur, so no arrays or objects. This bounds
        // the nesting. Strings take three of the slots.
        const int64_t kind = m_random.between(0, depth >= 4 ? 5 : 7);
        switch (kind) {
            case 0:
                return m_random.pick<std::string>({"null", "true", "false"});
            case 1:
                return integer();
            case 2:
                return number();
            case 3:
            case 4:
            case 5:
                return string();
            case 6:
                return array(depth);
            default:
                return object(depth);
        }
    }

private:
    std::string integer() {
        // One leading digit from 1 to 9 plus 19 to 40 more digits gives 20 to 41 digits. That is
        // always beyond int64, whose largest value has 19 digits.
        if (m_random.chance(15)) {
            hasBigInt = true;
            std::string digits = m_random.chance(50) ? "-" : "";
            digits += static_cast<char>('1' + m_random.between(0, 8));
            for (int64_t i = m_random.between(19, 40); i > 0; --i)
                digits += static_cast<char>('0' + m_random.between(0, 9));
            return digits;
        }
        // The int64 bounds and negative zero as edge cases.
        if (m_random.chance(10))
            return m_random.pick<std::string>({"0", "-0", "9223372036854775807", "-9223372036854775808"});
        const int64_t value =
            m_random.chance(50) ? m_random.between(-1000, 1000) : static_cast<int64_t>(m_random.bits());
        return std::to_string(value);
    }

    std::string number() {
        // Fixed texts cover exponents, overflow and underflow past the double range, a trailing
        // zero, and more digits than a double holds.
        if (m_random.chance(10))
            return m_random.pick<std::string>({"-0.0", "1E+2", "0.1e1", "1e400", "-1e400", "1e-400", "2.50",
                                               "12345678901234567890.0", "1.0000000000000000000001"});
        char buffer[64];
        // Without a format argument, to_chars writes the shortest text that reads back to the same
        // double. 64 bytes is enough.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, m_random.interestingDouble());
        std::string text(buffer, result.ptr);
        // A whole number printed without a point or exponent would read back as an integer.
        if (text.find_first_of(".e") == std::string::npos) text += ".0";
        return text;
    }

    std::string string() {
        std::string out = "\"";
        // 0 to 8 scalars, or 0 to 40 one time in five.
        for (int64_t i = m_random.between(0, m_random.chance(20) ? 40 : 8); i > 0; --i) {
            char32_t c = m_random.scalar();
            if (c == 0x7F) c = 0x7E;
            escapeInto(out, c);
        }
        return out + "\"";
    }

    void escapeInto(std::string& out, char32_t c) {
        // Writes four hex digits, choosing lowercase or uppercase for each escape, so the decoder
        // meets both.
        auto unicodeEscape = [&](uint32_t unit) {
            const char* digits = m_random.chance(50) ? "0123456789abcdef" : "0123456789ABCDEF";
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += digits[(unit >> shift) & 0xF];
        };
        const bool mustEscape = c < 0x20 || c == '"' || c == '\\';
        if (!mustEscape && m_random.chance(75)) return appendUtf8(out, c);
        switch (c) {
            case '"':
                out += "\\\"";
                return;
            case '\\':
                out += "\\\\";
                return;
            case '\n':
                out += "\\n";
                return;
            case '\t':
                out += "\\t";
                return;
            default:
                break;
        }
        if (c == '/' && m_random.chance(50)) {
            out += "\\/";
        } else if (c > 0xFFFF) {
            // Scalars past U+FFFF become a surrogate pair. For example, U+1F600 gives (0xF600 >>
            // 10) + 0xD800 = 0xD83D, then 0x200 + 0xDC00 = 0xDE00.
            unicodeEscape(((c - 0x10000) >> 10) + 0xD800);
            unicodeEscape((c & 0x3FF) + 0xDC00);
        } else {
            unicodeEscape(c);
        }
    }

    std::string array(int depth) {
        std::string out = "[";
        // 0 to 5 elements joined by ", ", with no comma after the last.
        for (int64_t i = m_random.between(0, 5); i > 0; --i) out += value(depth + 1) + (i > 1 ? ", " : "");
        return out + "]";
    }

    std::string object(int depth) {
        std::vector<std::string> keys;
        std::string out = "{";
        // Now and then an object too large for the pairwise search for repeated keys.
        const bool large = m_random.chance(5);
        // Small objects draw single-letter keys from a to e, so repeats are frequent. Large ones
        // have 17 to 30 members with keys from a to z.
        for (int64_t i = large ? m_random.between(17, 30) : m_random.between(0, 5); i > 0; --i) {
            const char last = large ? 'z' : 'e';
            std::string key =
                m_random.chance(60) ? std::string(1, static_cast<char>(m_random.between('a', last))) : string();
            // Single letters get their quotes here. Keys from string() already carry them.
            if (key.front() != '"') key = "\"" + key + "\"";
            if (std::find(keys.begin(), keys.end(), key) != keys.end()) hasDuplicateKey = true;
            keys.push_back(key);
            out += key + ":" + value(depth + 1) + (i > 1 ? "," : "");
        }
        return out + "}";
    }

    Random& m_random;
};

// Rebuilds the decoded tree as a JSONValue, recursively, keeping the members in order as a list of
// pairs. Kinds not listed fall to a default JSONValue().
JSONValue toJSONValue(JsonRef ref) {
    switch (ref.kind()) {
        case JsonKind::Bool:
            return JSONValue::boolean(ref.node()->boolean);
        case JsonKind::Int:
            return JSONValue::integer(ref.node()->integer);
        case JsonKind::Double:
            return JSONValue::number(ref.node()->number);
        case JsonKind::String:
            return JSONValue::string(std::string(ref.node()->text));
        case JsonKind::Array: {
            JSONValue::Array elements;
            for (JsonRef element : ref.children()) elements.push_back(toJSONValue(element));
            return JSONValue::array(std::move(elements));
        }
        case JsonKind::Object: {
            JSONValue::Object members;
            for (JsonRef member : ref.children()) members.emplace_back(std::string(member.key()), toJSONValue(member));
            return JSONValue::object(std::move(members));
        }
        default:
            return JSONValue();
    }
}

// One request to Python and the check of its answer against our result.
struct Request {
    // Sent to Python as one line. Python's answer on the same line index is compared, as text,
    // with ours().
    std::string line;
    std::function<std::string()> ours;
};

// True only when python3 starts and exits with status 0.
bool pythonAvailable() {
    return std::system("python3 -c '' >/dev/null 2>&1") == 0;
}

// Runs the reference script on the request file, with its stderr sent to errors. Gives an empty
// list when popen fails or the script exits nonzero. The test then reports a count mismatch and
// shows the errors file.
std::vector<std::string> runPython(const fs::path& requests, const fs::path& errors) {
    const std::string script = std::string(PLOVIK_SOURCE_DIR) + "/tests/tools/python_compat_reference.py";
    const std::string command = "python3 '" + script + "' '" + requests.string() + "' 2>'" + errors.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string output;
    char buffer[65536];
    // Reads in 64 KiB chunks until end of file, then splits the output on newlines.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    std::vector<std::string> lines;
    if (status != 0) return lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

std::vector<Request> buildRequests() {
    // A fixed seed, so every run sends the same requests. Adding or reordering draws changes every
    // later input.
    Random random(20250301);
    std::vector<Request> requests;

    for (int i = 0; i < 3000; ++i) {
        const double d = random.interestingDouble();
        requests.push_back({"repr " + bitsOf(d), [d] { return PC::floatRepr(d); }});
        requests.push_back({"round1 " + bitsOf(d), [d] { return bitsOf(PC::round1(d)); }});
    }
    for (int i = 0; i < 2000; ++i) {
        // The bound is 1000 or 2^44, each half the time.
        const int64_t limit = random.chance(50) ? 1000 : int64_t{1} << 44;
        const int64_t part = random.between(-limit, limit);
        // whole is zero in 3 draws of 100, so the zero case gets tested.
        const int64_t whole = random.chance(3) ? 0 : random.between(-limit, limit);
        const auto text = [](std::optional<double> p) { return p ? bitsOf(*p) : std::string("none"); };
        requests.push_back({"ipct " + std::to_string(part) + " " + std::to_string(whole),
                            [=] { return text(PC::intPercent(part, whole)); }});
        const double partDouble =
            random.chance(50) ? static_cast<double>(part) / 8.0 : random.interestingDouble() / 1e6;
        requests.push_back({"dpct " + bitsOf(partDouble) + " " + std::to_string(whole),
                            [=] { return text(PC::doublePercent(partDouble, whole)); }});
    }
    for (int i = 0; i < 2000; ++i) {
        std::string s;
        for (int64_t n = random.between(0, 12); n > 0; --n) appendUtf8(s, random.spaceLike());
        // The answer is the length and the stripped length, separated by a space.
        requests.push_back({"strip " + hexOf(s),
                            [s] { return std::to_string(PC::len(s)) + " " + std::to_string(PC::strippedLength(s)); }});
    }
    for (int i = 0; i < 1000; ++i) {
        std::vector<int64_t> values;
        std::string line = "median";
        // With chance 30, 0 to 9 full 64-bit values. Otherwise small values from -10 to 10, where
        // repeats and even counts are common.
        const bool huge = random.chance(30);
        for (int64_t n = random.between(0, 9); n > 0; --n) {
            const int64_t v = huge ? static_cast<int64_t>(random.bits()) : random.between(-10, 10);
            values.push_back(v);
            line += " " + std::to_string(v);
        }
        requests.push_back({line, [values] {
                                const auto m = PC::median(values);
                                return m ? std::to_string(*m) : std::string("none");
                            }});
    }
    // One request lists, in increasing order, every scalar from 0 to 0x10FFFF that isSpace
    // accepts.
    requests.push_back({"isspace", [] {
                            std::string out;
                            for (char32_t c = 0; c < 0x110000; ++c)
                                if (PC::isSpace(c)) out += (out.empty() ? "" : " ") + std::to_string(c);
                            return out;
                        }});
    for (int i = 0; i < 1500; ++i) {
        JsonTextGenerator generator(random);
        const std::string text = generator.value(0);
        // The rendered forms are compared only without repeated keys or oversized integers. The
        // trailing 1 or 0 tells Python the same.
        const bool printable = !generator.hasDuplicateKey && !generator.hasBigInt;
        requests.push_back({"json " + hexOf(text) + (printable ? " 1" : " 0"), [text, printable] {
                                JsonDecoder decoder;
                                const JsonRef root = decoder.decode(text);
                                // A text our decoder rejects yields an answer that cannot match,
                                // so it shows up as a mismatch together with its text.
                                if (!root.exists()) return "does not decode: " + text;
                                std::string out = std::to_string(PC::jsonLength(root));
                                if (printable) {
                                    const JSONValue value = toJSONValue(root);
                                    // Both renderings are sent as hex, so their newlines stay
                                    // within one answer line.
                                    out += " " + hexOf(value.render(2)) + " " + hexOf(value.compact());
                                }
                                return out;
                            }});
    }
    return requests;
}

TEST(PythonDifferential, RulesAgreeWithPython) {
    // Skips without python3, unless PLOVIK_REQUIRE_PYTHON is "1", which turns the skip into a
    // failure.
    if (!pythonAvailable()) {
        if (const char* require = std::getenv("PLOVIK_REQUIRE_PYTHON"); require && std::string(require) == "1")
            FAIL() << "python3 is required (PLOVIK_REQUIRE_PYTHON=1) but cannot be run";
        GTEST_SKIP() << "python3 is not available";
    }
    const std::vector<Request> requests = buildRequests();
    test::TempDir folder("plovik-python");
    const fs::path input = folder.path() / "requests.txt";
    {
        // The scope closes the stream, which flushes the file before Python reads it.
        std::ofstream out(input);
        for (const Request& request : requests) out << request.line << '\n';
    }
    const std::vector<std::string> answers = runPython(input, folder.path() / "errors.txt");
    if (answers.size() != requests.size()) {
        std::ifstream errors(folder.path() / "errors.txt");
        std::stringstream message;
        message << errors.rdbuf();
        FAIL() << "python3 gave " << answers.size() << " answers to " << requests.size() << " requests\n"
               << message.str();
    }
    int mismatches = 0;
    for (size_t i = 0; i < requests.size(); ++i) {
        const std::string ours = requests[i].ours();
        if (ours == answers[i]) continue;
        // Only the first 10 mismatches are printed, each cut to 300 characters. The total goes
        // into the final check.
        if (++mismatches <= 10)
            ADD_FAILURE() << "request: " << requests[i].line.substr(0, 300) << "\npython: " << answers[i].substr(0, 300)
                          << "\nours:   " << ours.substr(0, 300);
    }
    EXPECT_EQ(mismatches, 0) << "of " << requests.size() << " requests";
}

}  // namespace
}  // namespace plovik
