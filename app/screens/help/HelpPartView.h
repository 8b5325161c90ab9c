#pragma once

#include "app/models/HelpTopic.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace plovik {

// One part of a help page as a card, its full column wide: a list of bullets under an optional heading; terms and
// their meanings under a heading that is always drawn (an empty one keeps its line); the application's icon, name
// and version; or the card whose button opens the welcome sheet again. Bullet items and meanings render their
// inline Markdown; headings and terms show as typed.
class HelpPartView : public QWidget {
    Q_OBJECT

public:
    // `openWelcome` runs when the welcome card's button is pressed.
    HelpPartView(const HelpPart& part, const QColor& colour, std::function<void()> openWelcome,
                 QWidget* parent = nullptr);

    // The about card's name and version line: the application's display name, else "Plovik"; "Version " and its
    // version, else a question mark.
    static QString aboutName();
    static QString aboutVersion();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void addBullets(QVBoxLayout* column, const HelpPart& part);
    void addTerms(QVBoxLayout* column, const HelpPart& part);
    void addAbout(QVBoxLayout* column);
    void addWelcome(QVBoxLayout* column);

    HelpPart::Kind m_kind;
    QColor m_colour;
    std::function<void()> m_openWelcome;
};

}  // namespace plovik
