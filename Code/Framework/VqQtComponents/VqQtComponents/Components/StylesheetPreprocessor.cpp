#include <VqQtComponents/Components/StylesheetPreprocessor.h>

#include <VqCore/Debug/Report.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace VqQtComponents
{
    namespace
    {
        bool isAsciiLetter(QChar c)
        {
            return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        }
    } // namespace

    StylesheetPreprocessor::StylesheetPreprocessor(QObject* parent)
        : QObject(parent)
    {
    }

    void StylesheetPreprocessor::ClearVariables()
    {
        m_variables.clear();
        m_cachedColors.clear();
    }

    void StylesheetPreprocessor::ReadVariables(const QString& json)
    {
        const QJsonObject root = QJsonDocument::fromJson(json.toUtf8()).object();
        const auto member = root.constFind(QStringLiteral("StylesheetVariables"));
        if (member == root.constEnd())
        {
            return;
        }
        const QJsonObject variables = member.value().toObject();
        for (auto it = variables.constBegin(); it != variables.constEnd(); ++it)
        {
            m_variables.insert(it.key(), it.value().toString());
            m_cachedColors.remove(it.key());
        }
    }

    QString StylesheetPreprocessor::ProcessStyleSheet(const QString& styleSheetText)
    {
        QString output;
        output.reserve(styleSheetText.size());
        bool inName = false;
        QString name;
        for (const QChar c : styleSheetText)
        {
            if (!inName)
            {
                if (c == QLatin1Char('@'))
                {
                    inName = true;
                    name.clear();
                }
                else
                {
                    output += c;
                }
                continue;
            }
            if (isAsciiLetter(c))
            {
                name += c;
                continue;
            }
            // The character that ends a name is copied as it is, even another '@'.
            output += GetValueByName(name);
            output += c;
            inName = false;
        }
        if (inName)
        {
            output += GetValueByName(name);
        }
        return output;
    }

    QString StylesheetPreprocessor::GetValueByName(const QString& name)
    {
        return m_variables.value(name);
    }

    const QColor& StylesheetPreprocessor::GetColorByName(const QString& name)
    {
        const auto cached = m_cachedColors.constFind(name);
        if (cached != m_cachedColors.constEnd())
        {
            return cached.value();
        }
        const auto variable = m_variables.constFind(name);
        if (variable == m_variables.constEnd())
        {
            static const QColor invalid;
            return invalid;
        }
        const QString& value = variable.value();
        QColor color;
        bool usable = false;
        if (QColor::isValidColor(value))
        {
            color.setNamedColor(value);
            usable = true;
        }
        else if (value.startsWith(QStringLiteral("rgb")))
        {
            static const QRegularExpression list(QStringLiteral("\\((.+)\\)"));
            const QRegularExpressionMatch match = list.match(value);
            if (match.hasMatch())
            {
                QStringList parts = match.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
                if (parts.size() == 3)
                {
                    parts.append(QStringLiteral("255"));
                }
                // Fewer than three parts cannot be read as a colour.
                if (parts.size() == 4)
                {
                    int components[4] = {};
                    usable = true;
                    for (int i = 0; i < 4; ++i)
                    {
                        // A number no colour component can be makes the value as unusable as a wrong format; so
                        // does text that is no int at all, which the unchecked reading takes for 0.
                        bool isNumber = false;
                        components[i] = parts[i].trimmed().toInt(&isNumber);
                        usable = usable && isNumber && components[i] >= 0 && components[i] <= 255;
                    }
                    if (usable)
                    {
                        color.setRgb(components[0], components[1], components[2], components[3]);
                    }
                }
            }
        }
        VQ_Assert(usable, "Invalid color format specified for %s", qUtf8Printable(name));
        return *m_cachedColors.insert(name, color);
    }
} // namespace VqQtComponents
