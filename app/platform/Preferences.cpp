#include "app/platform/Preferences.h"

#include "app/platform/Clock.h"
#include "core/common/AtomicFile.h"
#include "core/common/Errors.h"
#include "core/common/Json.h"
#include "core/common/JsonFileWriter.h"
#include "core/common/RegularFile.h"

#include <QFile>

#include <fmt/core.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace plovik {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDataKey = "$data";
constexpr std::string_view kDateKey = "$date";
constexpr mode_t kFileMode = 0600;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

void say(const std::string& line) {
    std::fprintf(stderr, "plovik: %s\n", line.c_str());
}

// The shortest text that reads back as the same double, with ".0" added where it would read back as a whole
// number, so that a real stays a real through the file.
std::string realText(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    std::string text(buffer, end);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

std::optional<double> finiteNumber(const JsonNode& node) {
    double value = node.number;
    if (node.kind == JsonKind::Int) return static_cast<double>(node.integer);
    if (node.kind == JsonKind::BigInt) {
        const auto [end, error] = std::from_chars(node.text.data(), node.text.data() + node.text.size(), value);
        if (error != std::errc() || end != node.text.data() + node.text.size()) return std::nullopt;
    }
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// {"$data": base64} or {"$date": seconds}, with no other member.
std::optional<PreferenceValue> taggedValue(JsonRef object) {
    if (object.children().size() != 1) return std::nullopt;
    const JsonRef member = *object.children().begin();
    if (member.key() == kDataKey && member.isString()) {
        const QByteArray text(member.node()->text.data(), static_cast<qsizetype>(member.node()->text.size()));
        auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) return PreferenceValue::data(*decoded);
    }
    if (member.key() == kDateKey && member.isNumber())
        if (const std::optional<double> seconds = finiteNumber(*member.node()))
            return PreferenceValue::date(Instant::fromSeconds(*seconds));
    return std::nullopt;
}

std::string utcStamp(Instant now) {
    const time_t seconds = static_cast<time_t>(now.micros / 1'000'000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                       utc.tm_min, utc.tm_sec);
}

}  // namespace

// ---- PreferenceValue -------------------------------------------------------------------------------------------

PreferenceValue PreferenceValue::boolean(bool value) {
    return PreferenceValue(std::in_place_type<bool>, value);
}
PreferenceValue PreferenceValue::integer(int64_t value) {
    return PreferenceValue(std::in_place_type<int64_t>, value);
}
PreferenceValue PreferenceValue::real(double value) {
    // The null is passed as a value: clang does not count the recursive JSONValue as default-constructible at this
    // point, so an in-place construction without arguments does not compile with it.
    if (!std::isfinite(value)) return PreferenceValue(std::in_place_type<JSONValue>, JSONValue());
    return PreferenceValue(std::in_place_type<double>, value);
}
PreferenceValue PreferenceValue::text(QString value) {
    return PreferenceValue(std::in_place_type<QString>, std::move(value));
}
PreferenceValue PreferenceValue::data(QByteArray value) {
    return PreferenceValue(std::in_place_type<QByteArray>, std::move(value));
}
PreferenceValue PreferenceValue::date(Instant value) {
    return PreferenceValue(std::in_place_type<Instant>, value);
}

std::optional<bool> PreferenceValue::asBoolean() const {
    if (const bool* value = std::get_if<bool>(&m_payload)) return *value;
    return std::nullopt;
}

std::optional<int64_t> PreferenceValue::asInteger() const {
    if (const int64_t* value = std::get_if<int64_t>(&m_payload)) return *value;
    if (const double* value = std::get_if<double>(&m_payload))
        // 2^63 itself is a double but no int64_t, hence the strict bound above.
        if (std::trunc(*value) == *value && *value >= -9223372036854775808.0 && *value < 9223372036854775808.0)
            return static_cast<int64_t>(*value);
    return std::nullopt;
}

std::optional<double> PreferenceValue::asNumber() const {
    if (const int64_t* value = std::get_if<int64_t>(&m_payload)) return static_cast<double>(*value);
    if (const double* value = std::get_if<double>(&m_payload)) return *value;
    return std::nullopt;
}

std::optional<QString> PreferenceValue::asText() const {
    if (const QString* value = std::get_if<QString>(&m_payload)) return *value;
    return std::nullopt;
}

std::optional<QByteArray> PreferenceValue::asData() const {
    if (const QByteArray* value = std::get_if<QByteArray>(&m_payload)) return *value;
    return std::nullopt;
}

std::optional<Instant> PreferenceValue::asDate() const {
    if (const Instant* value = std::get_if<Instant>(&m_payload)) return *value;
    return std::nullopt;
}

