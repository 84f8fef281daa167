#include <VqToolsFramework/ViewportSelection/EditorBoxSelect.h>

namespace VqToolsFramework
{
    bool EditorBoxSelect::HandleMouseInteraction(const ViewportInteraction::MouseInteractionEvent& mouseInteraction)
    {
        const ViewportInteraction::MouseInteraction& interaction = mouseInteraction.m_mouseInteraction;
        const QPoint point(interaction.m_mousePick.m_screenCoordinates.m_x, interaction.m_mousePick.m_screenCoordinates.m_y);
        const bool left = interaction.m_mouseButtons.Left();

        if (mouseInteraction.m_mouseEvent == ViewportInteraction::MouseEvent::Down && left && !m_boxRegion)
        {
            m_start = point;
            m_boxRegion = QRect(point, point);
            if (m_leftMouseDown)
            {
                m_leftMouseDown(mouseInteraction);
            }
        }
        else if (mouseInteraction.m_mouseEvent == ViewportInteraction::MouseEvent::Move && m_boxRegion)
        {
            m_boxRegion = QRect(m_start, point).normalized();
            if (m_mouseMove)
            {
                m_mouseMove(mouseInteraction);
            }
        }
        else if (mouseInteraction.m_mouseEvent == ViewportInteraction::MouseEvent::Up && left && m_boxRegion)
        {
            if (m_leftMouseUp)
            {
                m_leftMouseUp();
            }
            m_boxRegion.reset();
        }
        m_previousModifiers = interaction.m_keyboardModifiers;
        return m_boxRegion.has_value();
    }

    void EditorBoxSelect::DisplayScene(const VqFramework::ViewportInfo& viewportInfo, VqFramework::DebugDisplayRequests& debugDisplay)
    {
        if (m_displayScene)
        {
            m_displayScene(viewportInfo, debugDisplay);
        }
    }

    void EditorBoxSelect::Display2d(const VqFramework::ViewportInfo&, VqFramework::DebugDisplayRequests& debugDisplay) const
    {
        if (!m_boxRegion)
        {
            return;
        }
        const QRect& box = *m_boxRegion;
        const VQ::Vector3 corners[] = {
            VQ::Vector3(static_cast<float>(box.left()), static_cast<float>(box.top()), 0.0f),
            VQ::Vector3(static_cast<float>(box.right()), static_cast<float>(box.top()), 0.0f),
            VQ::Vector3(static_cast<float>(box.right()), static_cast<float>(box.bottom()), 0.0f),
            VQ::Vector3(static_cast<float>(box.left()), static_cast<float>(box.bottom()), 0.0f),
        };
        debugDisplay.SetColor(VQ::Color(1.0f, 1.0f, 1.0f, 1.0f));
        for (int i = 0; i < 4; ++i)
        {
            debugDisplay.DrawLine(corners[i], corners[(i + 1) % 4]);
        }
    }
} // namespace VqToolsFramework
