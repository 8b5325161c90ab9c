/*
 * A read-only Qt table model over the by-project rows, held through a shared pointer so that the
 * rows live with the numbers they come from. textOf, fontOf and alignmentOf map a column to its
 * text, font and alignment. data() and widestRows both use them, so a column is measured in the
 * same font it is drawn in. setRows resets the model with rows and their precomputed widest lines,
 * and widestRow hands those lines to the view for sizing columns.
 */
#include "app/screens/start/StartingWeightTableModel.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/widgets/TextLabels.h"

#include <QBrush>
#include <QFontMetricsF>
#include <QHash>

#include <array>

namespace plovik {

namespace {

// The titles follow the Column enum's order; the array's size is columnCount_, so a new column
// needs a title here.
const std::array<QString, StartingWeightTableModel::columnCount_> kTitles = {
    QStringLiteral("Project"), QStringLiteral("Month"), QStringLiteral("Chats"), QStringLiteral("Median"),
    QStringLiteral("Change")};

QVariant alignmentOf(int column) {
    // The project names align left and the numeric columns align right; headers use the same
    // alignment, so titles line up with their cells.
    const Qt::Alignment horizontal = column == StartingWeightTableModel::project ? Qt::AlignLeft : Qt::AlignRight;
    return QVariant::fromValue(horizontal | Qt::AlignVCenter);
}

QString textOf(const StartingWeightScreen::ProjectRow& row, int column) {
    switch (column) {
        case StartingWeightTableModel::project:
            return row.name;
        case StartingWeightTableModel::month:
            return row.month;
        case StartingWeightTableModel::chats:
            return row.chats;
        case StartingWeightTableModel::median:
            return row.median;
        case StartingWeightTableModel::change:
            return row.change;
        default:
            // Any other column has no text, which also covers out-of-range columns passed to
            // data().
            return {};
    }
}

// These fonts are the ones widestRows measures with, so a change here changes both the drawing and
// the measuring.
QFont fontOf(int column) {
    switch (column) {
        case StartingWeightTableModel::project:
            return Fonts::ui(12, Fonts::Weight::bold);
        case StartingWeightTableModel::chats:
            return Fonts::mono(12);
        case StartingWeightTableModel::median:
            return Fonts::mono(12, Fonts::Weight::semibold);
        case StartingWeightTableModel::change:
            return Fonts::ui(11, Fonts::Weight::semibold);
        default:
            return Fonts::ui(12);
    }
}

}  // namespace

StartingWeightTableModel::StartingWeightTableModel(QObject* parent) : QAbstractTableModel(parent) {}

StartingWeightTableModel::Widest StartingWeightTableModel::widestRows(const Rows& rows) {
    Widest widest{};
    // Texts shared within a column are measured once through the hash. In a column holding "12",
    // "8" and "12", the second "12" is a cache hit. A tie keeps the earlier line, because only a
    // strictly wider text replaces it.
    for (int column = 0; column < columnCount_; ++column) {
        // Lines repeat their months, counts and changes: each text is shaped once, which is what measuring costs.
        const QFontMetricsF metrics(fontOf(column));
        QHash<QString, qreal> widths;
        int& found = widest[static_cast<size_t>(column)];
        // With no rows the loop never runs, so found stays -1.
        found = -1;
        // Starting below zero ensures the first line is taken even when its text is empty and
        // measures 0.
        qreal widestWidth = -1;
        for (size_t i = 0; i < rows.size(); ++i) {
            const QString text = textOf(rows[i], column);
            auto width = widths.constFind(text);
            if (width == widths.constEnd()) width = widths.insert(text, metrics.horizontalAdvance(text));
            if (*width > widestWidth) {
                found = static_cast<int>(i);
                widestWidth = *width;
            }
        }
    }
    return widest;
}

void StartingWeightTableModel::setRows(std::shared_ptr<const Rows> rows, const Widest& widest) {
    // The reset brackets the swap so that attached views discard old indexes. widest is stored as
    // given, unchecked against rows.
    beginResetModel();
    m_rows = std::move(rows);
    m_widest = widest;
    endResetModel();
}

int StartingWeightTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent gets no rows, which keeps the table flat.
    return parent.isValid() ? 0 : static_cast<int>(m_rows->size());
}

int StartingWeightTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant StartingWeightTableModel::data(const QModelIndex& index, int role) const {
    // Rows past the end return nothing; columns out of range fall to each helper's default.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const StartingWeightScreen::ProjectRow& row = (*m_rows)[static_cast<size_t>(index.row())];
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return textOf(row, column);
        case Qt::FontRole:
            return fontOf(column);
        case Qt::ForegroundRole:
            if (column == month) return QBrush(Palette::textSecondary);
            // The change column takes the row's own colour, which projectRows set from the delta
            // or the tertiary text colour.
            if (column == change) return QBrush(row.changeColour);
            return QBrush(Palette::textPrimary);
        case Qt::TextAlignmentRole:
            return alignmentOf(column);
        case Qt::ToolTipRole:
            // The key comes from the logs: escaped, so that a tooltip never renders it as rich text.
            return row.project.empty() ? QVariant() : QVariant(TextLabels::toolTip(QString::fromStdString(row.project)));
        default:
            return {};
    }
}

QVariant StartingWeightTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal sections within the Column range have headers.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount_) return {};
    switch (role) {
        case Qt::DisplayRole:
            return kTitles[static_cast<size_t>(section)];
        case Qt::FontRole:
            return Fonts::ui(11, Fonts::Weight::bold);
        case Qt::ForegroundRole:
            return QBrush(Palette::textTertiary);
        case Qt::TextAlignmentRole:
            return alignmentOf(section);
        default:
            return {};
    }
}

Qt::ItemFlags StartingWeightTableModel::flags(const QModelIndex& index) const {
    // Valid cells are enabled but neither selectable nor editable.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

}  // namespace plovik