JSONValue PreferenceValue::toJson() const {
    switch (type()) {
        case Type::boolean:
            return JSONValue::boolean(std::get<bool>(m_payload));
        case Type::integer:
            return JSONValue::integer(std::get<int64_t>(m_payload));
        case Type::real:
            return JSONValue::numberText(realText(std::get<double>(m_payload)));
        case Type::text:
            return JSONValue::string(std::get<QString>(m_payload).toStdString());
        case Type::data:
            return JSONValue::object(
                {{std::string(kDataKey), JSONValue::string(std::get<QByteArray>(m_payload).toBase64().toStdString())}});
        case Type::date:
            return JSONValue::object(
                {{std::string(kDateKey), JSONValue::number(std::get<Instant>(m_payload).seconds())}});
        case Type::other:
            break;
    }
    return std::get<JSONValue>(m_payload);
}

PreferenceValue PreferenceValue::fromJson(JsonRef json) {
    switch (json.kind()) {
        case JsonKind::Bool:
            return boolean(json.node()->boolean);
        case JsonKind::Int:
            return integer(json.node()->integer);
        case JsonKind::BigInt:
        case JsonKind::Double:
            if (const std::optional<double> number = finiteNumber(*json.node())) return real(*number);
            break;
        case JsonKind::String:
            return text(QString::fromUtf8(json.node()->text.data(), static_cast<qsizetype>(json.node()->text.size())));
        case JsonKind::Object:
            if (std::optional<PreferenceValue> tagged = taggedValue(json)) return *std::move(tagged);
            break;
        case JsonKind::Array:
        case JsonKind::Null:
            break;
    }
    return PreferenceValue(std::in_place_type<JSONValue>, JSONValue::fromDecoded(json));
}

// ---- Preferences -----------------------------------------------------------------------------------------------

Preferences::Preferences(std::filesystem::path file, const Clock& clock, QObject* parent)
    : QObject(parent), m_file(std::move(file)), m_clock(clock) {
    load();
}

Preferences::~Preferences() = default;  // the writer finishes the last write

QString Preferences::name(const PreferenceKey& key) {
    return QString::fromLatin1(key.name.data(), static_cast<qsizetype>(key.name.size()));
}

void Preferences::load() {
    std::optional<std::string> bytes;
    try {
        bytes = readWholeFileIfPresent(m_file);
    } catch (const FileError& error) {
        leaveAlone(QString::fromStdString(error.systemMessage()));
        return;
    }
    if (!bytes) return;
    // An editor may begin the file with a byte-order mark, which says nothing in UTF-8.
    std::string_view text = *bytes;
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    JsonDecoder decoder;
    const JsonRef root = decoder.decode(text);
    if (!root.isObject()) {
        keepUnparsableAside();
        return;
    }
    for (const JsonRef member : root.children())
        m_values.insert_or_assign(QString::fromUtf8(member.key().data(), static_cast<qsizetype>(member.key().size())),
                                  PreferenceValue::fromJson(member));
}

// Writes the settings it is given, in order, on a thread of its own, and makes their text there too: with a long
// value stored (a hundred thousand trend markers) the text takes a quarter of a second to make, which no change of a
// setting may cost the GUI thread. A copy given while another waits replaces it, as the later copy holds every change
// the earlier one did. The copies share their texts and bytes with the settings (Qt's implicit sharing), so making one
// costs a few pointers a key. Each member's text is kept for the next write, which makes again only the members whose
// values changed: the window's frame saved as the program quits costs the writer a copy of the markers' text, not
// their making.
class Preferences::Writer {
public:
    using Values = std::map<QString, PreferenceValue>;

    // Told on the writer's thread after each write: the number of the last change it holds, and why it failed
    // (nothing when it was written).
    using Written = std::function<void(uint64_t upTo, std::optional<QString> problem)>;

    Writer(fs::path file, Written written) : m_file(std::move(file)), m_written(std::move(written)) {}

    ~Writer() {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable()) m_thread.join();  // after writing what waits
    }

    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void post(Values values) {
        {
            const std::lock_guard lock(m_mutex);
            m_pending = std::move(values);
            ++m_posted;
            if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
        }
        m_wake.notify_one();
    }

    // Waits for the last change posted, and gives the outcome of the last write.
    std::pair<uint64_t, std::optional<QString>> flush() {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_finished == m_posted; });
        return {m_finished, m_problem};
    }

