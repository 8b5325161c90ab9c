#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace plovik::corpus {

// A growing byte buffer that JSON lines are written into piece by piece. Keys and fixed fragments go in
// as raw text; generated text is written already escaped, so nothing is escaped twice.
class JsonOut {
public:
    std::string& data() { return m_buf; }
    const std::string& data() const { return m_buf; }
    size_t size() const { return m_buf.size(); }
    void clear() { m_buf.clear(); }
    void reserve(size_t n) { m_buf.reserve(n); }

    JsonOut& raw(std::string_view s) {
        m_buf.append(s);
        return *this;
    }
    JsonOut& ch(char c) {
        m_buf.push_back(c);
        return *this;
    }
    JsonOut& integer(int64_t v) {
        char tmp[24];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        m_buf.append(tmp, r.ptr);
        return *this;
    }
    // Shortest text that reads back as the same double.
    JsonOut& number(double v) {
        char tmp[32];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        m_buf.append(tmp, r.ptr);
        return *this;
    }
    // The text's characters as they stand inside a JSON string (UTF-8 kept as it is, as Claude Code writes it).
    JsonOut& escaped(std::string_view s) {
        static constexpr char kHex[] = "0123456789abcdef";
        size_t plain = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c >= 0x20 && c != '"' && c != '\\') continue;
            m_buf.append(s.substr(plain, i - plain));
            plain = i + 1;
            switch (c) {
                case '"':
                    m_buf.append("\\\"");
                    break;
                case '\\':
                    m_buf.append("\\\\");
                    break;
                case '\n':
                    m_buf.append("\\n");
                    break;
                case '\t':
                    m_buf.append("\\t");
                    break;
                case '\r':
                    m_buf.append("\\r");
                    break;
                default:
                    m_buf.append("\\u00");
                    m_buf.push_back(kHex[c >> 4]);
                    m_buf.push_back(kHex[c & 15]);
            }
        }
        m_buf.append(s.substr(plain));
        return *this;
    }
    JsonOut& quoted(std::string_view s) {
        m_buf.push_back('"');
        escaped(s);
        m_buf.push_back('"');
        return *this;
    }
    // Appends a copy of bytes written earlier (a tool's output repeated in its structured result).
    JsonOut& repeat(size_t from, size_t length) {
        m_buf.reserve(m_buf.size() + length);
        m_buf.append(m_buf, from, length);
        return *this;
    }
    // "2026-07-31T17:04:05.123Z" for milliseconds since 1970.
    JsonOut& timestamp(int64_t ms) {
        const Civil c = civil(ms);
        char t[26] = "\"0000-00-00T00:00:00.000Z";
        digits(t + 1, c.year, 4);
        digits(t + 6, c.month, 2);
        digits(t + 9, c.day, 2);
        digits(t + 12, c.msOfDay / 3600000, 2);
        digits(t + 15, c.msOfDay / 60000 % 60, 2);
        digits(t + 18, c.msOfDay / 1000 % 60, 2);
        digits(t + 21, c.msOfDay % 1000, 3);
        m_buf.append(t, 25);
        m_buf.push_back('"');
        return *this;
    }

    struct Civil {
        int64_t year, month, day, msOfDay;
    };
    // The UTC calendar date of milliseconds since 1970 (Howard Hinnant's days-to-civil algorithm).
    static Civil civil(int64_t ms) {
        int64_t days = ms / 86400000;
        int64_t rest = ms % 86400000;
        if (rest < 0) {
            rest += 86400000;
            --days;
        }
        const int64_t z = days + 719468;
        const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        const int64_t doe = z - era * 146097;
        const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const int64_t mp = (5 * doy + 2) / 153;
        const int64_t day = doy - (153 * mp + 2) / 5 + 1;
        const int64_t month = mp < 10 ? mp + 3 : mp - 9;
        return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day, rest};
    }

private:
    static void digits(char* at, int64_t value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            at[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    }
    std::string m_buf;
};

}  // namespace plovik::corpus
