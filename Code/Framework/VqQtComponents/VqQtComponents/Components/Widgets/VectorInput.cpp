#include <VqQtComponents/Components/Widgets/VectorInput.h>

#include <VqCore/Debug/Report.h>

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionSpinBox>

#include <cmath>
#include <limits>

namespace VqQtComponents
{
    namespace
    {
        int s_labelSize = -1;
        constexpr int LabelPadding = 4;
        constexpr double DoubleEpsilon = std::numeric_limits<double>::epsilon();

        bool sameAsFloat(double current, double next)
        {
            // Past the largest float every value would become one infinity (a conversion the language leaves
            // undefined, besides): a box whose range goes beyond the floats tells such values apart only as they are.
            constexpr double largestFloat = std::numeric_limits<float>::max();
            if (std::fabs(current) > largestFloat || std::fabs(next) > largestFloat)
            {
                return current == next;
            }
            const float a = static_cast<float>(current);
            const float b = static_cast<float>(next);
            // At no number the tolerance below is no number: such values are the same only when equal.
            if (!std::isfinite(a) || !std::isfinite(b))
            {
                return a == b;
            }
            return std::fabs(a - b) <= std::numeric_limits<float>::epsilon() * std::max({ 1.0f, std::fabs(a), std::fabs(b) });
        }
    } // namespace

    VectorElement::VectorElement(QWidget* parent)
        : QWidget(parent)
        , m_spinBox(new DoubleSpinBox(this))
        , m_label(new QLabel(this))
    {
        m_spinBox->setKeyboardTracking(false);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        VectorElement::layout(this, m_spinBox, m_label, false);
        connect(m_spinBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &VectorElement::onValueChanged);
        connect(m_spinBox, &QAbstractSpinBox::editingFinished, this, &VectorElement::onSpinBoxEditingFinished);
    }

    DoubleSpinBox* VectorElement::getSpinBox() const { return m_spinBox; }
    double VectorElement::getValue() const { return m_value; }
    QString VectorElement::label() const { return m_labelText; }
    QLabel* VectorElement::labelWidget() const { return m_label; }

    void VectorElement::onValueChanged(double newValue)
    {
        if (std::fabs(m_value - newValue) <= DoubleEpsilon)
        {
            return;
        }
        m_value = newValue;
        Q_EMIT valueChanged(newValue);
    }

    void VectorElement::setValue(double value)
    {
        if (sameAsFloat(m_value, value))
        {
            // The latest value from outside is the one shown: a value waiting from before is replaced by it, so
            // nothing is left to apply when the entry ends.
            m_deferred = false;
            return;
        }
        if (m_spinBox->hasFocus())
        {
            // The user is typing here: the value waits for the end of the entry.
            m_waitingValue = value;
            m_valueAtDeferral = m_value;
            m_deferred = true;
            return;
        }
        const bool wasBlocked = m_spinBox->blockSignals(true);
        m_spinBox->setValue(value);
        m_spinBox->blockSignals(wasBlocked);
        // The box clamps to its range (a value that is no number to its maximum): the element holds and announces
        // what the box shows, or the same value given again once the range allows it would count as no change.
        m_value = m_spinBox->value();
        Q_EMIT valueChanged(m_value);
    }

    void VectorElement::onSpinBoxEditingFinished()
    {
        if (m_deferred)
        {
            m_deferred = false;
            if (m_value == m_valueAtDeferral)
            {
                VQ_Assert(!m_spinBox->hasFocus(), "Editing finished but the spinbox still has focus");
                // A box that keeps the focus would defer the value again: apply it directly.
                const double waiting = m_waitingValue;
                const bool wasBlocked = m_spinBox->blockSignals(true);
                m_spinBox->setValue(waiting);
                m_spinBox->blockSignals(wasBlocked);
                m_value = m_spinBox->value();
                Q_EMIT valueChanged(m_value);
            }
        }
        Q_EMIT editingFinished();
    }

    void VectorElement::setLabel(const QString& label)
    {
        m_labelText = label;
        m_label->setText(label);
        resizeLabel();
    }

    void VectorElement::SetLabel(const char* label)
    {
        setLabel(QString::fromUtf8(label));
    }

    void VectorElement::resizeLabel()
    {
        const int width = m_label->sizeHint().width();
        m_label->setFixedSize(width > s_labelSize + LabelPadding ? width + LabelPadding : s_labelSize + LabelPadding,
                              s_labelSize + LabelPadding);
        centreLabel();
    }

    void VectorElement::centreLabel()
    {
        // Inside the box the label shares the line of the number, which the box centres in its height.
        if (m_label->parentWidget() == m_spinBox)
        {
            m_label->move(0, (m_spinBox->height() - m_label->height()) / 2);
        }
    }

    void VectorElement::resizeEvent(QResizeEvent* event)
    {
        QWidget::resizeEvent(event);
        centreLabel();
    }

