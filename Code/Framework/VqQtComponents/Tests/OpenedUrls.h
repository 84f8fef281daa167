#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace VqTest
{
    // Records the addresses the desktop is asked to open, for the schemes given, instead of opening them.
    class OpenedUrls : public QObject
    {
        Q_OBJECT
    public:
        explicit OpenedUrls(QStringList schemes)
            : m_schemes(std::move(schemes))
        {
            for (const QString& scheme : m_schemes)
            {
                QDesktopServices::setUrlHandler(scheme, this, "Open");
            }
        }
        ~OpenedUrls() override
        {
            for (const QString& scheme : m_schemes)
            {
                QDesktopServices::unsetUrlHandler(scheme);
            }
        }
        QStringList m_schemes;
        QList<QUrl> m_urls;
    public Q_SLOTS:
        void Open(const QUrl& url) { m_urls.append(url); }
    };
} // namespace VqTest
