// Number and date texts must not follow the process locale (the desktop sets it from the environment).
#include "core/common/Instant.h"
#include "core/common/JSONValue.h"
#include "core/common/PythonCompat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale>
#include <string>
#include <vector>

namespace plovik {
namespace {

constexpr const char* kGerman = "de_DE.UTF-8";

// Switches the C and C++ locales for its lifetime and puts both back afterwards.
class LocaleSwitch {
public:
    LocaleSwitch() : m_savedC(std::setlocale(LC_ALL, nullptr)), m_savedCpp(std::locale()) {}
    ~LocaleSwitch() {
        std::setlocale(LC_ALL, m_savedC.c_str());
        std::locale::global(m_savedCpp);
    }
    bool enter(const char* name) {
        if (!std::setlocale(LC_ALL, name)) return false;
        try {
            std::locale::global(std::locale(name));
        } catch (const std::runtime_error&) {
            return false;
        }
        return true;
    }

private:
    std::string m_savedC;
    std::locale m_savedCpp;
};

std::vector<std::string> texts() {
    namespace PC = PythonCompat;
    std::vector<std::string> out;
    for (double d : {1234567.5, 0.1, -2.5e-7, 1e16, 3.0})
        out.push_back(PC::floatRepr(d) + " " + PC::floatRepr(PC::round1(d * 3.3)));
    out.push_back(PC::floatRepr(*PC::intPercent(1, 3)) + " " + PC::floatRepr(*PC::doublePercent(1234.5, 7)));
    out.push_back(Instant{1'740'832'496'500'000}.iso8601(FixedOffset{-5400}));
    out.push_back(Instant{1'740'832'496'000'000}.monthLabel(FixedOffset{0}) + " " + dayText(-800'000));
    const JSONValue doc =
        JSONValue::object({{"d", JSONValue::number(1234.5)},
                           {"i", JSONValue::integer(-1234567)},
                           {"a", JSONValue::array({JSONValue::number(0.25), JSONValue::number(1e-7)})}});
    out.push_back(doc.render(2));
    out.push_back(doc.compact());
    return out;
}

TEST(Locale, GermanLocaleChangesNoNumberText) {
    const std::vector<std::string> plain = texts();
    EXPECT_EQ(plain[0], "1234567.5 4074072.8");
    LocaleSwitch locale;
    if (!locale.enter(kGerman)) {
        if (const char* require = std::getenv("PLOVIK_REQUIRE_LOCALE"); require && std::string(require) == "1")
            FAIL() << kGerman << " is required (PLOVIK_REQUIRE_LOCALE=1) but not installed";
        GTEST_SKIP() << kGerman << " is not installed";
    }
    // The switch took effect: the C library now writes a decimal comma.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(texts(), plain);
}

}  // namespace
}  // namespace plovik
