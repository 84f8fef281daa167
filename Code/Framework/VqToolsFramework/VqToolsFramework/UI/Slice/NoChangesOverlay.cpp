/*
 * Covers its parent with a message and a Close button, following the parent's size through an
 * event filter and passing the button's release on as a signal, so closing is left to whoever
 * connects to it.
 */
#include <VqToolsFramework/UI/Slice/NoChangesOverlay.h>

#include <VqCore/Debug/Report.h>

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace VqToolsFramework
{
    NoChangesOverlay::NoChangesOverlay(QWidget* parent)
        : QWidget(parent)
    {
        VQ_Assert(parent, "There must be a parent.");
        // A QWidget subclass paints no style sheet background by itself; this attribute makes it
        // do so.
        setAttribute(Qt::WA_StyledBackground);
        if (parent)
        {
            setGeometry(0, 0, parent->width(), parent->height());
            parent->installEventFilter(this);
        }

        auto* layout = new QVBoxLayout(this);
        layout->setAlignment(Qt::AlignHCenter);
        auto* label = new QLabel(tr("No saveable changes detected"), this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        auto* button = new QPushButton(tr("Close"), this);
        button->setFixedSize(200, 40);
        layout->addWidget(button);
        connect(button, &QPushButton::released, this, &NoChangesOverlay::OnCloseClicked);
    }

    NoChangesOverlay::~NoChangesOverlay()
    {
        if (parentWidget())
        {
            parentWidget()->removeEventFilter(this);
        }
    }

    void NoChangesOverlay::UpdateGeometry()
    {
        if (parentWidget())
        {
            // A resize event arrives after the parent has its new size, so rect() is already
            // current.
            setGeometry(parentWidget()->rect());
        }
    }

    bool NoChangesOverlay::eventFilter(QObject* object, QEvent* event)
    {
        if (object == parentWidget() && event->type() == QEvent::Resize)
        {
            UpdateGeometry();
        }
        // The base class returns false, so the parent still handles its own resize event.
        return QObject::eventFilter(object, event);
    }
} // namespace VqToolsFramework
