#include <VqToolsFramework/SourceControl/QtSourceControlNotificationHandler.h>

#include <VqQtComponents/Components/Widgets/MessageBoxes.h>

#include <QMessageBox>
#include <QWidget>

namespace VqToolsFramework
{
    QtSourceControlNotificationHandler::QtSourceControlNotificationHandler(QObject* parent)
        : QObject(parent)
    {
    }

    QtSourceControlNotificationHandler::~QtSourceControlNotificationHandler() { Shutdown(); }

    void QtSourceControlNotificationHandler::Init() { SourceControlNotificationBus::Handler::BusConnect(); }

    void QtSourceControlNotificationHandler::Shutdown() { SourceControlNotificationBus::Handler::BusDisconnect(); }

    void QtSourceControlNotificationHandler::RequestTrust(const char* fingerprint)
    {
        const QString title = QStringLiteral("Establish Trust?");
        const QString message = QStringLiteral("%1\n\n%2\n\n%3")
                                    .arg(QStringLiteral("The fingerprint for the key sent to your client is:"), QString::fromUtf8(fingerprint), title);
        QWidget* parentWidget = qobject_cast<QWidget*>(parent());
        // A box on the heap, showing the server's fingerprint as plain text: the window may close while the question
        // waits, taking the box and this handler along, and a key nobody said yes to is not trusted. Nothing of this
        // handler is touched after the question.
        const auto answer = VqQtComponents::ShowPlainMessage(
            QMessageBox::Question, parentWidget, title, message, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        const bool trust = answer == QMessageBox::Yes;
        SourceControlConnectionRequestBus::Broadcast(&SourceControlConnectionRequests::EnableTrust, trust, VQStd::string(fingerprint));
        if (!trust)
        {
            SourceControlConnectionRequestBus::Broadcast(&SourceControlConnectionRequests::EnableSourceControl, false);
        }
    }
} // namespace VqToolsFramework
