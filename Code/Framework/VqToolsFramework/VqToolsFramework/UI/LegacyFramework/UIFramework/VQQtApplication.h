#pragma once
// The Qt application object of a tool on the older framework: left-aligned tab
// bars and Qt's own messages routed to the trace while it lives.

#include <VqToolsFramework/UI/QtMainLoopQueue.h>

#include <QApplication>
#include <QProxyStyle>

namespace VqToolsFramework
{
    class VQQtApplicationStyle : public QProxyStyle
    {
    public:
        int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
            QStyleHintReturn* returnData = nullptr) const override;
    };

    //! Qt's message handler while a framework application lives; fatal messages abort.
    void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& message);

    class VQQtApplication : public QApplication
    {
    public:
        VQQtApplication();
        ~VQQtApplication() override;

    private:
        //! Made after the application and ended before it, as the queue's timers need it.
        QtMainLoopQueue m_mainLoopQueue;
    };
} // namespace VqToolsFramework
