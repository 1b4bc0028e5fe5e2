#pragma once

#include "core/uncaught_error.h"

#include <QMetaObject>
#include <QObject>

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A broadcast stream delivered asynchronously on the event loop.
//
// add() queues one delivery round. A round reaches the listeners that were
// subscribed when add() was called, one after the other in subscription order;
// a listener unsubscribed before its turn is skipped. Rounds are delivered in
// the order added, each to all its listeners before the next one starts, even
// when a listener spins a nested event loop. An event added by a listener goes
// into a later round. close() (and destroying the stream) stops all delivery,
// queued rounds included. Exceptions thrown by a listener go to
// reportUncaughtError and the round continues.
template<typename T>
class EventStream
{
public:
    using Listener = std::function<void(const T &)>;

private:
    struct Slot
    {
        Listener listener;
        bool active = true;
    };

    struct Round
    {
        T event;
        std::vector<std::shared_ptr<Slot>> listeners;
    };

    struct State : std::enable_shared_from_this<State>
    {
        QObject context; // target of the queued deliveries; dropping it drops them
        std::vector<std::shared_ptr<Slot>> listeners;
        std::deque<Round> rounds;
        std::size_t postedDeliveries = 0;
        bool delivering = false;
        bool closed = false;

        void post()
        {
            ++postedDeliveries;
            QMetaObject::invokeMethod(
                &context, [this] { deliverNext(); }, Qt::QueuedConnection);
        }

        void deliverNext()
        {
            --postedDeliveries;
            // A nested event loop inside a listener must not start the next
            // round; the outer delivery posts again when its round is done.
            if (delivering || closed || rounds.empty())
                return;
            const auto keepAlive = this->shared_from_this();
            Round round = std::move(rounds.front());
            rounds.pop_front();
            delivering = true;
            for (const auto &slot : round.listeners) {
                if (closed)
                    break;
                if (!slot->active)
                    continue;
                try {
                    slot->listener(round.event);
                } catch (...) {
                    reportUncaughtError(std::current_exception());
                }
            }
            delivering = false;
            while (!closed && postedDeliveries < rounds.size())
                post();
        }

        void close()
        {
            closed = true;
            rounds.clear();
            for (const auto &slot : listeners)
                slot->active = false;
            listeners.clear();
        }
    };

public:
    // Ends the listener's subscription when destroyed or reset. May outlive the stream.
    class Subscription
    {
    public:
        Subscription() = default;
        Subscription(Subscription &&other) noexcept = default;
        Subscription &operator=(Subscription &&other) noexcept
        {
            if (this != &other) {
                reset();
                m_state = std::move(other.m_state);
                m_slot = std::move(other.m_slot);
            }
            return *this;
        }
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;
        ~Subscription() { reset(); }

        void reset()
        {
            const auto slot = std::exchange(m_slot, {});
            const auto state = std::exchange(m_state, {}).lock();
            if (!slot)
                return;
            slot->active = false;
            if (state)
                std::erase(state->listeners, slot);
        }

        bool isActive() const { return m_slot && m_slot->active; }

    private:
        friend class EventStream;
        Subscription(std::weak_ptr<State> state, std::shared_ptr<Slot> slot)
            : m_state(std::move(state))
            , m_slot(std::move(slot))
        {
        }

        std::weak_ptr<State> m_state;
        std::shared_ptr<Slot> m_slot;
    };

    EventStream()
        : m_state(std::make_shared<State>())
    {
    }
    ~EventStream() { m_state->close(); }
    EventStream(const EventStream &) = delete;
    EventStream &operator=(const EventStream &) = delete;

    // Listening ends when the returned handle is destroyed or reset; a listener
    // added to a closed stream is never called.
    [[nodiscard]] Subscription subscribe(Listener listener)
    {
        auto slot = std::make_shared<Slot>(Slot{std::move(listener)});
        if (m_state->closed)
            slot->active = false;
        else
            m_state->listeners.push_back(slot);
        return Subscription(m_state, std::move(slot));
    }

    void add(T event)
    {
        if (m_state->closed || m_state->listeners.empty())
            return;
        m_state->rounds.push_back(Round{std::move(event), m_state->listeners});
        m_state->post();
    }

    void close() { m_state->close(); }
    bool isClosed() const { return m_state->closed; }

private:
    std::shared_ptr<State> m_state;
};
