#pragma once
// A vector of two or more numbers edited as rows of labelled number boxes, one
// VectorElement per component, each labelled ("X", "Y", "Z", "W" by default)
// inside the box's left edge once the style has polished it. A value set from
// outside while the user types in that element waits until the user finishes,
// and is dropped when the user changed the value meanwhile.

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>
#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <QWidget>

#include <memory>

class QAbstractSpinBox;
class QLabel;
class QProxyStyle;

namespace VqQtComponents
{
    class DoubleSpinBox;

    class VectorElement : public QWidget
    {
        Q_OBJECT
    public:
        enum Coordinate
        {
            X = 0,
            Y = 1,
            Z = 2,
            W = 3,
        };
        Q_ENUM(Coordinate)

        explicit VectorElement(QWidget* parent = nullptr);

        DoubleSpinBox* getSpinBox() const;
        double getValue() const;
        void setValue(double value);
        void setLabel(const QString& label);
        void SetLabel(const char* label);
        QString label() const;
        void resizeLabel();
        //! Puts a label shown inside the box on the line of the number.
        void centreLabel();
        void setCoordinate(Coordinate coordinate);
        QLabel* labelWidget() const;

        QSize sizeHint() const override;
        //! The box's least width and the label inside it: the number is never cut to make room for the label.
        QSize minimumSizeHint() const override;

        //! Puts the label inside the spin box (at its left edge) or left of it.
        static void layout(QWidget* element, QAbstractSpinBox* spinBox, QLabel* label, bool labelInside);
        //! The label room of every element, from the style's spin-box configuration.
        static void initStaticVars(int labelSize);
        static bool polish(QProxyStyle* style, QWidget* widget, const SpinBox::Config& config);
        static bool unpolish(QProxyStyle* style, QWidget* widget, const SpinBox::Config& config);
        //! The edit field moved right past the label; invalid for other options.
        static QRect editFieldRect(const QProxyStyle* style, const QStyleOptionComplex* option, const QWidget* widget,
                                   const SpinBox::Config& config);

    Q_SIGNALS:
        void valueChanged(double value);
        void editingFinished();

    public Q_SLOTS:
        void onValueChanged(double newValue);

    protected:
        void changeEvent(QEvent* event) override;
        void resizeEvent(QResizeEvent* event) override;

    private:
        void onSpinBoxEditingFinished();

        QString m_labelText;
        DoubleSpinBox* m_spinBox;
        QLabel* m_label;
        friend class VectorInput;

        double m_value = 0.0;
        bool m_deferred = false;
        double m_valueAtDeferral = 0.0;
        double m_waitingValue = 0.0;
    };

    class VectorInput : public QWidget
    {
        Q_OBJECT
    public:
        //! Fewer than two elements are reported and made two; elementsPerRow <= 0 puts all in one
        //! row; labels are the characters of customLabels, else of "XYZW".
        VectorInput(QWidget* parent, int elementCount, int elementsPerRow = -1, QString customLabels = QString());
        ~VectorInput() override;

        int getSize() const;
        VectorElement** getElements() const;

        void setLabel(int index, const QString& label);
        void setLabelStyle(int index, const QString& styleSheet);
        void setValuebyIndex(double value, int index);
        void setMinimum(double value);
        void setMaximum(double value);
        void setStep(double value);
        void setDecimals(int precision);
        void setDisplayDecimals(int precision);
        void setSuffix(const QString& suffix);
        void OnValueChangedInElement(double value, int index);

    Q_SIGNALS:
        void valueChanged(double value);
        void valueAtIndexChanged(int elementIndex, double newValue);
        void editingFinished();

    public Q_SLOTS:
        QWidget* GetFirstInTabOrder();
        QWidget* GetLastInTabOrder();
        void UpdateTabOrder();

    protected:
        bool event(QEvent* event) override;

    private:
        bool validIndex(int index) const;
        template<class Change>
        void forEachSpinBox(Change change);

        int m_elementCount;
        std::unique_ptr<VectorElement*[]> m_elements;
        //! The element whose input is being told: only that one outlives an input deleted meanwhile.
        ClosedInCall::FromChild m_telling;
    };
} // namespace VqQtComponents
