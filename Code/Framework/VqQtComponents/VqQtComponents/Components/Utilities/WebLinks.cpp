/*
 * Checks the address's scheme against http and https before QDesktopServices sees it; a relative
 * address has no scheme and is refused.
 */
#include <VqQtComponents/Components/Utilities/WebLinks.h>

#include <QDesktopServices>

namespace VqQtComponents
{
    bool OpenWebUrl(const QUrl& url)
    {
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        {
            return false;
        }
        return QDesktopServices::openUrl(url);
    }
} // namespace VqQtComponents
