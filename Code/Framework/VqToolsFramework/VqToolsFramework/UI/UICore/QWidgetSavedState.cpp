#include <VqToolsFramework/UI/UICore/QWidgetSavedState.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Serialization/SerializeContext.h>
#include <VqCore/Serialization/StdGenericClassInfo.h>

#include <QByteArray>
#include <QWidget>

namespace VqToolsFramework
{
    void QWidgetSavedState::CaptureGeometry(QWidget* widget)
    {
        if (!widget)
        {
            VQ_Assert(false, "Null widget passed in to QWidgetSavedState::CaptureGeometry");
            return;
        }
        const QByteArray geometry = widget->saveGeometry();
        m_windowGeometry.assign(geometry.begin(), geometry.end());
    }

    void QWidgetSavedState::RestoreGeometry(QWidget* widget)
    {
        if (!widget)
        {
            VQ_Assert(false, "Null widget passed in to QWidgetSavedState::RestoreGeometry");
            return;
        }
        if (m_windowGeometry.empty())
        {
            return;
        }
        widget->restoreGeometry(QByteArray(reinterpret_cast<const char*>(m_windowGeometry.data()), static_cast<int>(m_windowGeometry.size())));
    }

    void QWidgetSavedState::Reflect(VQ::ReflectContext* context)
    {
        if (auto* serialize = VQ::RttiCast<VQ::SerializeContext>(context))
        {
            serialize->Class<QWidgetSavedState>()->Version(1)->Field("m_windowGeometry", &QWidgetSavedState::m_windowGeometry);
        }
    }
} // namespace VqToolsFramework
