#pragma once
// The styled number boxes. Both bracket one interactive change (a step by the
// arrows, the wheel or the keys) in valueChangeBegan() and valueChangeEnded(),
// and remember the last value set from code. The double box shows fewer
// decimals (displayDecimals) while it is not being edited than it keeps in its
// value; the one box being edited is the one with the keyboard focus, shared by
// all styled spin boxes. GUI thread only.

#include <QDoubleSpinBox>
#include <QRect>
#include <QSpinBox>

class QProxyStyle;
class QSettings;
class QStyleOptionComplex;

namespace VqQtComponents
{
    class SpinBox : public QSpinBox
    {
        Q_OBJECT
    public:
        //! What the style's spin-box configuration holds for the widgets built on spin boxes.
        struct Config
        {
            int labelSize = 16; //!< "LabelSize": room for a label inside the box's left edge
        };
        //! The record from "SpinBoxConfig.ini"; a missing key keeps its default.
        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();

        //! The edit field of a spin box as the base style lays it out.
        static QRect editFieldRect(const QProxyStyle* style, const QStyleOptionComplex* option, const QWidget* widget,
                                   const Config& config);

        explicit SpinBox(QWidget* parent = nullptr);

        //! As QSpinBox::setValue, and records the value as the box's last value.
        void setValue(int value);
        int lastValue() const;

    Q_SIGNALS:
        void valueChangeBegan();
        void valueChangeEnded();

    protected:
        void stepBy(int steps) override;

    private:
        int m_lastValue = 0;
    };

    class DoubleSpinBox : public QDoubleSpinBox
    {
        Q_OBJECT
        Q_PROPERTY(int displayDecimals READ displayDecimals WRITE setDisplayDecimals)
    public:
        //! Range 0 to 100, 7 decimals, 3 of them shown while not editing.
        explicit DoubleSpinBox(QWidget* parent = nullptr);

        //! Sets the value, records it as the last value and shows its text as the tooltip.
        void setValue(double value);
        double lastValue() const;

        int displayDecimals() const;
        void setDisplayDecimals(int decimals);

        //! Whether this box is the styled spin box currently being edited.
        bool isEditing() const;

        QString textFromValue(double value) const override;

    Q_SIGNALS:
        void valueChangeBegan();
        void valueChangeEnded();

    protected:
        void stepBy(int steps) override;
        void focusInEvent(QFocusEvent* event) override;
        void focusOutEvent(QFocusEvent* event) override;

    private:
        void refreshText();

        double m_lastValue = 0.0;
        int m_displayDecimals = 3;
    };
} // namespace VqQtComponents
