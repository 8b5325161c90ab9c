#pragma once

#include <QWidget>

namespace plovik {

// "Plovik adds no tokens to your chats on its own." and why, on a green card: the head of the settings column.
class TokenSummary final : public QWidget {
    Q_OBJECT

public:
    explicit TokenSummary(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace plovik
