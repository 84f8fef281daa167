/*
 * Supplies the per-widget pieces a style calls: radio buttons add nothing to the base style,
 * progress bars override one dimension, and dialog button boxes pass the polish on to their
 * buttons. The functions are static and keep no state; configurations are passed in by the caller.
 */
#include <VqQtComponents/Components/Widgets/BasicButtons.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/Style.h>

#include <QDialogButtonBox>
#include <QPushButton>

namespace VqQtComponents
{
    RadioButton::Config RadioButton::loadConfig(QSettings&)
    {
        return Config();
    }

    RadioButton::Config RadioButton::defaultConfig()
    {
        return Config();
    }

    bool RadioButton::polish(Style*, QWidget*, const Config&)
    {
        return false;
    }

    QSize RadioButton::sizeFromContents(const Style* style, QStyle::ContentsType type, const QStyleOption* option,
                                        const QSize& size, const QWidget* widget, const Config&)
    {
        // The qualified call goes straight to the QProxyStyle version. A plain virtual call would
        // enter an override in Style again.
        return style->QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    bool RadioButton::drawRadioButton(const Style*, const QStyleOption*, QPainter*, const QWidget*, const Config&)
    {
        return false;
    }

    bool RadioButton::drawRadioButtonLabel(const Style*, const QStyleOption*, QPainter*, const QWidget*, const Config&)
    {
        return false;
    }

    ProgressBar::Config ProgressBar::defaultConfig()
    {
        return Config{ 5 };
    }

    ProgressBar::Config ProgressBar::loadConfig(QSettings& settings)
    {
        // Starting from the default leaves a usable height when the key is absent.
        Config config = defaultConfig();
        readConfigValue(settings, QStringLiteral("Height"), config.height);
        return config;
    }

    QSize ProgressBar::sizeFromContents(const Style* style, QStyle::ContentsType type, const QStyleOption* option,
                                        const QSize& size, const QWidget* widget, const Config& config)
    {
        QSize result = style->QProxyStyle::sizeFromContents(type, option, size, widget);
        // Only the height is replaced; with the default, a base size of 200 by 22 becomes 200 by
        // 5.
        result.setHeight(config.height);
        return result;
    }

    bool DialogButtonBox::polish(Style* style, QWidget* widget)
    {
        auto* box = qobject_cast<QDialogButtonBox*>(widget);
        if (!box)
        {
            return false;
        }
        for (QAbstractButton* button : box->buttons())
        {
            // Other button types in the box are left alone. Unpolishing comes first so that the
            // second polish starts afresh.
            if (auto* pushButton = qobject_cast<QPushButton*>(button))
            {
                style->unpolish(pushButton);
                style->polish(pushButton);
            }
        }
        return true;
    }
} // namespace VqQtComponents
