#pragma once

#include "app/screens/chats/ChatDetailText.h"
#include "app/screens/chats/Timeline.h"
#include "core/analysis/Analysis.h"
#include "core/analysis/ChatDetail.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace plovik {

class AppContext;
class CompositionPanel;
class ElidedLabel;
class EmptyPanel;
class GlassPillButton;
class HelpersPanel;
class ImagesPanel;
class InsightsModel;
class MetricTile;
class Navigator;
class PlainLabel;
class ResavesPanel;
class ScreenPage;
class TimelinePanel;
struct ScreenEnvironment;

// The page of one chat: its header, four tiles, the size over the chat and the side panels, under a row with the
// way back to the chats. The detail is worked out on the work pool from the shared analysis, once per chat and
// numbers version. The page says it is reading the chat until a run for its current chat answers; after that, the
// detail of newer numbers replaces the chat's when it arrives, and a detail that arrives for a chat or numbers no
// longer the page's is dropped.
class ChatDetailView final : public QWidget {
    Q_OBJECT

public:
    // What computes a chat's detail off the GUI thread: Analysis::chatDetail, or a test's stand-in that holds it.
    using DetailWork = std::function<std::optional<ChatDetail>(const Analysis& analysis, const std::string& file)>;

    ChatDetailView(ScreenEnvironment& environment, QString file, DetailWork work = {}, QWidget* parent = nullptr);
    ~ChatDetailView() override;

    // Shows another chat in the same page, which says it is reading that chat until its detail arrives.
    void setFile(QString file);
    const QString& file() const { return m_file; }

    // The current chat's detail; null while it is read and for a chat the numbers lack.
    const std::shared_ptr<const ChatDetail>& detail() const { return m_detail; }
    ChatDetailText::Body body() const { return m_body; }
    ChatDetailText::Layout sideLayout() const;
    int layoutWidth() const { return m_width; }

    ScreenPage* page() const { return m_page; }
    GlassPillButton* backButton() const { return m_back; }
    // Null unless the body shows it.
    EmptyPanel* loadingPanel() const { return m_loading; }
    EmptyPanel* notFoundPanel() const { return m_notFound; }
    // The detail's parts: null while no detail shows, and the images and helpers panels while their lists are empty.
    PlainLabel* projectLabel() const { return m_project; }
    PlainLabel* promptLabel() const { return m_prompt; }
    ElidedLabel* workedOnLabel() const { return m_workedOn; }
    ElidedLabel* spanLabel() const { return m_span; }
    const std::array<MetricTile*, 4>& tiles() const { return m_tiles; }
    TimelinePanel* timeline() const { return m_timeline; }
    ResavesPanel* resavesPanel() const { return m_resaves; }
    CompositionPanel* compositionPanel() const { return m_composition; }
    ImagesPanel* imagesPanel() const { return m_images; }
    HelpersPanel* helpersPanel() const { return m_helpers; }

signals:
    // A run for the page's current chat and numbers has stored its answer (a detail or none).
    void detailArrived();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Key {
        QString file;
        int64_t numbersVersion = 0;
        const Analysis* analysis = nullptr;
        bool operator==(const Key&) const = default;
    };

    void load();
    // The most pixel columns the size chart can span, in device pixels.
    int chartColumns() const;
    void scheduleRender();
    void render();
    void clearContent();
    void buildContent(const ChatDetail& detail);
    void buildHeader(const ChatDetail& detail, QWidget* parent);
    void arrangeSidePanels();

    AppContext& m_context;
    Navigator& m_navigator;
    InsightsModel& m_insights;
    DetailWork m_work;
    QString m_file;

    std::optional<Key> m_requested;  // the key of the run whose answer the page waits for or shows
    bool m_answered = false;         // a run for the current chat has answered
    std::shared_ptr<const ChatDetail> m_detail;
    std::shared_ptr<const Timeline::Chart> m_chart;  // what the size chart draws, worked out with the detail
    ChatDetailText::Body m_body = ChatDetailText::Body::loading;
    int m_width = ChatDetailText::kInitialWidth;
    bool m_renderQueued = false;

    ScreenPage* m_page;
    GlassPillButton* m_back;
    EmptyPanel* m_loading = nullptr;
    EmptyPanel* m_notFound = nullptr;
    QWidget* m_content = nullptr;
    PlainLabel* m_project = nullptr;
    PlainLabel* m_prompt = nullptr;
    ElidedLabel* m_workedOn = nullptr;
    ElidedLabel* m_span = nullptr;
    std::array<MetricTile*, 4> m_tiles{};
    TimelinePanel* m_timeline = nullptr;
    ResavesPanel* m_resaves = nullptr;
    CompositionPanel* m_composition = nullptr;
    QWidget* m_sideSlot = nullptr;
    ImagesPanel* m_images = nullptr;
    HelpersPanel* m_helpers = nullptr;
};

}  // namespace plovik
