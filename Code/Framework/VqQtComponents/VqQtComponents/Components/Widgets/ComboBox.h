#pragma once
// The library's styling of every plain QComboBox: an error state fed by a validator
// (with an error icon left of the arrow), the popup-open flag, a wheel that only
// changes a focused combo box, frameless drawing, a wider popup and check marks at
// the current item (or at the items the model marks, with "CustomCheckState").
// The live behaviour comes from one event filter shared by all combo boxes, created
// and released, counted, by the style. Hooks decline (false) for anything else.
// GUI thread only.

#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStyle>
#include <QValidator>

class QComboBox;
class QPainter;
class QSettings;
class QStyleOption;
class QStyleOptionComplex;

namespace VqQtComponents
{
    class Style;

    //! Judges a combo box by its current index; this one accepts every index.
    class ComboBoxValidator : public QValidator
    {
        Q_OBJECT
    public:
        using QValidator::QValidator;
        virtual QValidator::State validateIndex(int index) const;
        QValidator::State validate(QString& input, int& position) const override;
    };

    class ComboBox
    {
    public:
        struct Config
        {
            QColor placeHolderTextColor;
            QColor framelessTextColor;
            QString errorImage;
            QSize errorImageSize;
            int errorImageSpacing;
            int itemPadding;
            int leftAdjust;
        };

        static const char* const CustomCheckStateClass;

        //! The validator that decides the error state; not owned.
        static void setValidator(QComboBox* comboBox, QValidator* validator);
        static void setError(QComboBox* comboBox, bool error);
        static void addCustomCheckStateStyle(QComboBox* comboBox);

        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();
        static void initializeWatcher();
        static void uninitializeWatcher();

        static bool polish(Style* style, QWidget* widget, const Config& config);
        static bool unpolish(Style* style, QWidget* widget, const Config& config);
        static QSize sizeFromContents(const Style* style, QStyle::ContentsType type, const QStyleOption* option,
                                      const QSize& size, const QWidget* widget, const Config& config);
        static QRect comboBoxListBoxPopupRect(const Style* style, const QStyleOption* option, const QWidget* widget,
                                              const Config& config);
        static bool drawComboBox(const Style* style, const QStyleOptionComplex* option, QPainter* painter,
                                 const QWidget* widget, const Config& config);
        static bool drawComboBoxLabel(const Style* style, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget, const Config& config);
        static bool drawIndicatorArrow(const Style* style, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget, const Config& config);
        static bool drawItemCheckIndicator(const Style* style, const QStyleOption* option, QPainter* painter,
                                           const QWidget* widget, const Config& config);
    };
} // namespace VqQtComponents

Q_DECLARE_METATYPE(QValidator*)
Q_DECLARE_METATYPE(VqQtComponents::ComboBoxValidator*)
