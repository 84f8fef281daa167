/*
 * Builds the notice's row of icon button and label on a widget passed in, which becomes the Qt
 * parent of the layout and both controls, so the form object itself holds only plain pointers.
 */
#include <VqToolsFramework/UI/Slice/SliceOverridesNotificationWindowForm.h>

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMetaObject>
#include <QToolButton>
#include <QWidget>

namespace VqToolsFramework
{
    void SliceOverridesNotificationWindowForm::setupUi(QWidget* form)
    {
        if (form->objectName().isEmpty())
        {
            form->setObjectName("NotificationWindow");
        }
        form->resize(300, 46);
        form->setMinimumSize(300, 0);
        // Width is pinned at 300 while the height may grow up to Qt's widget limit, so a long
        // wrapped message adds lines instead of width.
        form->setMaximumSize(300, 16777215);
        form->setBaseSize(0, 0);
        form->setFocusPolicy(Qt::ClickFocus);
        form->setWindowTitle("Form");

        horizontalLayout = new QHBoxLayout(form);
        horizontalLayout->setObjectName("horizontalLayout");

        toolButton = new QToolButton(form);
        toolButton->setObjectName("toolButton");
        toolButton->setFocusPolicy(Qt::NoFocus);
        toolButton->setText("...");
        QIcon icon;
        icon.addFile(":/PropertyEditor/Resources/save_succeed.png", QSize(), QIcon::Normal, QIcon::Off);
        toolButton->setIcon(icon);
        toolButton->setIconSize(QSize(22, 22));
        horizontalLayout->addWidget(toolButton);

        label = new QLabel(form);
        label->setObjectName("label");
        // Placeholder; the window replaces it with its message after setupUi returns.
        label->setText("TextLabel");
        label->setWordWrap(true);
        horizontalLayout->addWidget(label);

        QMetaObject::connectSlotsByName(form);
    }
} // namespace VqToolsFramework
