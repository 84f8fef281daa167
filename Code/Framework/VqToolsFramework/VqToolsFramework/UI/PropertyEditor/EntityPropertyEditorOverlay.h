#pragma once
// A transparent layer over the inspector's list of component editors that
// paints the feedback of property row reordering (the dragged row's marker,
// the drop line, the fading row image, the frame around a moved row). It
// takes no clicks: mouse events go on to the widgets under it. GUI thread only.

#include <QWidget>

namespace VqToolsFramework
{
    class EntityPropertyEditor;

    class EntityPropertyEditorOverlay : public QWidget
    {
    public:
        EntityPropertyEditorOverlay(EntityPropertyEditor* editor, QWidget* parent);

    protected:
        bool event(QEvent* event) override;
        void paintEvent(QPaintEvent* event) override;

    private:
        EntityPropertyEditor* m_editor;
        //! A drop line above a row sits this far above the row's top.
        int m_rowDropIndicatorOffset = 2;
    };
} // namespace VqToolsFramework
