#pragma once

#include "app/models/LibraryModel.h"

#include <QWidget>

#include <map>
#include <optional>
#include <vector>

class QBoxLayout;
class QLayout;
class QLabel;

namespace plovik {

class AppContext;
class ErrorBanner;
class Figure;
class GlassCard;
class GlassIconButton;
class GlassPillButton;
class PlainLabel;
class ScreenHero;
class ScreenPage;
class SourcePanel;
struct ScreenEnvironment;

// The Sources screen: where Plovik reads the chats. The projects folder (or the card that asks for it), the last
// scan, and the optional extra folders, each with what was read from it and its format health; a scan on demand.
// It reads only the library model and changes the folders through it.
//
// The body is built again whenever the folders or the last scan change (gathered into one rebuild on the next
// event-loop turn), and when the page's width crosses the two-column width; the record types a panel had open stay
// open across rebuilds. When the same folders stand in the same places (as after a scan), only the last scan's card
// and the panels of folders whose figures changed are made again, in their places: a store of many folders would
// otherwise have every panel made again after each scan.
class SourcesView final : public QWidget {
    Q_OBJECT

public:
    explicit SourcesView(ScreenEnvironment& environment, QWidget* parent = nullptr);
    ~SourcesView() override;

    int pageWidth() const { return m_width; }
    bool twoColumns() const;
    // The extra folder whose removal waits for the user's answer.
    const std::optional<LibraryModel::SourceRow>& removing() const { return m_removing; }

    ScreenPage* page() const { return m_page; }
    ScreenHero* hero() const { return m_hero; }
    GlassIconButton* scanButton() const { return m_scan; }
    ErrorBanner* errorBanner() const { return m_banner; }
    // Null while the main folder is set.
    GlassCard* setupCard() const { return m_setup; }
    GlassPillButton* chooseButton() const { return m_choose; }
    // Null without folders.
    GlassCard* lastScanPanel() const { return m_lastScan; }
    const std::vector<Figure*>& lastScanFigures() const { return m_scanFigures; }
    PlainLabel* lastScanNote() const { return m_scanNote; }
    PlainLabel* lastScanTime() const { return m_scanTime; }
    PlainLabel* runsOnOpenLabel() const { return m_runsOnOpen; }
    QWidget* extrasSection() const { return m_extras; }
    PlainLabel* extrasText() const { return m_extrasText; }
    GlassPillButton* addExtraButton() const { return m_addExtra; }
    // The main folder's panel first when there is one, then the extra folders' in row order.
    const std::vector<SourcePanel*>& panels() const { return m_panels; }
    SourcePanel* mainPanel() const;

    // Asks before forgetting the folder, and forgets it when told to.
    void confirmRemoval(const LibraryModel::SourceRow& row);

    static constexpr int kExtrasTop = 14;

private:
    void buildHeader(ScreenEnvironment& environment);
    void scheduleRebuild();
    void rebuildBody();
    bool replaceChangedPanels();
    SourcePanel* makePanel(const LibraryModel::SourceRow& row, QWidget* parent);
    void replaceInBody(QLayout* layout, QWidget* old, QWidget* made);
    QWidget* buildSetupCard();
    QWidget* buildLastScanCard();
    QWidget* buildExtrasSection();
    void pageWidthChanged(int width);
    void updateStatus();
    void updateBanner();

    AppContext& m_context;
    LibraryModel& m_library;
    int m_width;
    bool m_builtTwoColumns = false;
    bool m_rebuildPending = false;
    std::optional<LibraryModel::SourceRow> m_removing;
    std::map<int64_t, bool> m_typesShown;  // by source id, across rebuilds

    ScreenPage* m_page = nullptr;
    ScreenHero* m_hero = nullptr;
    GlassIconButton* m_scan = nullptr;
    ErrorBanner* m_banner = nullptr;
    QWidget* m_body = nullptr;
    GlassCard* m_setup = nullptr;
    GlassPillButton* m_choose = nullptr;
    GlassCard* m_lastScan = nullptr;
    std::vector<Figure*> m_scanFigures;
    PlainLabel* m_scanNote = nullptr;
    PlainLabel* m_scanTime = nullptr;
    PlainLabel* m_runsOnOpen = nullptr;
    QWidget* m_extras = nullptr;
    PlainLabel* m_extrasText = nullptr;
    GlassPillButton* m_addExtra = nullptr;
    std::vector<SourcePanel*> m_panels;
};

}  // namespace plovik
