#pragma once

#include "app/models/NudgesModel.h"
#include "app/widgets/Backdrop.h"

#include <QString>

#include <functional>
#include <vector>

class QPlainTextEdit;

namespace plovik {

class GlassPillButton;
class PlainLabel;

// The sheet that shows what installing or uninstalling the nudges would do before anything is written: the
// installer's notes, Claude Code's settings.json now and after, side by side, and Cancel and the confirm button.
// It reads and writes nothing itself: the two actions report the user's choice. Escape cancels, Return confirms.
//
// The two texts are shown exactly as they are (plain text, not wrapped, monospaced), in boxes that scroll both
// ways and let the text be selected and copied; an empty "before" (no settings.json yet) keeps its box.
class PlanSheet final : public Backdrop {
    Q_OBJECT

public:
    static constexpr int kWidth = 880;
    static constexpr int kHeight = 580;
    static constexpr int kPadding = 26;

    // What the sheet shows for an action: its symbol, title and confirm button.
    struct Labels {
        QString symbol;
        QString title;
        QString confirm;
    };
    static Labels labelsFor(NudgesModel::Pending::Action action);

    PlanSheet(const NudgesModel::Pending& pending, std::function<void()> onCancel, std::function<void()> onConfirm,
              QWidget* parent = nullptr);

    // Its fixed size, which the sheet host centres. The layout's own wish would be larger: it sizes the wrapped notes
    // for a narrow width, where they take more lines than at the sheet's.
    QSize sizeHint() const override { return {kWidth, kHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The change the sheet was made for.
    const QUuid& pendingId() const { return m_id; }
    PlainLabel* titleLabel() const { return m_title; }
    const std::vector<PlainLabel*>& noteLabels() const { return m_notes; }
    QPlainTextEdit* beforeBox() const { return m_before; }
    QPlainTextEdit* afterBox() const { return m_after; }
    GlassPillButton* cancelButton() const { return m_cancel; }
    GlassPillButton* confirmButton() const { return m_confirm; }

private:
    QUuid m_id;
    PlainLabel* m_title;
    std::vector<PlainLabel*> m_notes;
    QPlainTextEdit* m_before = nullptr;
    QPlainTextEdit* m_after = nullptr;
    GlassPillButton* m_cancel;
    GlassPillButton* m_confirm;
};

}  // namespace plovik
