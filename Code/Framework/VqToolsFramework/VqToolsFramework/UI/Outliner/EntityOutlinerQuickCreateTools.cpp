#include <VqToolsFramework/UI/Outliner/EntityOutlinerQuickCreateTools.h>

#include <VqToolsFramework/UI/Outliner/OutlinerResources.h>

#include <QMenu>
#include <QAction>
#include <QPainter>

#include <utility>

namespace VqToolsFramework
{
    namespace
    {
        constexpr const char* DefaultIcon = ":/Outliner/quick_create_default.svg";
        constexpr const char* HoverIcon = ":/Outliner/quick_create.svg";
    } // namespace

    EntityOutlinerQuickCreateTools::EntityOutlinerQuickCreateTools(QWidget* parent)
        : QPushButton(parent)
    {
        InitOutlinerResources();
        setObjectName("EntityOutlinerQuickCreateTools");
        setFixedSize(24, 24);
        setIcon(QIcon(DefaultIcon));
        setIconSize(QSize(16, 16));
        m_iconRect = QRect((width() - 16) / 2, (height() - 16) / 2, 16, 16);

        m_mainMenu = new QMenu(this);
        m_mainMenu->addAction(new QAction("Entity", this));

        m_geometryMenu = new QMenu("Geometry", this);
        for (const char* geometry : { "Cube", "Sphere", "Capsule", "Cylinder", "Plane", "Quad" })
        {
            m_geometryMenu->addAction(geometry);
        }
        m_mainMenu->addMenu(m_geometryMenu);

        m_lightingMenu = new QMenu("Lighting", this);
        for (const char* light : { "Directional Light", "Spot Light(Disk)", "Spot Light(Simple Punctual)", "Point(Sphere)",
                 "Point Light(Simple Punctual)", "Capsule", "Quad", "Polygon", "Global Sky", "Global Illumination", "Reflection Probe" })
        {
            m_lightingMenu->addAction(light);
            // The area-light shapes end the light types; the global lighting objects follow.
            if (QString(light) == "Polygon")
            {
                m_lightingMenu->addSeparator();
            }
        }
        m_mainMenu->addMenu(m_lightingMenu);

        m_mainMenu->addAction(new QAction("PostProcessing", this));
        setMenu(m_mainMenu);
        setCheckable(true);

        connect(m_mainMenu->actions().first(), &QAction::triggered, this, &EntityOutlinerQuickCreateTools::onEntityActionTriggered);
        // A listener may destroy this button, and with it the menus, when it hears of the choice. A menu announces
        // its entry's choice from the middle of its own handling of it, which goes on reading the destroyed menu;
        // each entry's own signal is heard instead, after every menu holding it has handled the choice.
        for (const auto& [menu, slot] : { std::pair{ m_geometryMenu, &EntityOutlinerQuickCreateTools::onGeometryActionTriggered },
                 std::pair{ m_lightingMenu, &EntityOutlinerQuickCreateTools::onLightingActionTriggered } })
        {
            for (QAction* action : menu->actions())
            {
                if (!action->isSeparator())
                {
                    connect(action, &QAction::triggered, this, [this, slot = slot, action]() { (this->*slot)(action); });
                }
            }
        }
        connect(m_mainMenu->actions().last(), &QAction::triggered, this, &EntityOutlinerQuickCreateTools::onPostProcessingActionTriggered);
    }

    void EntityOutlinerQuickCreateTools::onEntityActionTriggered()
    {
        emit createEmptyEntity();
    }

    void EntityOutlinerQuickCreateTools::onGeometryActionTriggered(QAction* action)
    {
        // A public slot: a caller may pass no action, and then there is no preset to create.
        if (!action)
        {
            return;
        }
        emit createGeometryObject(action->text());
    }

    void EntityOutlinerQuickCreateTools::onLightingActionTriggered(QAction* action)
    {
        if (!action)
        {
            return;
        }
        emit createLightingObject(action->text());
    }

    void EntityOutlinerQuickCreateTools::onPostProcessingActionTriggered()
    {
        emit createPostProcessingObject();
    }

    void EntityOutlinerQuickCreateTools::paintEvent(QPaintEvent*)
    {
        // Only the icon: no frame, bevel, check state or menu arrow.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        icon().paint(&painter, m_iconRect, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }

    void EntityOutlinerQuickCreateTools::enterEvent(QEvent* event)
    {
        setIcon(QIcon(HoverIcon));
        QPushButton::enterEvent(event);
    }

    void EntityOutlinerQuickCreateTools::leaveEvent(QEvent* event)
    {
        setIcon(QIcon(DefaultIcon));
        QPushButton::leaveEvent(event);
    }
} // namespace VqToolsFramework
