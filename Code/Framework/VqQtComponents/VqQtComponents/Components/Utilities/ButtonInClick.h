#pragma once
// A button's click goes on inside the button after its signals have run (a
// tool button still writes its own state on the release). A widget whose
// buttons run code that may destroy the widget, or let go of the button,
// keeps the button of the click under way in a slot of its own; a button
// let go of while it is in its click is taken out of the widget and handed
// to the event loop for deletion only once the click is over: the click may
// run a nested event loop (a menu, a message box), and deferred deletes
// posted inside it run inside it. GUI thread only.

#include <QAbstractButton>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <utility>

namespace VqQtComponents
{
    class ButtonInClick
    {
        //! Marks a button let go of during its click, which the click deletes as it ends.
        static constexpr const char* ReleasedInClick = "vqReleasedInClick";

    public:
        //! Runs `action` as the click of `button` of `owner`, which holds the slot.
        static void run(QPointer<QAbstractButton>& slot, QAbstractButton* button, QObject* owner, const std::function<void()>& action)
        {
            const QPointer<QObject> alive(owner);
            const QPointer<QAbstractButton> clicked(button);
            const QPointer<QAbstractButton> outer = std::exchange(slot, button);
            action();
            if (alive)
            {
                slot = outer;
            }
            if (clicked && clicked->property(ReleasedInClick).toBool())
            {
                clicked->deleteLater();
            }
        }

        //! Deletes `button` now, or once its click is over when it is the one in the slot.
        static void release(const QPointer<QAbstractButton>& slot, QAbstractButton* button)
        {
            if (!button)
            {
                return;
            }
            if (button == slot.data())
            {
                button->hide();
                button->setParent(nullptr);
                button->setProperty(ReleasedInClick, true);
                return;
            }
            delete button;
        }

        //! For the owner's destructor: its children go with it, the button in its click only after that click.
        static void releaseWithOwner(const QPointer<QAbstractButton>& slot, const QWidget* owner)
        {
            if (slot && owner->isAncestorOf(slot))
            {
                release(slot, slot.data());
            }
        }
    };
} // namespace VqQtComponents
