#pragma once

#include "app/platform/PreferenceKeys.h"
#include "core/common/Instant.h"
#include "core/common/JSONValue.h"
#include "core/common/RawValues.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace plovik {

class Clock;
class JsonRef;

// One stored setting. Its type is kept through the file: a Boolean stays a Boolean, a whole number a whole number,
// a text a text; bytes and dates have forms of their own ({"$data": base64}, {"$date": seconds since 1970}).
// Whatever else a hand-edited file holds is kept as it was and reads as absent.
class PreferenceValue {
public:
    enum class Type { boolean, integer, real, text, data, date, other };

    static PreferenceValue boolean(bool value);
    static PreferenceValue integer(int64_t value);
    // A number that is not finite has no JSON form: it is kept as null.
    static PreferenceValue real(double value);
    static PreferenceValue text(QString value);
    static PreferenceValue data(QByteArray value);
    static PreferenceValue date(Instant value);

    Type type() const { return static_cast<Type>(m_payload.index()); }
    std::optional<bool> asBoolean() const;
    // A whole number; a real without a fraction that fits 64 bits counts too.
    std::optional<int64_t> asInteger() const;
    // A whole number or a real.
    std::optional<double> asNumber() const;
    std::optional<QString> asText() const;
    std::optional<QByteArray> asData() const;
    std::optional<Instant> asDate() const;

    bool operator==(const PreferenceValue& other) const = default;

    // The value's form in the file, and back. fromJson never fails: what it does not know is kept as it is.
    JSONValue toJson() const;
    static PreferenceValue fromJson(JsonRef json);

private:
    using Payload = std::variant<bool, int64_t, double, QString, QByteArray, Instant, JSONValue>;
    template <typename T, typename... Args>
    explicit PreferenceValue(std::in_place_type_t<T> type, Args&&... args)
        : m_payload(type, std::forward<Args>(args)...) {}
    Payload m_payload;
};

// The user's settings: one JSON object in a file of the config folder, read once when made and written whole
// (atomically, mode 0600, keys sorted) after every change. The file's text is made and written on a thread of its
// own, since a durable write waits for the disk and a long stored value makes the text slow to make: a change costs
// the caller a copy of the settings that shares their texts and bytes. Changes that come faster than the disk takes
// them are written once, as the last of them left the settings. The destructor waits for the last change to be on
// disk.
//
// Reading never fails. A UTF-8 byte-order mark before the JSON is read past. A file that does not parse (a comment, a
// trailing comma, nesting too deep, not an object) leaves every setting on its default; it is kept byte for byte,
// renamed to "<name>.unreadable-<UTC time>" as it is read. A file that cannot be read at all (an I/O error, a folder
// in its place), or an unparsable one that cannot be renamed, is left alone: the app runs on the defaults and nothing
// is written over it. Either way takeResetNotice() says what happened and where the old file is, for the window to say
// once. A write that fails keeps the new value in memory and the previous file as it was, and saveProblem() says so
// until a later write succeeds. Each of these says one line on standard error.
//
// Used on the GUI thread only; the file is read once, so edits made to it while the app runs are not seen.
class Preferences : public QObject {
    Q_OBJECT

public:
    Preferences(std::filesystem::path file, const Clock& clock, QObject* parent = nullptr);
    ~Preferences() override;

    const std::filesystem::path& file() const { return m_file; }
    static QString name(const PreferenceKey& key);

    std::optional<PreferenceValue> value(const QString& key) const;
    bool contains(const QString& key) const { return m_values.count(key) != 0; }
    // Stores the value and writes the file, unless an equal value is stored already.
    void set(const QString& key, PreferenceValue value);
    void set(const PreferenceKey& key, PreferenceValue value) { set(name(key), std::move(value)); }
    // Removes the key and writes the file, unless it is absent.
    void remove(const QString& key);
    void remove(const PreferenceKey& key) { remove(name(key)); }

    // The readers, one per PreferenceReading; a stored value of another type gives the key's default.
    bool boolean(const PreferenceKey& key) const;
    bool switchOn(const PreferenceKey& key) const;
    QString text(const PreferenceKey& key) const;
    int64_t integer(const PreferenceKey& key) const;
    std::optional<Instant> date(const PreferenceKey& key) const;
    std::optional<QByteArray> data(const PreferenceKey& key) const;
    // The stored text as an enumeration of the table; a text the table does not hold gives the key's default.
    template <typename E, size_t N>
    E rawValue(const PreferenceKey& key, const RawTable<E, N>& table) const;

    // Replaces (or, given nothing, removes) a setting kept as JSON data. When the value stored now is not one that
    // `readable` accepts (a hand edit, a newer version's form), it is copied to "<key>.unreadable" first, so that
    // the first change after a failed decode does not lose what the user had; when that name holds another value
    // kept before, to "<key>.unreadable-2", "-3" and so on. Gives the name it was copied to, if it was.
    std::optional<QString> replaceJson(const PreferenceKey& key, std::optional<QByteArray> json,
                                       const std::function<bool(const QByteArray&)>& readable);

    // Waits until the file holds every change made so far (or its write has failed), and brings saveProblem() up to
    // date with that write.
    void flush();

    // Why the last write of the settings failed, as the window says it (naming the file and the system's reason);
    // nothing while the last write succeeded or none was made. Follows the writes through the event loop.
    const std::optional<QString>& saveProblem() const { return m_saveProblem; }

    // When the file could not be read and every setting started from its default: one sentence that says so and
    // where the old file is. Given once; none afterwards.
    std::optional<QString> takeResetNotice();

signals:
    // Once for every set that changes a value and every remove of a stored key.
    void changed(const QString& key);
    void saveProblemChanged();

private:
    class Writer;

    void load();
    void leaveAlone(const QString& reason);
    void keepUnparsableAside();
    void save();
    void written(uint64_t upTo, const std::optional<QString>& problem);
    const PreferenceValue* find(const PreferenceKey& key) const;

    std::filesystem::path m_file;
    const Clock& m_clock;
    bool m_leftAlone = false;  // the file could not be read or kept aside: nothing is written over it
    std::optional<QString> m_resetNotice;
    std::optional<QString> m_saveProblem;
    uint64_t m_writtenUpTo = 0;  // the last change whose write's outcome is in m_saveProblem
    std::map<QString, PreferenceValue> m_values;
    std::unique_ptr<Writer> m_writer;  // made at the first write
};

template <typename E, size_t N>
E Preferences::rawValue(const PreferenceKey& key, const RawTable<E, N>& table) const {
    if (const PreferenceValue* stored = find(key))
        if (const std::optional<QString> text = stored->asText())
            if (const std::optional<E> value = fromRawIn(table, text->toStdString())) return *value;
    const std::optional<E> fallback = fromRawIn(table, key.defaultText());
    return fallback ? *fallback : table[0].value;
}

}  // namespace plovik
