/*
 * Installs two process-wide Qt hooks in the application's constructor: a proxy style that answers
 * one hint itself and passes the others on, and a handler that sorts Qt's messages by severity.
 * Debug and warning texts are printed only from assert verbosity 3 up; critical and fatal ones go
 * to the warning and error reports without that check. The destructor takes the handler out again.
 */
#include <VqToolsFramework/UI/LegacyFramework/UIFramework/VQQtApplication.h>

#include <VqCore/Debug/Report.h>
#include <VqCore/Debug/Trace.h>

#include <cstdlib>

namespace VqToolsFramework
{
    int VQQtApplicationStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const
    {
        if (hint == QStyle::SH_TabBar_Alignment)
        {
            return Qt::AlignLeft;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Held in a local because constData() points into this array, which has to live through
        // the print calls below.
        const QByteArray text = message.toLocal8Bit();
        // Qt passes null names when a message carries no source context, and %s needs a real
        // string.
        const char* file = context.file ? context.file : "";
        const char* function = context.function ? context.function : "";
        const unsigned line = static_cast<unsigned>(context.line);
        const bool verbose = VQ::Debug::Trace::GetAssertVerbosityLevel() >= 3;
        switch (type)
        {
        case QtDebugMsg:
            if (verbose)
            {
                VQ_Printf("Qt-Debug", "Qt-Debug: %s (%s:%u, %s)\n", text.constData(), file, line, function);
            }
            break;
        case QtWarningMsg:
            // Qt says this about every widget kind it has no accessibility bridge for.
            if (!message.startsWith(QLatin1String("Cannot create accessible")) && verbose)
            {
                VQ_Printf("Qt-Debug", "Qt-Warning: %s (%s:%u, %s)\n", text.constData(), file, line, function);
            }
            break;
        case QtCriticalMsg:
            VQ_Warning("Qt-Error", false, "Qt-Critical: %s (%s:%u, %s)\n", text.constData(), file, line, function);
            break;
        case QtFatalMsg:
            VQ_Error("Qt-Fatal", false, "Qt-Fatal: %s (%s:%u, %s)\n", text.constData(), file, line, function);
            // Does not return, so the case needs no break to keep it from running into the next
            // one.
            std::abort();
        case QtInfoMsg:
            break;
        }
    }

    namespace
    {
        // QApplication keeps references to both for its whole life, so they outlive any instance.
        int s_argc = 0;
        char* s_argv[] = { nullptr };
    } // namespace

    VQQtApplication::VQQtApplication()
        : QApplication(s_argc, s_argv, QT_VERSION_CHECK(5, 15, 1))
    {
        // QApplication takes ownership of the style, so nothing here deletes it.
        setStyle(new VQQtApplicationStyle());
        qInstallMessageHandler(myMessageOutput);
    }

    VQQtApplication::~VQQtApplication()
    {
        // Null brings back Qt's default handler, which then takes the messages of the base class's
        // own teardown.
        qInstallMessageHandler(nullptr);
    }
} // namespace VqToolsFramework
