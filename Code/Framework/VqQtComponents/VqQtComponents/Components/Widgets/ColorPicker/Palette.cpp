#include <VqQtComponents/Components/Widgets/ColorPicker/Palette.h>

#include <VqCore/Utils/WholeFile.h>

#include <QBuffer>
#include <QDataStream>
#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

namespace VqQtComponents
{
    const char* const PaletteMimeType = "application/x-zeno-color-palette+xml";

    namespace
    {
        constexpr float Closeness = 0.001f;

        bool close(const VQ::Color& a, const VQ::Color& b)
        {
            return AreCloseWithin(a, b, Closeness);
        }

        auto components(const VQ::Color& c)
        {
            return std::make_tuple(c.GetR(), c.GetG(), c.GetB(), c.GetA());
        }

        // A component for sorting: a number that is not one after all numbers, so that the order is one (comparing
        // with it answers false both ways, which would let equal colours sort apart).
        std::pair<bool, float> sortable(float component)
        {
            return std::isnan(component) ? std::make_pair(true, 0.0f) : std::make_pair(false, component);
        }

        auto sortKey(const VQ::Color& c)
        {
            return std::make_tuple(sortable(c.GetR()), sortable(c.GetG()), sortable(c.GetB()), sortable(c.GetA()));
        }

        // Qt's float parsing turns the text of the largest floats (3.4028235e+38, which the
        // writer produces for FLT_MAX) into infinity, so the number is read as a double and
        // rounded to the nearest float here; missing and non-numeric text gives 0.
        float floatAttribute(const QDomElement& element, const char* name)
        {
            const double value = element.attribute(QString::fromLatin1(name)).toDouble();
            constexpr double largest = std::numeric_limits<float>::max();
            // Halfway between the largest float and the next power of two: beyond it a
            // float rounds to infinity.
            const double roundsToInfinity = largest + std::ldexp(1.0, 103);
            if (std::isfinite(value) && std::fabs(value) > largest)
            {
                const float magnitude = std::fabs(value) < roundsToInfinity ? std::numeric_limits<float>::max()
                                                                            : std::numeric_limits<float>::infinity();
                return value < 0 ? -magnitude : magnitude;
            }
            return static_cast<float>(value);
        }

        // Qt writes a float in its shortest form, which can land exactly halfway between two
        // floats and then reads back as the other one (1000000832 is written 1.0000008e+09 and
        // reads as 1000000768); such a value is written with the nine digits that always read back.
        void setFloatAttribute(QDomElement& element, const char* name, float value)
        {
            const QString key = QString::fromLatin1(name);
            element.setAttribute(key, value);
            const float reread = floatAttribute(element, name);
            if (reread != value && !(std::isnan(reread) && std::isnan(value)))
            {
                element.setAttribute(key, QString::number(static_cast<double>(value), 'g', 9));
            }
        }

        // The document parser descends one call per element level: a few ten thousand levels (a file or a
        // clipboard from any program) exhaust the stack. A palette is three levels deep; the reader's
        // leniency about where colours sit needs a few more at most. A document that is not well-formed
        // is left to the parser to refuse.
        constexpr int DeepestNesting = 256;

        bool nestedWithinLimit(const QByteArray& bytes)
        {
            QXmlStreamReader reader(bytes);
            reader.setNamespaceProcessing(false);
            int depth = 0;
            while (!reader.atEnd())
            {
                const QXmlStreamReader::TokenType token = reader.readNext();
                if (token == QXmlStreamReader::StartElement && ++depth > DeepestNesting)
                {
                    return false;
                }
                if (token == QXmlStreamReader::EndElement)
                {
                    --depth;
                }
            }
            return true;
        }

        // A named pipe or a device picked in a file dialog would hold the open until its other end appears,
        // which may be never: only a regular file is read, or written over.
        bool regularFileOrNone(const QString& path)
        {
            const QFileInfo info(path);
            return !info.exists() || info.isFile();
        }

        QByteArray toXml(const QVector<VQ::Color>& colors)
        {
            QDomDocument document;
            QDomElement palette = document.createElement(QStringLiteral("palette"));
            document.appendChild(palette);
            QDomElement list = document.createElement(QStringLiteral("colors"));
            palette.appendChild(list);
            for (const VQ::Color& color : colors)
            {
                QDomElement element = document.createElement(QStringLiteral("color"));
                setFloatAttribute(element, "r", color.GetR());
                setFloatAttribute(element, "g", color.GetG());
                setFloatAttribute(element, "b", color.GetB());
                setFloatAttribute(element, "a", color.GetA());
                list.appendChild(element);
            }
            return document.toString(1).toUtf8();
        }
    } // namespace

    Palette::Palette(const QVector<VQ::Color>& colors)
        : m_colors(colors)
    {
    }

    const QVector<VQ::Color>& Palette::colors() const
    {
        return m_colors;
    }

    bool Palette::containsColor(const VQ::Color& color) const
    {
        return indexOfColor(color) >= 0;
    }

    int Palette::indexOfColor(const VQ::Color& color) const
    {
        const auto found =
            std::find_if(m_colors.cbegin(), m_colors.cend(), [&color](const VQ::Color& stored) { return close(stored, color); });
        return found == m_colors.cend() ? -1 : static_cast<int>(found - m_colors.cbegin());
    }

    bool Palette::containsAnyColor(const VQ::Color* first, const VQ::Color* last) const
    {
        return std::any_of(first, last, [this](const VQ::Color& color) { return containsColor(color); });
    }

    bool Palette::containsAnyColor(const QVector<VQ::Color>& colors) const
    {
        return containsAnyColor(colors.cbegin(), colors.cend());
    }

    bool Palette::tryInsertColor(int index, const VQ::Color& color)
    {
        if (containsColor(color))
        {
            return false;
        }
        m_colors.insert(index, color);
        return true;
    }

