#pragma once
// Answers the next modal dialog or popup menu as a user would, so that code
// which opens a message box, a file dialog or a menu and waits in its event
// loop can be tested without blocking. Call it before the action that opens
// the window: the answer runs once, inside that window's event loop, with the
// window that QApplication::activeModalWidget() (or activePopupWidget())
// then returns. It polls for a few seconds at most and then gives up, and
// stops once the test that asked for it has ended, so a window that never
// opens cannot have a later test's window answered in its place. A window
// that never opens is not a failure by itself: a test whose outcome would be
// the same without the window checks the count of answers it is given back.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace VqTest
{
    //! How often an answer has run so far: 0 while its window has not opened, 1 once it has.
    using AnswerCount = std::shared_ptr<const int>;

    namespace Detail
    {
        inline AnswerCount AnswerNext(QWidget* (*find)(), std::function<void(QWidget*)> answer, int attempts)
        {
            using Poll = std::function<void(int)>;
            auto poll = std::make_shared<Poll>();
            auto answered = std::make_shared<int>(0);
            const ::testing::TestInfo* const asker = ::testing::UnitTest::GetInstance()->current_test_info();
            *poll = [find, answer = std::move(answer), weakPoll = std::weak_ptr<Poll>(poll), asker, answered](int left)
            {
                // A later test's event loop runs what is still pending: its windows are not this answer's.
                if (::testing::UnitTest::GetInstance()->current_test_info() != asker)
                {
                    return;
                }
                if (QWidget* window = find())
                {
                    // Counted before the answer runs: an answer that fails an assertion has still been given its window.
                    ++*answered;
                    answer(window);
                    return;
                }
                auto next = weakPoll.lock();
                if (left > 0 && next)
                {
                    QTimer::singleShot(10, [next, left]() { (*next)(left - 1); });
                }
            };
            QTimer::singleShot(0, [poll, attempts]() { (*poll)(attempts); });
            return answered;
        }

        inline QWidget* VisibleTopLevelDialog()
        {
            for (QWidget* widget : QApplication::topLevelWidgets())
            {
                if (widget->isVisible() && qobject_cast<QDialog*>(widget))
                {
                    return widget;
                }
            }
            return nullptr;
        }
    } // namespace Detail

    //! Runs the answer with the next modal dialog, once it is up.
    inline AnswerCount AnswerNextModal(std::function<void(QWidget*)> answer, int attempts = 500)
    {
        return Detail::AnswerNext(&QApplication::activeModalWidget, std::move(answer), attempts);
    }

    //! Runs the answer with the next dialog shown without modality (a prompt whose caller waits in an event loop of
    //! its own), once it is up.
    inline AnswerCount AnswerNextPrompt(std::function<void(QWidget*)> answer, int attempts = 500)
    {
        return Detail::AnswerNext(&Detail::VisibleTopLevelDialog, std::move(answer), attempts);
    }

    //! Runs the answer with the next popup (an open menu), once it is up.
    inline AnswerCount AnswerNextPopup(std::function<void(QWidget*)> answer, int attempts = 500)
    {
        return Detail::AnswerNext(&QApplication::activePopupWidget, std::move(answer), attempts);
    }

    //! Triggers the entries of the next popup menu whose text is `entry`, then closes the menu.
    inline void ChooseFromNextPopup(const QString& entry)
    {
        AnswerNextPopup(
            [entry](QWidget* popup)
            {
                for (QAction* action : popup->actions())
                {
                    if (action->text() == entry)
                    {
                        action->trigger();
                    }
                }
                popup->close();
            });
    }

    //! Runs the call and answers whether it opened a modal window; one that opens is closed at once.
    template<class Fn>
    bool OpensModal(Fn&& call)
    {
        auto opened = std::make_shared<bool>(false);
        AnswerNextModal(
            [opened](QWidget* window)
            {
                *opened = true;
                window->close();
            },
            0);
        call();
        QApplication::processEvents();
        return *opened;
    }
} // namespace VqTest
