#include "app/widgets/PanelHeader.h"

#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/look/Symbols.h"
#include "app/platform/AppContext.h"
#include "app/widgets/HelpButton.h"
#include "app/widgets/SectionLabel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace plovik {
namespace {

constexpr int kTileRadius = 7;
constexpr int kSymbolSize = 12;

// The panel's symbol on its gradient tile.
class IconTile : public QWidget {
public:
    IconTile(const QString& symbol, QWidget* parent) : QWidget(parent), m_symbol(symbol) {
        setFixedSize(PanelHeader::kTileSide, PanelHeader::kTileSide);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF tile(rect());
        painter.fillPath(Shapes::roundedRect(tile, kTileRadius), Palette::accentGradient(tile));
        Symbols::draw(painter, tile, m_symbol, kSymbolSize, Qt::white);
    }

private:
    QString m_symbol;
};

}  // namespace

PanelHeader::PanelHeader(const QString& title, const QString& icon, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    row->addWidget(new IconTile(icon, this), 0, Qt::AlignVCenter);
    m_title = new SectionLabel(title, Palette::accentMint, this);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

PanelHeader::PanelHeader(const QString& title, const QString& icon, const QString& helpTopic, AppContext& context,
                         QWidget* parent)
    : PanelHeader(title, icon, parent) {
    m_help = new HelpButton(helpTopic, false, context.preferences(), context.commands(), this);
    static_cast<QHBoxLayout*>(layout())->addWidget(m_help, 0, Qt::AlignVCenter);
}

}  // namespace plovik