    bool Palette::tryAppendColor(const VQ::Color& color)
    {
        return tryInsertColor(m_colors.size(), color);
    }

    bool Palette::tryInsertColors(int index, const VQ::Color* first, const VQ::Color* last)
    {
        if (containsAnyColor(first, last))
        {
            return false;
        }
        insertColorsIgnoringDuplicates(index, first, last);
        return true;
    }

    bool Palette::tryInsertColors(int index, const QVector<VQ::Color>& colors)
    {
        return tryInsertColors(index, colors.cbegin(), colors.cend());
    }

    bool Palette::tryAppendColors(const VQ::Color* first, const VQ::Color* last)
    {
        return tryInsertColors(m_colors.size(), first, last);
    }

    bool Palette::tryAppendColors(const QVector<VQ::Color>& colors)
    {
        return tryAppendColors(colors.cbegin(), colors.cend());
    }

    void Palette::insertColorsIgnoringDuplicates(int index, const VQ::Color* first, const VQ::Color* last)
    {
        if (first == last)
        {
            return;
        }
        // Copied first: the range may point into this palette's own list.
        const QVector<VQ::Color> inserted(first, last);
        m_colors.insert(index, inserted.size(), VQ::Color());
        std::copy(inserted.cbegin(), inserted.cend(), m_colors.begin() + index);
    }

    bool Palette::trySetColor(int index, const VQ::Color& color)
    {
        if (containsColor(color))
        {
            return false;
        }
        m_colors[index] = color;
        return true;
    }

    bool Palette::tryRemoveColors(int index, int count)
    {
        const int size = m_colors.size();
        if (index < 0 || index >= size || count < 0 || count > size - index)
        {
            return false;
        }
        m_colors.remove(index, count);
        return true;
    }

    bool Palette::isValid() const
    {
        QVector<VQ::Color> sorted = m_colors;
        std::sort(sorted.begin(), sorted.end(), [](const VQ::Color& a, const VQ::Color& b) {
            return sortKey(a) < sortKey(b);
        });
        const auto duplicate = std::adjacent_find(sorted.cbegin(), sorted.cend(), [](const VQ::Color& a, const VQ::Color& b) {
            return components(a) == components(b);
        });
        return duplicate == sorted.cend();
    }

    bool Palette::save(const QString& path) const
    {
        if (!regularFileOrNone(path))
        {
            return false;
        }
        // Replaced only once the whole palette is down: a full disk keeps the palette saved before.
        const QByteArray bytes = toXml(m_colors);
        const QByteArray name = QFile::encodeName(path);
        return VQ::Utils::WriteNativeFile(std::as_bytes(std::span<const char>(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
                   VQ::IO::PathView(name.constData()), VQ::Utils::MissingFolders::Refuse)
            .IsSuccess();
    }

    bool Palette::save(QIODevice* device) const
    {
        if (!device->isOpen() || !device->isWritable())
        {
            return false;
        }
        const QByteArray bytes = toXml(m_colors);
        // A refused or short write leaves no palette in the file: the caller must hear of it.
        return device->write(bytes) == bytes.size();
    }

    bool Palette::save(QMimeData* mimeData) const
    {
        mimeData->setData(QString::fromLatin1(PaletteMimeType), toXml(m_colors));
        return true;
    }

    bool Palette::load(const QString& path)
    {
        QFile file(path);
        if (!regularFileOrNone(path) || !file.open(QIODevice::ReadOnly))
        {
            return false;
        }
        return load(&file);
    }

    bool Palette::load(QIODevice* device)
    {
        if (!device->isOpen() || !device->isReadable())
        {
            qWarning() << device << "is not readable";
            return false;
        }
        const QByteArray bytes = device->readAll();
        QDomDocument document;
        if (!nestedWithinLimit(bytes) || !document.setContent(bytes, false))
        {
            return false;
        }
        QVector<VQ::Color> colors;
        const QDomNodeList elements = document.elementsByTagName(QStringLiteral("color"));
        colors.reserve(elements.size());
        for (int i = 0; i < elements.size(); ++i)
        {
            const QDomElement element = elements.at(i).toElement();
            colors.append(VQ::Color(
                floatAttribute(element, "r"), floatAttribute(element, "g"), floatAttribute(element, "b"),
                floatAttribute(element, "a")));
        }
        m_colors = colors;
        return true;
    }

    bool Palette::load(const QMimeData* mimeData)
    {
        const QString format = QString::fromLatin1(PaletteMimeType);
        if (!mimeData->hasFormat(format))
        {
            return false;
        }
        QByteArray bytes = mimeData->data(format);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return load(&buffer);
    }

    QDataStream& operator<<(QDataStream& out, const Palette& palette)
    {
        const QVector<VQ::Color>& colors = palette.colors();
        out << static_cast<quint32>(colors.size());
        for (const VQ::Color& color : colors)
        {
            out << color.GetR() << color.GetG() << color.GetB() << color.GetA();
        }
        return out;
    }

    QDataStream& operator>>(QDataStream& in, Palette& palette)
    {
        palette = Palette();
        quint32 count = 0;
        in >> count;
        QVector<VQ::Color> colors;
        // The count comes from outside: room grows with the colours actually read, so a
        // forged count cannot make one huge allocation.
        colors.reserve(static_cast<int>(std::min<quint32>(count, 1024)));
        for (quint32 i = 0; i < count; ++i)
        {
            float r = 0, g = 0, b = 0, a = 0;
            in >> r >> g >> b >> a;
            if (in.status() != QDataStream::Ok)
            {
                return in;
            }
            colors.append(VQ::Color(r, g, b, a));
        }
        palette = Palette(colors);
        return in;
    }
} // namespace VqQtComponents
