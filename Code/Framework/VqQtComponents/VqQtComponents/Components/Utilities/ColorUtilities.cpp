#include <VqQtComponents/Components/Utilities/ColorUtilities.h>

#include <VqQtComponents/Components/Style.h>

#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace VqQtComponents
{
    namespace
    {
        const QString AlphaBackgroundImage = QStringLiteral(":/stylesheet/img/UI20/alpha-background.png");
        constexpr float OneStep = 1.0f / 255.0f;

        qreal clamp01(qreal value)
        {
            return qBound(qreal(0), value, qreal(1));
        }
    } // namespace

    QColor toQColor(float red, float green, float blue, float alpha)
    {
        return QColor::fromRgbF(clamp01(red), clamp01(green), clamp01(blue), clamp01(alpha));
    }

    QColor toQColor(const VQ::Color& color)
    {
        return toQColor(color.GetR(), color.GetG(), color.GetB(), color.GetA());
    }

    VQ::Color fromQColor(const QColor& color)
    {
        const QColor rgb = color.toRgb();
        return VQ::Color(
            static_cast<float>(rgb.redF()), static_cast<float>(rgb.greenF()), static_cast<float>(rgb.blueF()),
            static_cast<float>(rgb.alphaF()));
    }

    bool AreClose(const VQ::Color& left, const VQ::Color& right)
    {
        return AreCloseWithin(left, right, OneStep);
    }

    bool AreCloseWithin(const VQ::Color& left, const VQ::Color& right, float tolerance)
    {
        // Written as "<=" so that a NaN difference is never close.
        return std::fabs(left.GetR() - right.GetR()) <= tolerance && std::fabs(left.GetG() - right.GetG()) <= tolerance &&
            std::fabs(left.GetB() - right.GetB()) <= tolerance && std::fabs(left.GetA() - right.GetA()) <= tolerance;
    }

    VQ::Color AdjustGamma(const VQ::Color& color, float gamma)
    {
        const float exponent = 1.0f / gamma;
        return VQ::Color(
            std::pow(color.GetR(), exponent), std::pow(color.GetG(), exponent), std::pow(color.GetB(), exponent),
            color.GetA());
    }

    QColor AdjustGamma(const QColor& color, double gamma)
    {
        const QColor rgb = color.toRgb();
        const double exponent = 1.0 / gamma;
        const auto adjust = [exponent](qreal channel) {
            return static_cast<float>(std::pow(static_cast<double>(channel), exponent));
        };
        return toQColor(adjust(rgb.redF()), adjust(rgb.greenF()), adjust(rgb.blueF()), static_cast<float>(rgb.alphaF()));
    }

    QBrush MakeAlphaBrush(const QColor& color, double gamma)
    {
        const QColor shown = gamma != 1.0 ? AdjustGamma(color, gamma) : color;
        QPixmap pixmap = Style::cachedPixmap(AlphaBackgroundImage).copy();
        {
            QPainter painter(&pixmap);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.fillRect(pixmap.rect(), shown);
        }
        return QBrush(pixmap);
    }

    QBrush MakeAlphaBrush(const VQ::Color& color, float gamma)
    {
        return MakeAlphaBrush(toQColor(color), static_cast<double>(gamma));
    }

    QString MakePropertyDisplayStringInts(const QColor& color, bool includeAlpha)
    {
        int r = 0, g = 0, b = 0, a = 0;
        color.getRgb(&r, &g, &b, &a);
        return includeAlpha ? QStringLiteral("%1,%2,%3,%4").arg(r).arg(g).arg(b).arg(a)
                            : QStringLiteral("%1,%2,%3").arg(r).arg(g).arg(b);
    }

    QString MakePropertyDisplayStringFloats(const QColor& color, bool includeAlpha)
    {
        qreal r = 0, g = 0, b = 0, a = 0;
        color.getRgbF(&r, &g, &b, &a);
        const auto text = [](qreal value) { return QString::number(value, 'f', 3); };
        return includeAlpha ? QStringLiteral("%1, %2, %3, %4").arg(text(r), text(g), text(b), text(a))
                            : QStringLiteral("%1, %2, %3").arg(text(r), text(g), text(b));
    }

    namespace Internal
    {
        QString ColorTooltipText(const QString& firstLine, const QColor& color)
        {
            // One pass, so that a first line holding "%1" stays as it is.
            return QStringLiteral("%1\nRGB: %2, %3, %4")
                .arg(firstLine, QString::number(color.red()), QString::number(color.green()), QString::number(color.blue()));
        }
    } // namespace Internal
} // namespace VqQtComponents
