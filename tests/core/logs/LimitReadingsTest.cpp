/*
 * Tests the functions that read plan-limit percentages from JSON lines. parseSample turns one line
 * into an optional LimitSample, and readSamples gathers the samples of a whole file, skipping bad
 * lines and sorting by time. summary reduces samples to the latest sample, the peaks and a count
 * over a half-open period, and weeklyPeaksByDay groups weekly peaks by local day. Expected samples
 * are built with reading from whole seconds, and the file tests use a fixture that gives each test
 * its own temporary folder.
 */
#include "core/logs/PlanLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace plovik {
namespace {

namespace fs = std::filesystem;

// Instant counts microseconds, so a time of 17.5 seconds becomes 17'500'000.
constexpr int64_t kSecond = 1'000'000;

// Builds an expected sample from whole seconds; the session is set only when a non-null name is
// passed, so most cases compare against an empty session.
LimitSample reading(int64_t seconds, std::optional<double> fiveHour, std::optional<double> sevenDay,
                   const char* session = nullptr, std::optional<int64_t> context = std::nullopt) {
    LimitSample sample{Instant{seconds * kSecond}, std::nullopt, fiveHour, sevenDay, context};
    if (session) sample.session.emplace(session);
    return sample;
}

struct SampleCase {
    std::string line;
    std::optional<LimitSample> expected;
};

// Rows pin the number rules: "t" may be fractional or negative and is scaled to microseconds, true
// and false read as 1 and 0, strings under number keys are ignored, unknown keys such as "model"
// are skipped, and ctx is cut toward zero (123.9 gives 123, -7.9 gives -7) or dropped when it does
// not fit an int64 (1e30). A "t" of 9223372036855 seconds overflows int64 once it is multiplied by
// 1'000'000, so that line gives no sample. Trailing text and bytes that are not valid UTF-8 also
// reject the line.
TEST(LimitReadings, ParsesOneLine) {
    const SampleCase cases[] = {
        {R"j({"t":17.5,"five_hour":42})j",
         LimitSample{Instant{17'500'000}, std::nullopt, 42.0, std::nullopt, std::nullopt}},
        {R"j({"t":1700000000,"session":"s1","five_hour":12.5,"seven_day":40,"ctx":123.9,"model":"x"})j",
         reading(1700000000, 12.5, 40, "s1", 123)},
        {R"j({"t":-1.5,"seven_day":100})j",
         LimitSample{Instant{-1'500'000}, std::nullopt, std::nullopt, 100.0, std::nullopt}},
        {R"j({"t":true,"five_hour":false})j", reading(1, 0, std::nullopt)},
        {R"j({"t":1,"five_hour":"42","seven_day":3})j", reading(1, std::nullopt, 3)},
        {R"j({"t":1,"five_hour":1,"session":5,"ctx":"7"})j", reading(1, 1, std::nullopt)},
        {R"j({"t":1,"five_hour":1,"ctx":-7.9})j", reading(1, 1, std::nullopt, nullptr, -7)},
        {R"j({"t":1,"five_hour":1,"ctx":1e30})j", reading(1, 1, std::nullopt)},
        {R"j({"t":1,"five_hour":1,"ctx":99999999999999999999})j", reading(1, 1, std::nullopt)},
        // A percentage outside 0 to 1,000, or not finite, is no reading; the other one of the line still counts.
        {R"j({"t":1,"five_hour":123456789012345678901234567890})j", std::nullopt},
        {R"j({"t":1,"five_hour":-5,"seven_day":1e400})j", std::nullopt},
        {R"j({"t":1,"five_hour":1000.5,"seven_day":-1e-9})j", std::nullopt},
        {R"j({"t":1,"five_hour":1.7976931348623157e308,"seven_day":0})j", reading(1, std::nullopt, 0)},
        {R"j({"t":1,"five_hour":-0.0,"seven_day":-5})j", reading(1, 0, std::nullopt)},
        // No sample: not an object, no number under "t", or neither percentage.
        {R"j({"t":17,"session":"abc","ctx":5})j", std::nullopt},
        {R"j({"t":"17","five_hour":42})j", std::nullopt},
        {R"j({"five_hour":42})j", std::nullopt},
        {R"j({"t":1,"five_hour":null,"seven_day":"3"})j", std::nullopt},
        {R"j({"t":9223372036855,"five_hour":1})j", std::nullopt},
        {R"j({"t":1e300,"five_hour":1})j", std::nullopt},
        {R"j({"t":1,"five_hour":1} trailing)j", std::nullopt},
        {"{\"t\":1,\"five_hour\":1,\"session\":\"\xff\"}", std::nullopt},
        {"{}", std::nullopt},
        {"[1,2]", std::nullopt},
        {"null", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    // The trace prints the input line, so a failing row names itself.
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(PlanLimits::parseSample(c.line), c.expected);
    }
}

// A reading taken just as a stop comes can pass 100 %: any finite figure from 0 to 1,000 % is a reading, in either
// member, and -0 reads as 0.
TEST(LimitReadings, AReadingIsAnyFigureFromZeroToTenTimesTheLimit) {
    // Each figure is checked both alone under five_hour and under seven_day.
    const struct {
        std::string figure;
        std::optional<double> read;
    } cases[] = {
        {"-5", std::nullopt},
        {"-0", 0.0},
        {"-0.0", 0.0},
        {"0", 0.0},
        {"99.5", 99.5},
        {"100", 100.0},
        {"103.5", 103.5},
        {"1000", 1000.0},
        {"1000.5", std::nullopt},
        {"1e400", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.figure);
        // The seven-day line also carries a valid five_hour of 50, so it always yields a sample,
        // and only its sevenDay member varies.
        const std::optional<LimitSample> five = PlanLimits::parseSample(R"({"t":1,"five_hour":)" + c.figure + "}");
        const std::optional<LimitSample> seven =
            PlanLimits::parseSample(R"({"t":1,"five_hour":50,"seven_day":)" + c.figure + "}");
        EXPECT_EQ(five, c.read ? std::optional(reading(1, c.read, std::nullopt)) : std::nullopt);
        ASSERT_TRUE(seven);
        EXPECT_EQ(seven->sevenDay, c.read);
        // EXPECT_EQ treats -0.0 as equal to 0.0, so signbit is the only check that -0 is stored as
        // +0.
        if (c.read) {
            EXPECT_FALSE(std::signbit(*five->fiveHour));
            EXPECT_FALSE(std::signbit(*seven->sevenDay));
        }
    }
}

// Gives each test a fresh folder and a helper that writes one JSON-lines file into it.
class LimitReadingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name includes the test name so tests do not share files, and remove_all
        // clears anything left by an earlier run.
        m_dir = fs::temp_directory_path() /
                ("plovik-limits-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Writes in binary mode so CR and LF bytes reach the file unchanged; each call overwrites the
    // same file name.
    fs::path write(const std::string& bytes) {
        const fs::path path = m_dir / "limits.jsonl";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path m_dir;
};

TEST_F(LimitReadingsFile, SkipsBadLinesAndSortsByTimeKeepingFileOrderForTies) {
    // The file mixes LF, CRLF and a lone CR as line ends, and it holds lines that are not JSON, a
    // blank line, a line without a percentage, an unclosed object and an array. The last line has
    // no terminator and is still read.
    const fs::path path = write(
        "{\"t\":30,\"five_hour\":3}\n"
        "not json\n"
        "\n"
        "{\"t\":10,\"seven_day\":1,\"session\":\"a\"}\r\n"
        "{\"t\":20,\"five_hour\":2}\r"
        "{\"t\":10,\"seven_day\":2,\"session\":\"b\"}\n"
        "{\"t\":5}\n"
        "{\"t\":25,\"five_hour\":2.5,\n"
        "[{\"t\":1,\"five_hour\":1}]\n"
        "{\"t\":40,\"five_hour\":4}");
    // The two samples at t=10 keep their file order, a before b, so the sort must be stable.
    const std::vector<LimitSample> expected = {reading(10, std::nullopt, 1, "a"), reading(10, std::nullopt, 2, "b"),
                                               reading(20, 2, std::nullopt), reading(30, 3, std::nullopt),
                                               reading(40, 4, std::nullopt)};
    EXPECT_EQ(PlanLimits::readSamples(path), expected);
    // Line ends split across reads (a CR at the end of one, its LF at the start of the next) change nothing.
    for (int64_t chunk = 1; chunk <= 8; ++chunk) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(PlanLimits::readSamples(path, chunk), expected);
    }
}

TEST_F(LimitReadingsFile, NothingToReadGivesAnEmptyList) {
    // A missing file, a missing parent folder, an empty file and a file of only line ends and
    // spaces all give an empty list rather than an error.
    EXPECT_TRUE(PlanLimits::readSamples(m_dir / "missing.jsonl").empty());
    EXPECT_TRUE(PlanLimits::readSamples(m_dir / "missing" / "limits.jsonl").empty());
    EXPECT_TRUE(PlanLimits::readSamples(write("")).empty());
    EXPECT_TRUE(PlanLimits::readSamples(write("\n\r\n\r\n  \n")).empty());
    // A folder where the file should be cannot be read: no readings, no error.
    fs::create_directories(m_dir / "folder.jsonl");
    EXPECT_TRUE(PlanLimits::readSamples(m_dir / "folder.jsonl").empty());
}

// The period is [from, to): a start of 10 includes the sample at 10, and an end of 30 excludes the
// one at 30. The expected summary holds the latest sample, the five-hour peak, the seven-day peak
// and the count; with no bounds these are 50, 20 and 3.
TEST(LimitReadings, SummaryCoversTheHalfOpenPeriod) {
    const std::vector<LimitSample> samples = {reading(10, 5, std::nullopt), reading(20, 50, 20),
                                              reading(30, std::nullopt, 10)};
    const auto s = [](int64_t seconds) { return std::optional<Instant>(Instant{seconds * kSecond}); };

    EXPECT_EQ(PlanLimits::summary(samples, {}),
              (PlanLimitSummary{samples[2], 50, 20, 3}));
    EXPECT_EQ(PlanLimits::summary(samples, {s(10), s(30)}), (PlanLimitSummary{samples[1], 50, 20, 2}));
    EXPECT_EQ(PlanLimits::summary(samples, {std::nullopt, s(20)}),
              (PlanLimitSummary{samples[0], 5, std::nullopt, 1}));
    EXPECT_EQ(PlanLimits::summary(samples, {s(30), std::nullopt}),
              (PlanLimitSummary{samples[2], std::nullopt, 10, 1}));
    // No sample lies at or after 31, and an empty period or an empty list gives no summary at all.
    EXPECT_FALSE(PlanLimits::summary(samples, {s(31), std::nullopt}));
    EXPECT_FALSE(PlanLimits::summary(samples, {s(20), s(20)}));
    EXPECT_FALSE(PlanLimits::summary({}, {}));
    // The latest is the last in the given order.
    EXPECT_EQ(PlanLimits::summary({samples[2], samples[0]}, {})->latest, samples[0]);
}

// Days are counted from the epoch. kMorning lies 36000 s into kDay, and the late reading lies
// 84600 s in, so a +3600 offset pushes it to 88200 s, past 86400, and onto the next day. There its
// -3 is the only weekly figure, so the day's peak is clamped to 0. Samples without a seven-day
// value are skipped.
TEST(LimitReadings, WeeklyPeaksByLocalDay) {
    constexpr int64_t kDay = 20357;               // 2025-09-26
    constexpr int64_t kMorning = 1758880800;      // 2025-09-26T10:00:00Z
    constexpr int64_t kLateEvening = 1758929400;  // 2025-09-26T23:30:00Z
    const std::vector<LimitSample> samples = {
        reading(kMorning, std::nullopt, 35.5), reading(kMorning + 60, std::nullopt, 20),
        reading(kMorning + 120, 99, std::nullopt), reading(kLateEvening, std::nullopt, -3),
        reading(kMorning - 86400, std::nullopt, 7)};

    const std::vector<std::pair<int64_t, double>> utc = {{kDay - 1, 7}, {kDay, 35.5}};
    EXPECT_EQ(PlanLimits::weeklyPeaksByDay(samples, FixedOffset{0}), utc);
    // One hour east, the late reading falls on the next day, and a day's peak is never below 0.
    const std::vector<std::pair<int64_t, double>> east = {{kDay - 1, 7}, {kDay, 35.5}, {kDay + 1, 0}};
    EXPECT_EQ(PlanLimits::weeklyPeaksByDay(samples, FixedOffset{3600}), east);
    // A list holding only five-hour readings has no weekly figures and gives no days.
    EXPECT_TRUE(PlanLimits::weeklyPeaksByDay({reading(1, 5, std::nullopt)}, FixedOffset{0}).empty());
}

}  // namespace
}  // namespace plovik