private:
    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_pending || m_stopping; });
            if (!m_pending) return;
            const Values job = *std::move(m_pending);
            m_pending.reset();
            const uint64_t upTo = m_posted;
            lock.unlock();
            std::optional<QString> problem = write(job);
            lock.lock();
            m_finished = upTo;
            m_problem = problem;
            m_done.notify_all();
            lock.unlock();
            m_written(upTo, std::move(problem));
            lock.lock();
        }
    }

    // One member of the file's object as written last: its value, its key in UTF-8 and its text within the object.
    struct Member {
        PreferenceValue value;
        std::string key;
        std::string text;
    };

    // A member's text as JsonFileWriter writes it within the file's object: an object of that member alone, less its
    // braces and the line break and indent around the member. Bytes are written as base64, which holds no character
    // JSON escapes: their member is made around an empty text and the base64 put in it, rather than a copy of
    // megabytes walked character by character.
    static std::string memberText(const std::string& key, const PreferenceValue& value) {
        if (const std::optional<QByteArray> bytes = value.asData(); bytes && !bytes->isEmpty()) {
            const std::string around = memberText(key, PreferenceValue::data({}));
            const size_t at = around.rfind("\"\"") + 1;  // the last empty text is the value's
            const QByteArray base64 = bytes->toBase64();
            std::string text;
            text.reserve(around.size() + static_cast<size_t>(base64.size()));
            text.append(around, 0, at).append(base64.constData(), static_cast<size_t>(base64.size()));
            text.append(around, at);
            return text;
        }
        const std::string single = JsonFileWriter::text(JSONValue::object({{key, value.toJson()}}));
        return single.substr(4, single.size() - 6);
    }

    // The file's text, as JsonFileWriter writes the object of every setting: the members in code-point order of
    // their keys, one a line. A member whose value is the one written last time keeps the text it had.
    std::string fileText(const Values& values) {
        std::map<QString, Member> members;
        for (const auto& [key, value] : values) {
            auto kept = m_members.extract(key);
            if (kept && kept.mapped().value == value) {
                members.insert(std::move(kept));
                continue;
            }
            std::string utf8 = key.toStdString();
            std::string text = memberText(utf8, value);
            members.emplace(key, Member{value, std::move(utf8), std::move(text)});
        }
        m_members = std::move(members);
        if (m_members.empty()) return "{}\n";
        std::vector<const Member*> order;
        size_t size = 4;
        for (const auto& [key, member] : m_members) {
            order.push_back(&member);
            size += member.text.size() + 4;
        }
        // Byte order of UTF-8 is code-point order.
        std::sort(order.begin(), order.end(), [](const Member* a, const Member* b) { return a->key < b->key; });
        std::string text;
        text.reserve(size);
        text += '{';
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0) text += ',';
            text += "\n  ";
            text += order[i]->text;
        }
        text += "\n}\n";
        return text;
    }

    // Why the settings could not be written, as the system says it; nothing when they were.
    std::optional<QString> write(const Values& values) {
        try {
            const std::string text = fileText(values);
            std::error_code ignored;  // a folder that cannot be made shows as the write's own failure
            fs::create_directories(m_file.parent_path(), ignored);
            AtomicFile::write(m_file, text, kFileMode);
            return std::nullopt;
        } catch (const FileError& error) {
            say(fmt::format("cannot write the preferences {}: {}", m_file.string(), error.what()));
            return QString::fromStdString(error.systemMessage());
        } catch (const Error& error) {
            say(fmt::format("cannot write the preferences {}: {}", m_file.string(), error.what()));
            return QString::fromStdString(error.what());
        }
    }

    const fs::path m_file;
    const Written m_written;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::optional<Values> m_pending;
    uint64_t m_posted = 0;
    uint64_t m_finished = 0;
    std::optional<QString> m_problem;  // why the write of the changes up to m_finished failed
    bool m_stopping = false;
    std::map<QString, Member> m_members;  // the writer thread's own
    std::thread m_thread;
};

void Preferences::leaveAlone(const QString& reason) {
    m_leftAlone = true;
    say(fmt::format("cannot read the preferences {} ({}); using the defaults and leaving the file alone",
                    m_file.string(), reason.toStdString()));
    m_resetNotice = QStringLiteral("Plovik couldn't read its settings file (") + reason +
                    QStringLiteral("), so every setting is back to its default. The file is left as it was, at ") +
                    QFile::decodeName(m_file.c_str()) +
                    QStringLiteral(", and settings changed now last only until Plovik quits.");
}

// Moved aside now rather than at the first change, so that the user can be told where it is.
void Preferences::keepUnparsableAside() {
    const std::string stem = m_file.string() + ".unreadable-" + utcStamp(m_clock.now());
    fs::path aside = stem;
    try {
        for (int n = 2; pathExists(aside); ++n) aside = stem + "-" + std::to_string(n);
    } catch (const FileError& error) {
        leaveAlone(QString::fromStdString(error.systemMessage()));
        return;
    }
    if (std::rename(m_file.c_str(), aside.c_str()) != 0) {
        leaveAlone(QString::fromStdString(std::generic_category().message(errno)));
        return;
    }
    say(fmt::format("the preferences {} could not be read; using the defaults and keeping the file as {}",
                    m_file.string(), aside.string()));
    m_resetNotice = QStringLiteral(
                        "Plovik couldn't read its settings file, so every setting is back to its default. The old "
                        "file is kept as ") +
                    QFile::decodeName(aside.c_str()) + u'.';
}

