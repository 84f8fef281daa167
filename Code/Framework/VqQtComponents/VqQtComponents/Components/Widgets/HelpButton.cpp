/*
 * Sets up the button wholly in its constructor, calling Style::initializeResources before the icon
 * is loaded from a Qt resource path.
 */
#include <VqQtComponents/Components/Widgets/HelpButton.h>

#include <VqQtComponents/Components/Style.h>

#include <QIcon>
#include <QVariant>

namespace VqQtComponents
{
    HelpButton::HelpButton(QWidget* parent)
        : QPushButton(parent)
    {
        setProperty("class", QStringLiteral("rounded"));
        Style::initializeResources();
        setIcon(QIcon(QStringLiteral(":/stylesheet/img/question.png")));
    }
} // namespace VqQtComponents