    void VectorElement::setCoordinate(Coordinate coordinate)
    {
        static const int registered = qRegisterMetaType<Coordinate>("VqQtComponents::VectorElement::Coordinate");
        (void)registered;
        setProperty("Coordinate", QVariant::fromValue(coordinate));
    }

    QSize VectorElement::sizeHint() const
    {
        const int extra = m_labelText.size() >= 2 ? m_label->width() : s_labelSize;
        return m_spinBox->sizeHint() + QSize(extra, 0);
    }

    QSize VectorElement::minimumSizeHint() const
    {
        // The box asks room for its number beside its step buttons; at rest the number may run under
        // the buttons up to their arrows, but the label inside the box takes room from it as well.
        QStyleOptionSpinBox option;
        option.initFrom(m_spinBox);
        option.frame = true;
        option.subControls = QStyle::SC_All;
        option.buttonSymbols = m_spinBox->buttonSymbols();
        const QStyle* style = m_spinBox->style();
        const QRect up = style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, m_spinBox);
        const QRect down = style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, m_spinBox);
        const int underButtons = qMax(0, up.width() - SpinBox::restingArrowStrip(up, down).width());
        const int label = m_labelText.size() >= 2 ? m_label->width() : s_labelSize;
        return m_spinBox->minimumSizeHint() + QSize(qMax(0, label - underButtons), 0);
    }

    void VectorElement::changeEvent(QEvent* event)
    {
        if (event->type() == QEvent::EnabledChange)
        {
            m_label->style()->unpolish(m_label);
            m_label->style()->polish(m_label);
        }
        QWidget::changeEvent(event);
    }

    void VectorElement::layout(QWidget* element, QAbstractSpinBox* spinBox, QLabel* label, bool labelInside)
    {
        auto* box = qobject_cast<QHBoxLayout*>(element->layout());
        if (!box)
        {
            return;
        }
        if (box->count() == 0)
        {
            box->addWidget(spinBox, 1);
        }
        if (labelInside)
        {
            label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
            box->removeWidget(label);
            label->setParent(spinBox);
            label->move(0, 0);
            label->show();
        }
        else
        {
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            label->setParent(element);
            box->insertWidget(0, label);
        }
    }

    void VectorElement::initStaticVars(int labelSize)
    {
        s_labelSize = labelSize;
    }

    bool VectorElement::polish(QProxyStyle*, QWidget* widget, const SpinBox::Config&)
    {
        auto* element = qobject_cast<VectorElement*>(widget);
        if (!element)
        {
            return false;
        }
        layout(element, element->m_spinBox, element->m_label, true);
        element->resizeLabel();
        return true;
    }

    bool VectorElement::unpolish(QProxyStyle*, QWidget* widget, const SpinBox::Config&)
    {
        auto* element = qobject_cast<VectorElement*>(widget);
        if (!element)
        {
            return false;
        }
        layout(element, element->m_spinBox, element->m_label, false);
        return true;
    }

    QRect VectorElement::editFieldRect(
        const QProxyStyle* style, const QStyleOptionComplex* option, const QWidget* widget, const SpinBox::Config& config)
    {
        const auto* spinOption = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
        if (!spinOption)
        {
            return {};
        }
        QRect rect = SpinBox::editFieldRect(style, option, widget, config);
        int shift = s_labelSize;
        if (const auto* element = widget ? qobject_cast<const VectorElement*>(widget->parentWidget()) : nullptr)
        {
            if (element->m_labelText.size() >= 2)
            {
                shift = element->m_label->width() - LabelPadding;
            }
        }
        rect.setLeft(rect.left() + shift);
        return rect;
    }

    VectorInput::VectorInput(QWidget* parent, int elementCount, int elementsPerRow, QString customLabels)
        : QWidget(parent)
    {
        auto* grid = new QGridLayout(this);
        grid->setSpacing(2);
        grid->setContentsMargins(1, 0, 1, 0);
        VQ_Warning("Property Editor", elementCount > 1, "Vector controls with less than 2 elements are not supported");
        m_elementCount = std::max(2, elementCount);
        const QString labels = customLabels.isEmpty() ? QStringLiteral("XYZW") : customLabels;
        const int perRow = elementsPerRow <= 0 ? m_elementCount : elementsPerRow;
        // Rounded up without count + perRow - 1, which passes the largest int for a large perRow and gave no rows
        // at all, leaving every element unmade.
        const int rows = m_elementCount / perRow + (m_elementCount % perRow != 0 ? 1 : 0);

        m_elements = std::make_unique<VectorElement*[]>(m_elementCount);
        int index = 0;
        for (int row = 0; row < rows; ++row)
        {
            auto* rowLayout = new QHBoxLayout;
            grid->addLayout(rowLayout, row, 0);
            for (int column = 0; column < perRow && index < m_elementCount; ++column, ++index)
            {
                auto* element = new VectorElement(this);
                element->setObjectName(QStringLiteral("VectorElement%1").arg(index));
                element->setLabel(index < labels.size() ? QString(labels.at(index)) : QString());
                element->setCoordinate(static_cast<VectorElement::Coordinate>(index % 4));
                rowLayout->addWidget(element);
                m_elements[index] = element;
                // Whoever hears a value or the end of an edit may close the input, in the event loop of a question
                // even, while the key press that brought it is still being delivered: the element outlives the input
                // until it is.
                connect(element->getSpinBox(), QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                        [this, element, index](double value)
                        { m_telling.run(this, element, [this, index, value] { OnValueChangedInElement(value, index); }); });
                connect(element, &VectorElement::editingFinished, this,
                        [this, element] { m_telling.run(this, element, [this] { Q_EMIT editingFinished(); }); });
            }
        }
    }

    VectorInput::~VectorInput()
    {
        // The elements go after this destructor, in QWidget's, and finish their edits as the focus
        // leaves them: none of it may reach this control, whose own part is gone by then.
        for (int index = 0; index < m_elementCount; ++index)
        {
            m_elements[index]->disconnect(this);
            m_elements[index]->getSpinBox()->disconnect(this);
        }
        m_telling.releaseWithOwner(this);
    }

    bool VectorInput::event(QEvent* event)
    {
        return ClosedInCall::hold(this, event) || QWidget::event(event);
    }

    int VectorInput::getSize() const { return m_elementCount; }
    VectorElement** VectorInput::getElements() const { return m_elements.get(); }

    bool VectorInput::validIndex(int index) const
    {
        const bool valid = index >= 0 && index < m_elementCount;
        VQ_Warning("PropertyGrid", valid, "This control handles only %i controls", m_elementCount);
        return valid;
    }

    void VectorInput::setLabel(int index, const QString& label)
    {
        if (validIndex(index))
        {
            m_elements[index]->setLabel(label);
        }
    }

    void VectorInput::setLabelStyle(int index, const QString& styleSheet)
    {
        if (validIndex(index))
        {
            m_elements[index]->labelWidget()->setStyleSheet(styleSheet);
        }
    }

    void VectorInput::setValuebyIndex(double value, int index)
    {
        if (validIndex(index))
        {
            m_elements[index]->setValue(value);
        }
    }

    template<class Change>
    void VectorInput::forEachSpinBox(Change change)
    {
        for (int i = 0; i < m_elementCount; ++i)
        {
            DoubleSpinBox* box = m_elements[i]->getSpinBox();
            const double before = box->value();
            box->blockSignals(true);
            change(box);
            box->blockSignals(false);
            if (box->value() != before)
            {
                // Clamped or rounded unheard: the element takes what its box shows, or a later value equal
                // to the one it held would be taken as no change and the box would go on showing the clamp.
                m_elements[i]->m_value = box->value();
            }
        }
    }

    void VectorInput::setMinimum(double value)
    {
        forEachSpinBox([value](DoubleSpinBox* box) {
            if (std::fabs(box->minimum() - value) > DoubleEpsilon)
            {
                box->setMinimum(value);
            }
        });
    }

    void VectorInput::setMaximum(double value)
    {
        forEachSpinBox([value](DoubleSpinBox* box) {
            if (std::fabs(box->maximum() - value) > DoubleEpsilon)
            {
                box->setMaximum(value);
            }
        });
    }

    void VectorInput::setStep(double value)
    {
        // An endless step would throw the value to the end of the range at one click of an arrow.
        if (!std::isfinite(value))
        {
            return;
        }
        forEachSpinBox([value](DoubleSpinBox* box) { box->setSingleStep(value); });
    }

    void VectorInput::setDecimals(int precision)
    {
        forEachSpinBox([precision](DoubleSpinBox* box) { box->setDecimals(precision); });
    }

    void VectorInput::setDisplayDecimals(int precision)
    {
        forEachSpinBox([precision](DoubleSpinBox* box) { box->setDisplayDecimals(precision); });
    }

    void VectorInput::setSuffix(const QString& suffix)
    {
        forEachSpinBox([&suffix](DoubleSpinBox* box) { box->setSuffix(suffix); });
    }

    void VectorInput::OnValueChangedInElement(double value, int index)
    {
        // A listener of the first signal may close this input: the second is then told by no one.
        const QPointer<VectorInput> alive(this);
        Q_EMIT valueChanged(value);
        if (alive)
        {
            Q_EMIT valueAtIndexChanged(index, value);
        }
    }

    QWidget* VectorInput::GetFirstInTabOrder()
    {
        return m_elements[0]->getSpinBox();
    }

    QWidget* VectorInput::GetLastInTabOrder()
    {
        return m_elements[m_elementCount - 1]->getSpinBox();
    }

    void VectorInput::UpdateTabOrder()
    {
        for (int i = 0; i + 1 < m_elementCount; ++i)
        {
            QWidget::setTabOrder(m_elements[i]->getSpinBox(), m_elements[i + 1]->getSpinBox());
        }
    }
} // namespace VqQtComponents
