#pragma once
// A widget that calls out from an event of one of its children (a key press
// in its line, a click in its tree) to code that may run a nested event
// loop (a script, a question box) can be closed from inside that loop, and a
// deferred delete posted there is delivered there. Freed then, the widget
// and the child would be gone under the call and under the child's own
// event handler, which both go on once the call returns. So the widget keeps
// a deferred delete of its own until its outermost call is over, and a
// widget deleted with its parent during a call lets go of the child, which
// the call deletes as it ends. GUI thread only.

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace VqQtComponents
{
    class ClosedInCall
    {
        static constexpr const char* CallsUnderWay = "vqCallsUnderWay";
        static constexpr const char* ClosedDuringCall = "vqClosedDuringCall";
        static constexpr const char* ReleasedInCall = "vqReleasedInCall";

    public:
        //! Runs `call` for `owner`, started by an event of its `child`; false when the owner went during it, and
        //! then nothing of the owner may be touched any more.
        static bool run(QWidget* owner, QWidget* child, const std::function<void()>& call)
        {
            const QPointer<QWidget> alive(owner);
            const QPointer<QWidget> started(child);
            owner->setProperty(CallsUnderWay, owner->property(CallsUnderWay).toInt() + 1);
            call();
            if (!alive)
            {
                if (started && started->property(ReleasedInCall).toBool())
                {
                    started->deleteLater();
                }
                return false;
            }
            const int under = owner->property(CallsUnderWay).toInt() - 1;
            owner->setProperty(CallsUnderWay, under);
            if (under == 0 && owner->property(ClosedDuringCall).toBool())
            {
                owner->setProperty(ClosedDuringCall, false);
                // Not deleteLater again: Qt drops a second deferred delete of an object that has had one.
                QMetaObject::invokeMethod(owner, [owner] { delete owner; }, Qt::QueuedConnection);
            }
            return true;
        }

        //! Connects `child`'s signal `from` to `owner`'s signal `to` through `run`, the way a control passes on the
        //! end of an edit that its child's key press, click or loss of focus brought about.
        template<class Child, class Sender, class Owner, class Signal>
        static QMetaObject::Connection passOn(Child* child, void (Sender::*from)(), Owner* owner, Signal to)
        {
            return QObject::connect(child, from, owner, [child, owner, to] { run(owner, child, [owner, to] { (owner->*to)(); }); });
        }

        //! For the owner's `event`: true when `event` is a deferred delete that waits for the calls under way.
        static bool hold(QWidget* owner, const QEvent* event)
        {
            if (event->type() != QEvent::DeferredDelete || owner->property(CallsUnderWay).toInt() == 0)
            {
                return false;
            }
            owner->setProperty(ClosedDuringCall, true);
            return true;
        }

        //! For the owner's destructor: during a call the child that started it outlives the owner, hidden and
        //! parentless, until that call is over.
        static void releaseWithOwner(QWidget* owner, QWidget* child)
        {
            if (child && owner->property(CallsUnderWay).toInt() > 0 && owner->isAncestorOf(child))
            {
                child->hide();
                child->setParent(nullptr);
                child->setProperty(ReleasedInCall, true);
            }
        }

        //! For an owner with several children whose input may start a call: remembers the child of the call under
        //! way, so that only that one outlives the owner. A member of the owner.
        class FromChild
        {
        public:
            //! `run` for `owner`, started by `child`'s input.
            bool run(QWidget* owner, QWidget* child, const std::function<void()>& call)
            {
                const QPointer<QWidget> outer = m_child;
                m_child = child;
                if (!ClosedInCall::run(owner, child, call))
                {
                    // This member went with its owner.
                    return false;
                }
                m_child = outer;
                return true;
            }

            //! `releaseWithOwner` for the child of the call under way, if any.
            void releaseWithOwner(QWidget* owner) const { ClosedInCall::releaseWithOwner(owner, m_child); }

        private:
            QPointer<QWidget> m_child;
        };
    };
} // namespace VqQtComponents
