#pragma once
// The small button at the left end of the entity outliner's search bar: a
// menu of entity presets (an empty entity, geometry, lights, global lighting,
// post-processing). It creates nothing itself; the user's choice comes out as
// one of four signals, carrying the chosen entry's menu text. It paints only
// its icon, which changes while the mouse is over it.

#include <QPushButton>
#include <QRect>

class QAction;
class QMenu;

namespace VqToolsFramework
{
    class EntityOutlinerQuickCreateTools : public QPushButton
    {
        Q_OBJECT

    public:
        explicit EntityOutlinerQuickCreateTools(QWidget* parent = nullptr);

    Q_SIGNALS:
        void createEmptyEntity();
        void createGeometryObject(QString geometryType);
        void createLightingObject(QString lightingType);
        void createPostProcessingObject();

    public Q_SLOTS:
        void onEntityActionTriggered();
        void onGeometryActionTriggered(QAction* action);
        void onLightingActionTriggered(QAction* action);
        void onPostProcessingActionTriggered();

    protected:
        void paintEvent(QPaintEvent* event) override;
        void enterEvent(QEvent* event) override;
        void leaveEvent(QEvent* event) override;

    private:
        QMenu* m_mainMenu = nullptr;
        QMenu* m_geometryMenu = nullptr;
        QMenu* m_lightingMenu = nullptr;
        QRect m_iconRect;
    };
} // namespace VqToolsFramework
