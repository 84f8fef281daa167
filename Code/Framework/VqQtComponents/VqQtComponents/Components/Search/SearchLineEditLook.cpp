/*
 * Creates the magnifier at most once per line edit and from then on only shows or hides its
 * button. The dynamic property says whether the look is on, while the object name finds the button
 * again, so applying the look after a removal reuses the hidden button instead of adding a second
 * action.
 */
#include <VqQtComponents/Components/Search/SearchLineEditLook.h>

#include <VqQtComponents/Components/Style.h>

#include <QAction>
#include <QIcon>
#include <QLineEdit>
#include <QToolButton>

namespace VqQtComponents
{
    namespace
    {
        const char* const HasSearchAction = "HasSearchAction";
        const char* const SearchToolButton = "SearchToolButton";

        QToolButton* searchButton(QLineEdit* lineEdit)
        {
            return lineEdit->findChild<QToolButton*>(QLatin1String(SearchToolButton));
        }
    } // namespace

    void applySearchLook(QLineEdit* lineEdit)
    {
        // A property that was never set reads as false, so an untouched line edit counts as having
        // no look.
        if (lineEdit->property(HasSearchAction).toBool())
        {
            return;
        }
        lineEdit->setProperty(HasSearchAction, true);
        QToolButton* button = searchButton(lineEdit);
        if (!button)
        {
            Style::initializeResources();
            QAction* action = lineEdit->addAction(QIcon(QStringLiteral(":/stylesheet/img/search-dark.svg")), QLineEdit::LeadingPosition);
            action->setEnabled(false);
            // The line edit makes a tool button for each of its actions.
            for (QToolButton* candidate : lineEdit->findChildren<QToolButton*>())
            {
                // addAction returns the action, not its button; matching the default action avoids
                // naming the button of some other action.
                if (candidate->defaultAction() == action)
                {
                    button = candidate;
                    button->setObjectName(QLatin1String(SearchToolButton));
                }
            }
        }
        if (button)
        {
            // Needed when the button was found by name: removeSearchLook left it hidden.
            button->show();
        }
    }

    void removeSearchLook(QLineEdit* lineEdit)
    {
        if (!lineEdit->property(HasSearchAction).toBool())
        {
            return;
        }
        lineEdit->setProperty(HasSearchAction, false);
        if (QToolButton* button = searchButton(lineEdit))
        {
            button->hide();
        }
    }
} // namespace VqQtComponents
