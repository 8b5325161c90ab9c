#pragma once

#include "app/models/LibraryModel.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace plovik {

class AppContext;
class Figure;
class GlassCard;
class GlassPillButton;
class HealthView;
class PathPill;
class PlainLabel;

// One chat-log folder on the Sources screen: its path with what may be done to it (change the main folder; switch an
// extra one on or off, or remove it), a warning when the last scan couldn't open it or left places inside it unread,
// what the store holds from it and its format health. Green-edged while the folder is on, within reach and read
// whole; a folder switched off is drawn faded.
class SourcePanel : public QWidget {
    Q_OBJECT

public:
    // `onRemove` runs when "Remove…" is clicked (extra folders only).
    SourcePanel(LibraryModel& library, AppContext& context, LibraryModel::SourceRow row,
                std::function<void()> onRemove, QWidget* parent = nullptr);

    const LibraryModel::SourceRow& row() const { return m_row; }
    GlassCard* card() const { return m_card; }
    // The panel's opacity: 0.7 for a folder switched off.
    qreal opacity() const;
    PathPill* pathPill() const { return m_path; }
    // Null on the main folder's panel.
    QAbstractButton* toggle() const { return m_toggle; }
    PlainLabel* onOffLabel() const { return m_onOff; }
    GlassPillButton* removeButton() const { return m_remove; }
    // Null on an extra folder's panel.
    GlassPillButton* changeButton() const { return m_change; }
    // Null while the folder is within reach.
    PlainLabel* warningLabel() const { return m_warning; }
    // Null unless the last scan left places inside the folder unread.
    PlainLabel* incompleteLabel() const { return m_incomplete; }
    const std::vector<Figure*>& figures() const { return m_figures; }
    PlainLabel* rangeLabel() const { return m_range; }
    HealthView* health() const { return m_health; }

    static constexpr int kSpacing = 16;
    static constexpr int kFigureSpacing = 28;
    static constexpr int kOnOffWidth = 26;

private:
    QWidget* controlRow(LibraryModel& library);
    QWidget* figureRow();
    void showSwitch(bool on);
    void followScanning();

    LibraryModel& m_library;
    LibraryModel::SourceRow m_row;
    std::function<void()> m_onRemove;
    GlassCard* m_card = nullptr;
    PathPill* m_path = nullptr;
    QAbstractButton* m_toggle = nullptr;
    PlainLabel* m_onOff = nullptr;
    GlassPillButton* m_remove = nullptr;
    GlassPillButton* m_change = nullptr;
    PlainLabel* m_warning = nullptr;
    PlainLabel* m_incomplete = nullptr;
    std::vector<Figure*> m_figures;
    PlainLabel* m_range = nullptr;
    HealthView* m_health = nullptr;
};

// A row of figures with a right-aligned pair of lines at its end, as the folder and last-scan panels show them.
QWidget* figuresWithAside(const std::vector<Figure*>& figures, PlainLabel* aside, PlainLabel* asideCaption,
                          QWidget* parent);

}  // namespace plovik
