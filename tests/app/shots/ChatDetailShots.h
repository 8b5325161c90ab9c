#pragma once

#include <QWidget>

#include <memory>

namespace plovik {
class AppContext;
}

// The chat page over the fixture home's numbers, as the Chats screen shows it, on a backdrop.
namespace plovik::shots {

enum class ChatDetailShot { plain, hover, notFound, longToken };

// The fixture's main chat with the most of the timeline's marks (compaction, model switch, expired comeback, other
// re-save, over the red line) and both images and helper chats; `hover` puts the pointer on its expired comeback;
// `notFound` opens a chat the numbers do not hold; `longToken` gives that chat a first prompt of one unbroken
// 200-character token.
std::unique_ptr<QWidget> chatDetail(AppContext& context, ChatDetailShot shot);
// The Chats screen sorted by dollars, largest first, narrowed to the project with the most chats; `empty` gives it an
// analysis without chats.
std::unique_ptr<QWidget> chatsTable(AppContext& context, bool empty);

}  // namespace plovik::shots
