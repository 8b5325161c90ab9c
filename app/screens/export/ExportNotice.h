#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace plovik {

class ElidedLabel;
class GlassIconButton;
class GlassPillButton;
class SymbolIcon;

// What a finished export leaves in the window: a capsule over the bottom of `host`, centred, saying where the file
// went, with "Show in folder" (which runs `showFolder` with the notice) and a button that closes it; Escape closes it
// too. It follows the host's size and stays until it is closed or deleted. Its buttons take the focus when it is
// shown, so the keyboard reaches it at once.
class ExportNotice final : public QWidget {
    Q_OBJECT

public:
    using ShowFolder = std::function<void(ExportNotice& notice)>;

    ExportNotice(const QString& text, QWidget* host, ShowFolder showFolder);

    // Says, in place of where the file went, that its folder could not be shown, with a warning's symbol and an
    // amber edge.
    void showProblem(const QString& text);

    ElidedLabel* label() const { return m_label; }
    GlassPillButton* showFolderButton() const { return m_show; }
    GlassIconButton* closeButton() const { return m_close; }

    static constexpr int kBottomMargin = 24;
    static constexpr int kSideMargin = 24;
    static constexpr int kMaxWidth = 760;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QPointer<QWidget> m_host;
    SymbolIcon* m_symbol;
    ElidedLabel* m_label;
    GlassPillButton* m_show;
    GlassIconButton* m_close;
};

}  // namespace plovik
