#pragma once
// Items of a painted grid that just left the screen, kept for a while with their drawn images: a
// week or month shown again (stepping forth and back, an undo, a reload that hands the same
// events) takes them back instead of drawing each block anew. The stash holds at most a budget of
// image bytes as drawn (on a screen of scale 2 a block's image has four times the pixels, so a
// quarter as many blocks are kept) and lets the items kept longest go first.
#include "events/week_layout.h"

#include <QPixmap>
#include <algorithm>
#include <list>
#include <map>
#include <optional>
#include <utility>

namespace orvanta {

// Drawn block images that are no longer needed, kept to draw other blocks of the same size into:
// a step to a week never shown draws hundreds of blocks, and a pixmap used again skips its
// allocation and the set-up of its painter. Both run on the window's thread only.
void recycleBlockPixmap(QPixmap&& pixmap);
// A pixmap of `pixels` from the recycled ones (its content is stale), or a new one.
QPixmap takeBlockPixmap(QSize pixels);

// `Item` has `key` (its OccurrenceKey) and `image` (a BlockImage).
template <typename Item>
class DrawnItemStash {
public:
    static constexpr qint64 kDefaultBudget = 16ll << 20;
    explicit DrawnItemStash(qint64 budgetBytes = kDefaultBudget) : m_budget(budgetBytes) {}

    // Keeps an item that was shown on `day`. Items never drawn are not worth keeping.
    void put(FloatingDateTime day, Item&& item)
    {
        if (!item.image.valid || item.image.pixmap.isNull())
            return;
        const Key key{dayNumber(day), item.key};
        if (auto found = m_index.find(key); found != m_index.end())
            drop(found);
        const qint64 cost = costOf(item);
        if (cost > m_budget)
            return;
        m_order.push_back({key, cost, std::move(item)});
        m_index.emplace(key, std::prev(m_order.end()));
        m_bytes += cost;
        while (m_bytes > m_budget && !m_order.empty())
            drop(m_index.find(m_order.front().key));
    }

    // Takes back the item of `key` shown on `day`, when `usable(item)` says it still shows the same.
    template <typename Usable>
    std::optional<Item> take(FloatingDateTime day, const OccurrenceKey& key, Usable usable)
    {
        const auto found = m_index.find(Key{dayNumber(day), key});
        if (found == m_index.end())
            return std::nullopt;
        std::optional<Item> item;
        if (usable(std::as_const(found->second->item)))
            item.emplace(std::move(found->second->item));
        drop(found);
        return item;
    }

    void clear()
    {
        m_index.clear();
        m_order.clear();
        m_bytes = 0;
    }
    size_t size() const { return m_order.size(); }
    qint64 bytes() const { return m_bytes; }

private:
    using Key = std::pair<long long, OccurrenceKey>;
    struct Entry {
        Key key;
        qint64 cost = 0;
        Item item;
    };
    using Index = std::map<Key, typename std::list<Entry>::iterator>;

    static long long dayNumber(FloatingDateTime day)
    {
        return std::chrono::floor<std::chrono::days>(day.time_since_epoch()).count();
    }
    // The image's bytes and a share for the item itself (its texts and occurrence).
    static qint64 costOf(const Item& item)
    {
        const QPixmap& pixmap = item.image.pixmap;
        return qint64(pixmap.width()) * pixmap.height() * std::max(1, pixmap.depth() / 8) + 512;
    }
    void drop(typename Index::iterator at)
    {
        recycleBlockPixmap(std::move(at->second->item.image.pixmap));
        m_bytes -= at->second->cost;
        m_order.erase(at->second);
        m_index.erase(at);
    }

    qint64 m_budget;
    qint64 m_bytes = 0;
    std::list<Entry> m_order; // oldest first
    Index m_index;
};

} // namespace orvanta