std::optional<QString> Preferences::takeResetNotice() {
    return std::exchange(m_resetNotice, std::nullopt);
}

void Preferences::save() {
    if (m_leftAlone) return;
    if (!m_writer)
        m_writer = std::make_unique<Writer>(m_file, [this](uint64_t upTo, std::optional<QString> problem) {
            // Queued to this object, which drops it once gone; the destructor waits for the writer before that.
            QMetaObject::invokeMethod(
                this, [this, upTo, problem = std::move(problem)] { written(upTo, problem); }, Qt::QueuedConnection);
        });
    m_writer->post(m_values);
}

void Preferences::flush() {
    if (!m_writer) return;
    const auto [upTo, problem] = m_writer->flush();
    written(upTo, problem);
}

// Each write's outcome comes twice (from the writer through the event loop, and from flush), perhaps after that of a
// later write: only a newer one counts.
void Preferences::written(uint64_t upTo, const std::optional<QString>& problem) {
    if (upTo <= m_writtenUpTo) return;
    m_writtenUpTo = upTo;
    std::optional<QString> text;
    if (problem)
        text = QStringLiteral("Plovik couldn't save its settings to ") + QFile::decodeName(m_file.c_str()) +
               QStringLiteral(" (") + *problem +
               QStringLiteral("), so the settings changed now last only until Plovik quits.");
    if (text == m_saveProblem) return;
    m_saveProblem = std::move(text);
    emit saveProblemChanged();
}

std::optional<PreferenceValue> Preferences::value(const QString& key) const {
    const auto found = m_values.find(key);
    if (found == m_values.end()) return std::nullopt;
    return found->second;
}

const PreferenceValue* Preferences::find(const PreferenceKey& key) const {
    const auto found = m_values.find(name(key));
    return found == m_values.end() ? nullptr : &found->second;
}

void Preferences::set(const QString& key, PreferenceValue value) {
    const auto found = m_values.find(key);
    if (found != m_values.end() && found->second == value) return;
    m_values.insert_or_assign(key, std::move(value));
    save();
    emit changed(key);
}

void Preferences::remove(const QString& key) {
    if (m_values.erase(key) == 0) return;
    save();
    emit changed(key);
}

bool Preferences::boolean(const PreferenceKey& key) const {
    const PreferenceValue* stored = find(key);
    const std::optional<bool> value = stored ? stored->asBoolean() : std::nullopt;
    return value.value_or(key.defaultBoolean());
}

bool Preferences::switchOn(const PreferenceKey& key) const {
    const PreferenceValue* stored = find(key);
    if (!stored) return key.defaultBoolean();
    if (stored->asBoolean() == false || stored->asNumber() == 0.0) return false;
    return true;
}

QString Preferences::text(const PreferenceKey& key) const {
    const PreferenceValue* stored = find(key);
    if (std::optional<QString> value = stored ? stored->asText() : std::nullopt) return *std::move(value);
    return QString::fromUtf8(key.defaultText().data(), static_cast<qsizetype>(key.defaultText().size()));
}

int64_t Preferences::integer(const PreferenceKey& key) const {
    const PreferenceValue* stored = find(key);
    const std::optional<int64_t> value = stored ? stored->asInteger() : std::nullopt;
    return value.value_or(key.defaultInteger());
}

std::optional<Instant> Preferences::date(const PreferenceKey& key) const {
    const PreferenceValue* stored = find(key);
    return stored ? stored->asDate() : std::nullopt;
}

std::optional<QByteArray> Preferences::data(const PreferenceKey& key) const {
    const PreferenceValue* stored = find(key);
    return stored ? stored->asData() : std::nullopt;
}

std::optional<QString> Preferences::replaceJson(const PreferenceKey& key, std::optional<QByteArray> json,
                                                const std::function<bool(const QByteArray&)>& readable) {
    std::optional<QString> keptAs;
    if (const PreferenceValue* stored = find(key)) {
        const std::optional<QByteArray> bytes = stored->asData();
        const bool keep = !bytes || !readable(*bytes);
        const bool unchanged = json && bytes == json;
        if (keep && !unchanged) {
            // A copy kept earlier is the user's too: this one goes under the first name that is free, or that already
            // holds the same value.
            const QString stem = name(key) + QStringLiteral(".unreadable");
            QString aside = stem;
            for (int n = 2;; ++n) {
                const auto taken = m_values.find(aside);
                if (taken == m_values.end() || taken->second == *stored) break;
                aside = stem + u'-' + QString::number(n);
            }
            set(aside, *stored);
            keptAs = aside;
        }
    }
    if (json)
        set(key, PreferenceValue::data(*std::move(json)));
    else
        remove(key);
    return keptAs;
}

}  // namespace plovik
