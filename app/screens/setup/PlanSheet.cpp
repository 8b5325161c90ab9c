/*
 * Builds the sheet for one pending install or uninstall. `labelsFor` picks the symbol, title and
 * confirm text from the action. The plan's notes each get a green check. The settings text before
 * and after go into two read-only monospaced boxes side by side, with Cancel and the confirm
 * button underneath. The two callbacks given to the constructor run only from the buttons' clicks,
 * and Escape, Return and Enter click those same buttons, so keyboard and mouse take one path. The
 * sheet keeps the pending change's id so its owner can tell which change it shows.
 */
#include "app/screens/setup/PlanSheet.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Symbols.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/SectionLabel.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QVBoxLayout>

#include <utility>

namespace plovik {

namespace {

// Gap between the header, the notes and the boxes in the sheet's column.
constexpr int kSpacing = 18;
// The document margin inside each text box; the radius below rounds the dark box drawn behind it.
constexpr int kCodePadding = 12;
constexpr qreal kCodeRadius = 12;

// A symbol filled with the accent gradient.
class GradientSymbol final : public QWidget {
public:
    GradientSymbol(const QString& symbol, int pixelSize, QWidget* parent)
        : QWidget(parent), m_symbol(symbol), m_pixelSize(pixelSize) {
        // Two pixels of room on each side of the symbol's own size.
        setFixedSize(pixelSize + 4, pixelSize + 4);
    }

protected:
    // The symbol is drawn in white into an offscreen image, and a SourceIn fill then keeps the
    // gradient only where the symbol left coverage, so the gradient takes the glyph's shape. The
    // image is sized by the device pixel ratio so it stays sharp on high-density screens.
    void paintEvent(QPaintEvent*) override {
        const qreal ratio = devicePixelRatioF();
        QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter shape(&image);
            shape.setRenderHint(QPainter::Antialiasing);
            Symbols::draw(shape, rect(), m_symbol, m_pixelSize, Qt::white);
            shape.setCompositionMode(QPainter::CompositionMode_SourceIn);
            shape.fillRect(rect(), Palette::accentGradient(rect()));
        }
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), image);
    }

private:
    QString m_symbol;
    int m_pixelSize;
};

// The dark rounded box behind a code text: black at 0.45 with a faint white edge inside it.
class CodeBox final : public QWidget {
public:
    CodeBox(QPlainTextEdit* text, QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        // The one-pixel margins keep the text inside the one-pixel edge that paintEvent draws.
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(text);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel pen on whole pixels, inside the widget.
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Palette::white(0.06), 1));
        // 255 × 0.45 = 114.75, rounded to an alpha of 115.
        painter.setBrush(QColor(0, 0, 0, qRound(255 * 0.45)));
        painter.drawRoundedRect(area, kCodeRadius, kCodeRadius);
    }
};

// The text is read-only but selectable. It is unwrapped so lines appear exactly as given, with
// scroll bars only when needed. Its background and viewport are transparent so the CodeBox's dark
// box shows through.
QPlainTextEdit* codeText(const std::string& text, QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setReadOnly(true);
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setFont(Fonts::mono(11));
    edit->document()->setDocumentMargin(kCodePadding);
    edit->viewport()->setAutoFillBackground(false);
    edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }")
                            .arg(QColor(Palette::textPrimary).name()));
    edit->setPlainText(QString::fromStdString(text));
    return edit;
}

}  // namespace

// Only uninstall has labels of its own; every other action gets the install labels.
PlanSheet::Labels PlanSheet::labelsFor(NudgesModel::Pending::Action action) {
    if (action == NudgesModel::Pending::Action::uninstall)
        return {QStringLiteral("arrow.uturn.backward.circle.fill"), QStringLiteral("Uninstall nudges"),
                QStringLiteral("Uninstall")};
    return {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("Install nudges"), QStringLiteral("Install")};
}

PlanSheet::PlanSheet(const NudgesModel::Pending& pending, std::function<void()> onCancel,
                     std::function<void()> onConfirm, QWidget* parent)
    : Backdrop(parent), m_id(pending.id) {
    setFixedSize(kWidth, kHeight);
    TextLabels::setTextColour(*this, Palette::textPrimary);
    const Labels labels = labelsFor(pending.action);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new GradientSymbol(labels.symbol, 26, this), 0, Qt::AlignVCenter);
    m_title = TextLabels::plainLabel(labels.title, Fonts::ui(24, Fonts::Weight::heavy), Palette::textPrimary, this);
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    column->addLayout(header);

    // The notes stack stays, empty, without notes: the boxes then follow the header directly.
    auto* notes = new QVBoxLayout;
    notes->setSpacing(8);
    for (const std::string& note : pending.plan.notes) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new SymbolIcon(QStringLiteral("checkmark.circle.fill"), 15, Palette::accentGreen, 18, this), 0,
                       Qt::AlignTop);
        PlainLabel* label =
            TextLabels::plainLabel(QString::fromStdString(note), Fonts::ui(13), Palette::textPrimary, this);
        label->setWordWrap(true);
        row->addWidget(label, 1);
        notes->addLayout(row);
        m_notes.push_back(label);
    }
    // When the plan has no notes, the unused layout is deleted, since no parent layout took it.
    if (!m_notes.empty())
        column->addLayout(notes);
    else
        delete notes;

    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(12);
    // Each box is a caption over a CodeBox with stretch 1, so before and after share the width
    // equally. The lambda returns the text edit so the sheet can keep it.
    const auto addBox = [this, boxes](const QString& caption, const std::string& text) {
        auto* box = new QVBoxLayout;
        box->setSpacing(8);
        box->addWidget(new SectionLabel(caption, Palette::accentMint, this));
        QPlainTextEdit* edit = codeText(text, this);
        box->addWidget(new CodeBox(edit, this), 1);
        boxes->addLayout(box, 1);
        return edit;
    };
    m_before = addBox(QStringLiteral("settings.json now"), pending.plan.before);
    m_after = addBox(QStringLiteral("after"), pending.plan.after);
    // Stretch 1 gives the boxes all the height the header, notes and buttons leave.
    column->addLayout(boxes, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new GlassPillButton(QStringLiteral("Cancel"), GlassPillButton::Kind::secondary, this);
    m_confirm = new GlassPillButton(labels.confirm, GlassPillButton::Kind::primary, this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    connect(m_cancel, &QAbstractButton::clicked, this, [onCancel] { onCancel(); });
    connect(m_confirm, &QAbstractButton::clicked, this, [onConfirm] { onConfirm(); });
    // The keys answer wherever the focus is inside the sheet, the text boxes included.
    const auto bind = [this](Qt::Key key, GlassPillButton* button) {
        // `activated` calls the button's `click()`, which emits `clicked` and so runs the same
        // callback a mouse click would.
        auto* shortcut = new QShortcut(QKeySequence(key), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    };
    bind(Qt::Key_Escape, m_cancel);
    // Return and the keypad's Enter both confirm.
    bind(Qt::Key_Return, m_confirm);
    bind(Qt::Key_Enter, m_confirm);
}

}  // namespace plovik
