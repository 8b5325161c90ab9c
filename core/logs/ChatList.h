#pragma once

#include "core/logs/ChatLog.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace plovik {

// Chats held each on its own, read as a list of chats: two lists may hold the very same chat, so that a list made
// again after a few chats changed shares every other chat with the one before instead of copying a million
// replies. Never changed once made. A chat may point into a block of chats made together (a shared_ptr that aliases
// the block's): the block lives while any list holds one of its chats, so a chat read again since keeps its older
// version in memory until no chat of that block is held any longer.
class ChatList {
public:
    using Chat = std::shared_ptr<const ChatLog>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = ChatLog;
        using difference_type = std::ptrdiff_t;
        using pointer = const ChatLog*;
        using reference = const ChatLog&;

        const_iterator() = default;
        explicit const_iterator(std::vector<Chat>::const_iterator at) : m_at(at) {}

        reference operator*() const { return **m_at; }
        pointer operator->() const { return m_at->get(); }
        reference operator[](difference_type n) const { return *m_at[n]; }
        const_iterator& operator++() {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(m_at++); }
        const_iterator& operator--() {
            --m_at;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(m_at--); }
        const_iterator& operator+=(difference_type n) {
            m_at += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            m_at -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.m_at - b.m_at; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_at == b.m_at; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.m_at <=> b.m_at; }

    private:
        std::vector<Chat>::const_iterator m_at;
    };
    using iterator = const_iterator;
    using value_type = ChatLog;
    using size_type = size_t;

    ChatList() = default;
    explicit ChatList(std::vector<Chat> chats) : m_chats(std::move(chats)) {}
    // The chats moved into one block.
    explicit ChatList(std::vector<ChatLog>&& chats) {
        const auto block = std::make_shared<const std::vector<ChatLog>>(std::move(chats));
        m_chats.reserve(block->size());
        for (const ChatLog& chat : *block) m_chats.emplace_back(block, &chat);
    }

    size_t size() const { return m_chats.size(); }
    bool empty() const { return m_chats.empty(); }
    const ChatLog& operator[](size_t i) const { return *m_chats[i]; }
    const ChatLog& at(size_t i) const { return *m_chats.at(i); }
    const ChatLog& front() const { return *m_chats.front(); }
    const ChatLog& back() const { return *m_chats.back(); }
    const_iterator begin() const { return const_iterator(m_chats.begin()); }
    const_iterator end() const { return const_iterator(m_chats.end()); }
    // Chat i itself, for a list that shares it.
    const Chat& shared(size_t i) const { return m_chats[i]; }

    // Chat for chat, by their contents.
    friend bool operator==(const ChatList& a, const ChatList& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a.m_chats[i] != b.m_chats[i] && a[i] != b[i]) return false;
        return true;
    }

private:
    std::vector<Chat> m_chats;
};

}  // namespace plovik
