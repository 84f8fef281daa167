// Palette files and palette stream data from arbitrary bytes. A file that loads
// must save and load back to the same colours (equal as floats, so -0 may come
// back as 0; NaN stays NaN), and
// the stream form of any input must read without crashing or leaving a partial
// palette behind a failed stream.

#include <VqQtComponents/Components/Widgets/ColorPicker/Palette.h>

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QtGlobal>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
    void quietMessages(QtMsgType, const QMessageLogContext&, const QString&)
    {
    }

    bool sameValues(const QVector<VQ::Color>& a, const QVector<VQ::Color>& b)
    {
        if (a.size() != b.size())
        {
            return false;
        }
        for (int i = 0; i < a.size(); ++i)
        {
            float left[4];
            float right[4];
            a[i].StoreToFloat4(left);
            b[i].StoreToFloat4(right);
            for (int c = 0; c < 4; ++c)
            {
                if (left[c] != right[c] && !(std::isnan(left[c]) && std::isnan(right[c])))
                {
                    return false;
                }
            }
        }
        return true;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        qInstallMessageHandler(quietMessages);
        return true;
    }();
    (void)quiet;

    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    {
        QBuffer input(&bytes);
        input.open(QIODevice::ReadOnly);
        VqQtComponents::Palette palette;
        if (palette.load(&input))
        {
            QByteArray written;
            QBuffer output(&written);
            output.open(QIODevice::WriteOnly);
            if (!palette.save(&output))
            {
                std::abort();
            }
            output.close();
            output.open(QIODevice::ReadOnly);
            VqQtComponents::Palette reread;
            if (!reread.load(&output) || !sameValues(reread.colors(), palette.colors()))
            {
                std::abort();
            }
            (void)palette.isValid();
        }
    }
    {
        QDataStream stream(bytes);
        VqQtComponents::Palette palette(QVector<VQ::Color>{ VQ::Color(1.0f, 0.0f, 0.0f, 1.0f) });
        stream >> palette;
        if (stream.status() != QDataStream::Ok && !palette.colors().isEmpty())
        {
            std::abort();
        }
    }
    return 0;
}
