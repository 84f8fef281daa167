#pragma once
// The callback matrix: for a call that runs outside code (handlers,
// visitors, listeners, completions), what that code may do from inside it:
//   - the same operation again;
//   - a question to the object;
//   - unsubscribe itself, unsubscribe another subscriber;
//   - reset or clear what is being walked;
//   - destroy the object.
// A test fills the table of the class's calls once and runs every row. Sound
// means no hang (a deadline ends the program with the row's name), no crash,
// no use of freed memory (the sanitizer runs), and an object that still works
// afterwards: a subscriber added after the row is called exactly once by the
// next operation. Subscriptions are tokens: dropping a token unsubscribes, and
// dropping it after the object is gone must be safe too. For a class whose
// subscriptions the test keeps itself, UnsubscribingToken and
// FannedOutCallbacks give such tokens.

#include <Tests/Support/Deadline.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace VqTest
{
    template<class T>
    struct CallbackCalls
    {
        using Token = std::shared_ptr<void>;

        std::function<std::unique_ptr<T>()> make;
        //! Subscribes the callback; dropping the token unsubscribes it.
        std::function<Token(T&, std::function<void()>)> subscribe;
        //! The operation that runs the subscribers.
        std::function<void(T&)> trigger;
        //! A question to the object; without one the row is left out.
        std::function<void(T&)> ask;
        //! Clears what the operation walks; without one the row is left out.
        std::function<void(T&)> clear;
        //! False where the class documents that it may not be destroyed from inside its own callbacks.
        bool destroyableFromInside = true;
        //! True where the class refuses the operation from inside its own callbacks (a frame cannot begin inside
        //! its own begin): that row then checks that the refused inner call ran no subscriber a second time.
        bool sameOperationRefusedFromInside = false;
        //! True where the inner operation supersedes the one it runs inside (a newer value told while the older is
        //! being told): every subscriber hears the inner one, and the outer one reaches nobody after it, so the
        //! subscriber that acted is run twice and the others once.
        bool sameOperationSupersededFromInside = false;
    };

    //! The token of a subscription a test keeps on its own side (a breakpoint, a registered entry, a file):
    //! dropping it runs `unsubscribe` while `alive` still holds, and nothing once the object is gone.
    inline std::shared_ptr<void> UnsubscribingToken(std::shared_ptr<bool> alive, std::function<void()> unsubscribe)
    {
        return std::shared_ptr<void>(nullptr,
            [alive = std::move(alive), unsubscribe = std::move(unsubscribe)](void*)
            {
                if (*alive)
                {
                    unsubscribe();
                }
            });
    }

    //! For a class that calls out to one callback (a creation, a completion): the subscribers that one callback
    //! calls in turn. Its owner lowers `Alive` as it goes, so that a subscriber that destroys it ends the round.
    class FannedOutCallbacks
    {
    public:
        ~FannedOutCallbacks() { *m_alive = false; }

        std::shared_ptr<void> Subscribe(std::function<void()> callback)
        {
            const int key = m_next++;
            m_subscribers[key] = std::move(callback);
            return UnsubscribingToken(m_alive, [this, key] { m_subscribers.erase(key); });
        }

        //! Calls each subscriber once, over a copy: one may unsubscribe itself or another, or destroy the owner.
        void CallAll() const
        {
            const std::map<int, std::function<void()>> subscribers = m_subscribers;
            const std::shared_ptr<bool> alive = m_alive;
            for (const auto& [key, callback] : subscribers)
            {
                if (*alive && m_subscribers.count(key) != 0)
                {
                    callback();
                }
            }
        }

        const std::shared_ptr<bool>& Alive() const { return m_alive; }

    private:
        std::map<int, std::function<void()>> m_subscribers;
        int m_next = 0;
        std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    };

    enum class Reentry
    {
        SameOperationAgain,
        AskTheObject,
        UnsubscribeItself,
        UnsubscribeAnother,
        ClearWhatIsWalked,
        DestroyTheObject,
    };

    inline const char* ToString(Reentry row)
    {
        switch (row)
        {
        case Reentry::SameOperationAgain: return "the same operation again from inside";
        case Reentry::AskTheObject: return "a question to the object from inside";
        case Reentry::UnsubscribeItself: return "unsubscribing itself from inside";
        case Reentry::UnsubscribeAnother: return "unsubscribing another from inside";
        case Reentry::ClearWhatIsWalked: return "clearing what is walked from inside";
        case Reentry::DestroyTheObject: return "destroying the object from inside";
        }
        return "?";
    }

    //! Runs every row of the matrix over the class's calls, each under its row's name.
    template<class T>
    void RunCallbackMatrix(const CallbackCalls<T>& calls)
    {
        using Token = typename CallbackCalls<T>::Token;
        for (const Reentry row : { Reentry::SameOperationAgain, Reentry::AskTheObject, Reentry::UnsubscribeItself,
                 Reentry::UnsubscribeAnother, Reentry::ClearWhatIsWalked, Reentry::DestroyTheObject })
        {
            if ((row == Reentry::AskTheObject && !calls.ask) || (row == Reentry::ClearWhatIsWalked && !calls.clear) ||
                (row == Reentry::DestroyTheObject && !calls.destroyableFromInside))
            {
                continue;
            }
            SCOPED_TRACE(ToString(row));
            Deadline deadline(ToString(row), std::chrono::seconds(60));

            // What the callbacks act on lives here, not in their closures: a callback that unsubscribes itself
            // destroys its own closure, so after its action it touches only this.
            struct RowState
            {
                std::unique_ptr<T> object;
                Token self;
                Token other;
                int actorCalls = 0;
                int otherCalls = 0;
                bool acted = false;
            } state;
            state.object = calls.make();
            RowState* const rs = &state;
            const CallbackCalls<T>* const table = &calls;

            state.self = calls.subscribe(*state.object,
                [rs, table, row]
                {
                    RowState* const s = rs;
                    const CallbackCalls<T>* const c = table;
                    ++s->actorCalls;
                    if (s->acted)
                    {
                        return;
                    }
                    s->acted = true;
                    switch (row)
                    {
                    case Reentry::SameOperationAgain: c->trigger(*s->object); break;
                    case Reentry::AskTheObject: c->ask(*s->object); break;
                    case Reentry::UnsubscribeItself: s->self.reset(); break;
                    case Reentry::UnsubscribeAnother: s->other.reset(); break;
                    case Reentry::ClearWhatIsWalked: c->clear(*s->object); break;
                    case Reentry::DestroyTheObject: s->object.reset(); break;
                    }
                });
            state.other = calls.subscribe(*state.object, [rs] { ++rs->otherCalls; });

            calls.trigger(*state.object);
            EXPECT_TRUE(state.acted) << "the operation did not run its subscriber";
            if (row == Reentry::SameOperationAgain)
            {
                const int expected = calls.sameOperationRefusedFromInside ? 1 : 2;
                EXPECT_EQ(state.actorCalls, expected) << "the inner operation runs every subscriber once, or none when refused";
                EXPECT_EQ(state.otherCalls, calls.sameOperationSupersededFromInside ? 1 : expected);
            }
            else if (row == Reentry::UnsubscribeItself || row == Reentry::AskTheObject)
            {
                EXPECT_EQ(state.otherCalls, 1) << "the other subscriber is still called by that operation";
            }

            if (state.object)
            {
                // The object still works: a new subscriber is called once by the next operation.
                int laterCalls = 0;
                Token later = calls.subscribe(*state.object, [&laterCalls] { ++laterCalls; });
                const int actorBefore = state.actorCalls;
                const int otherBefore = state.otherCalls;
                calls.trigger(*state.object);
                EXPECT_EQ(laterCalls, 1) << "a subscriber added afterwards is not called as it should be";
                if (row == Reentry::UnsubscribeItself)
                {
                    EXPECT_EQ(state.actorCalls, actorBefore) << "an unsubscribed callback was called again";
                }
                if (row == Reentry::UnsubscribeAnother)
                {
                    // Without this the row passes whether or not the other's token let go of it.
                    EXPECT_EQ(state.otherCalls, otherBefore) << "a callback unsubscribed by another was called again";
                }
                later.reset();
            }
            // Tokens outlive the object in the destroying row: dropping them after it is gone is safe.
            state.self.reset();
            state.other.reset();
            state.object.reset();
        }
    }
} // namespace VqTest
