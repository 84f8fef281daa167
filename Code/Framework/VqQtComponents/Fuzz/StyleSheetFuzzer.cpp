// Style sheets and sheet variables from arbitrary bytes. The bytes are a sheet on
// disk that the cache expands (its @import statements may name the sheet itself or
// sheets that do not exist) and, separately, a variables text and a sheet for the
// preprocessor. Expanding must end (recursion is cut), the cache must give the
// text of the first load again, and every variable must read as a colour without
// crashing.

#include <VqQtComponents/Components/StyleSheetCache.h>
#include <VqQtComponents/Components/StylesheetPreprocessor.h>

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace
{
    void quietMessages(QtMsgType, const QMessageLogContext&, const QString&)
    {
    }

    const QString& sheetFolder()
    {
        static QTemporaryDir folder;
        static const QString path = folder.path();
        return path;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        qInstallMessageHandler(quietMessages);
        return true;
    }();
    (void)quiet;

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    {
        QFile file(sheetFolder() + QStringLiteral("/input.qss"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        {
            std::abort();
        }
        file.write(bytes);
        file.close();

        // The folder stands in for its own shipped copy, so the disk sheet is trusted.
        VqQtComponents::StyleSheetCache cache;
        cache.setFallbackSearchPaths(QStringLiteral("fuzz"), sheetFolder(), sheetFolder());
        const QString first = cache.loadStyleSheet(QStringLiteral("input"));
        (void)cache.loadStyleSheet(QStringLiteral("fuzz:input.qss"));
        // An unchanged file is not read again: the same name gives the same text.
        if (cache.loadStyleSheet(QStringLiteral("input.qss")) != first)
        {
            std::abort();
        }
        cache.setFallbackSearchPaths(QString(), QString(), QString());
    }
    {
        const QString text = QString::fromUtf8(bytes);
        VqQtComponents::StylesheetPreprocessor preprocessor;
        preprocessor.ReadVariables(text);
        (void)preprocessor.ProcessStyleSheet(text);
        const QJsonObject variables =
            QJsonDocument::fromJson(bytes).object().value(QStringLiteral("StylesheetVariables")).toObject();
        for (auto it = variables.constBegin(); it != variables.constEnd(); ++it)
        {
            (void)preprocessor.GetColorByName(it.key());
        }
    }
    return 0;
}
