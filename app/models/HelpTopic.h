#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace plovik {

// One block of a help page.
struct HelpPart {
    enum class Kind {
        bullets,        // an optional heading and items
        terms,          // a heading and pairs of a term and its meaning
        about,          // the application's name and version, drawn by the page
        welcomeButton,  // the button that opens the welcome sheet again
    };

    Kind kind = Kind::bullets;
    std::optional<QString> heading;                  // always present for terms; bullets may have none
    QStringList items;                               // bullets
    std::vector<std::pair<QString, QString>> pairs;  // terms: (term, meaning)

    // The texts of the part that the help search looks in, in page order: a bullets part gives its heading (empty
    // without one) and its items; a terms part its heading, then each term and its meaning; the welcome button its
    // label "Welcome Screen quick start"; the about block nothing.
    QStringList searchTexts() const;

    bool operator==(const HelpPart&) const = default;
};

// One page of the help window. Item and meaning texts keep the inline emphasis marks (**bold**, *italic*,
// `code`) that the page renders.
struct HelpTopic {
    QString id;  // the stable key under which screens open the page
    QString title;
    QString icon;  // a symbol name (app/look/Symbols)
    QColor color;  // a palette colour
    QString summary;
    std::vector<HelpPart> parts;
    QStringList related;  // ids of other topics, in order

    // Title, summary and the search texts of every part, joined by single spaces and lower-cased without regard to
    // the locale. Ids, icons, colours and related ids are not searched; emphasis marks are.
    QString searchText() const;

    // Every topic, group after group, in sidebar order.
    static const std::vector<HelpTopic>& all();
    // The topic with that id, or nullptr.
    static const HelpTopic* find(QStringView id);

    bool operator==(const HelpTopic&) const = default;
};

// A section of the help window's sidebar.
struct HelpGroup {
    QString title;
    std::vector<HelpTopic> topics;

    // The groups in sidebar order, read once from the app's help resource and never changed.
    static const std::vector<HelpGroup>& all();
};

namespace HelpTopics {

// The groups described by a help file (the layout of app/resources/help/topics.json). Throws plovik::Error naming
// what is wrong: a file that is not JSON, a missing or mistyped field, an unknown part kind or colour name.
std::vector<HelpGroup> parse(std::string_view json);

}  // namespace HelpTopics

}  // namespace plovik
