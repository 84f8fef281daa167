/*
 * Edits 64-bit integers through a Qt spin box that holds plain ints, by showing each number
 * divided by m_multiplier and multiplying it back when it is read or reported. Changes made in the
 * spin box pass through onChildSpinboxValueChange and leave as valueChanged in stored units. The
 * setters take stored units too, and block the spin box's signals so that loading a property does
 * not look like an edit. The last function registers one handler per integer type, through which
 * property rows come to use this control.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyIntSpinCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>
#include <VqQtComponents/Components/Widgets/SpinBox.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QHBoxLayout>

namespace VqToolsFramework
{
    PropertyIntSpinCtrl::PropertyIntSpinCtrl(QWidget* parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        auto* layout = new QHBoxLayout(this);
        layout->setSpacing(4);
        layout->setContentsMargins(0, 0, 0, 0);
        m_spinBox = new VqQtComponents::SpinBox(this);
        // With the horizontal policy Ignored the size hint plays no part, so the field can shrink
        // to the minimum width set next and otherwise takes the width it is given.
        m_spinBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        m_spinBox->setMinimumWidth(30);
        m_spinBox->setFixedHeight(18);
        // With tracking on, typing 250 would report 2, 25 and 250 in turn, and each would be
        // passed on as a new value.
        m_spinBox->setKeyboardTracking(false);
        m_spinBox->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(m_spinBox);
        // The editor may rebuild its rows as the new value is written or the edit ends, in the event loop of a
        // question even, while the spin box's key press or loss of focus is still being delivered: the spin box
        // outlives this control until it is.
        connect(m_spinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int value) { VqQtComponents::ClosedInCall::run(this, m_spinBox, [this, value] { onChildSpinboxValueChange(value); }); });
        VqQtComponents::ClosedInCall::passOn(m_spinBox, &QAbstractSpinBox::editingFinished, this, &PropertyIntSpinCtrl::editingFinished);
    }

    PropertyIntSpinCtrl::~PropertyIntSpinCtrl()
    {
        // The spin box goes after this destructor, in QWidget's, and finishes its edit as it loses
        // the focus: that signal may not reach this control, whose own part is gone by then.
        m_spinBox->disconnect(this);
        VqQtComponents::ClosedInCall::releaseWithOwner(this, m_spinBox);
    }

    bool PropertyIntSpinCtrl::event(QEvent* event)
    {
        // An event that hold claims counts as handled and does not reach QWidget.
        return VqQtComponents::ClosedInCall::hold(this, event) || QWidget::event(event);
    }

    void PropertyIntSpinCtrl::onChildSpinboxValueChange(int value)
    {
        // The value is widened before the multiplication, so the product is computed in 64 bits:
        // 2000000000 shown with multiplier 10 gives 20000000000, which an int could not hold.
        emit valueChanged(VQ::s64(value) * m_multiplier);
    }

    void PropertyIntSpinCtrl::setValue(VQ::s64 val)
    {
        m_spinBox->blockSignals(true);
        // The division drops the remainder: with multiplier 10, 257 is shown as 25, and value()
        // then answers 250.
        m_spinBox->setValue(ToWidgetInt(val / m_multiplier));
        m_spinBox->blockSignals(false);
    }

    void PropertyIntSpinCtrl::setMinimum(VQ::s64 val)
    {
        // Narrowing the range can make the spin box move its current value into it; blocked, that
        // move is not reported as an edit. setMaximum does the same.
        m_spinBox->blockSignals(true);
        m_spinBox->setMinimum(ToWidgetInt(val / m_multiplier));
        m_spinBox->blockSignals(false);
    }

    void PropertyIntSpinCtrl::setMaximum(VQ::s64 val)
    {
        m_spinBox->blockSignals(true);
        m_spinBox->setMaximum(ToWidgetInt(val / m_multiplier));
        m_spinBox->blockSignals(false);
    }

    void PropertyIntSpinCtrl::setStep(VQ::s64 val)
    {
        m_spinBox->blockSignals(true);
        const VQ::s64 step = val / m_multiplier;
        // A step smaller than the multiplier divides to 0, which would leave the arrows without
        // effect. With multiplier 10, a step of 5 becomes 1 shown, and step() answers 10.
        m_spinBox->setSingleStep(step < 1 ? 1 : ToWidgetInt(step));
        m_spinBox->blockSignals(false);
    }

    void PropertyIntSpinCtrl::setMultiplier(VQ::s64 val)
    {
        if (val <= 0)
        {
            // Every number of the control is divided by it, and one below zero would turn the range over.
            VQ_Warning("VqToolsFramework", false, "A multiplier of %lld is not allowed, it must be above 0; the spin box keeps multiplier %lld",
                static_cast<long long>(val), static_cast<long long>(m_multiplier));
            return;
        }
        m_spinBox->blockSignals(true);
        // All four numbers are taken in stored units while the old multiplier still applies; read
        // after the assignment, they would be scaled by the wrong factor.
        const VQ::s64 step = VQ::s64(m_spinBox->singleStep()) * m_multiplier;
        const VQ::s64 value = VQ::s64(m_spinBox->value()) * m_multiplier;
        const VQ::s64 minimum = VQ::s64(m_spinBox->minimum()) * m_multiplier;
        const VQ::s64 maximum = VQ::s64(m_spinBox->maximum()) * m_multiplier;
        m_multiplier = val;
        // The range goes in before the value because the spin box clamps to it. Going from
        // multiplier 10 to 1 with 25 of at most 100 shown, the value becomes 250 and the maximum
        // 1000; with the value set first, it would be cut to 100.
        m_spinBox->setMinimum(ToWidgetInt(minimum / m_multiplier));
        m_spinBox->setMaximum(ToWidgetInt(maximum / m_multiplier));
        const VQ::s64 scaledStep = step / m_multiplier;
        m_spinBox->setSingleStep(scaledStep < 1 ? 1 : ToWidgetInt(scaledStep));
        m_spinBox->setValue(ToWidgetInt(value / m_multiplier));
        m_spinBox->blockSignals(false);
    }

    void PropertyIntSpinCtrl::setPrefix(QString val)
    {
        m_spinBox->setPrefix(val);
    }

    void PropertyIntSpinCtrl::setSuffix(QString val)
    {
        m_spinBox->setSuffix(val);
    }

    VQ::s64 PropertyIntSpinCtrl::value() const
    {
        return VQ::s64(m_spinBox->value()) * m_multiplier;
    }

    VQ::s64 PropertyIntSpinCtrl::minimum() const
    {
        return VQ::s64(m_spinBox->minimum()) * m_multiplier;
    }

    VQ::s64 PropertyIntSpinCtrl::maximum() const
    {
        return VQ::s64(m_spinBox->maximum()) * m_multiplier;
    }

    VQ::s64 PropertyIntSpinCtrl::step() const
    {
        return VQ::s64(m_spinBox->singleStep()) * m_multiplier;
    }

    // The spin box is the single tab stop, so it is first and last at once and UpdateTabOrder has
    // nothing to chain.
    QWidget* PropertyIntSpinCtrl::GetFirstInTabOrder()
    {
        return m_spinBox;
    }

    QWidget* PropertyIntSpinCtrl::GetLastInTabOrder()
    {
        return m_spinBox;
    }

    void PropertyIntSpinCtrl::UpdateTabOrder()
    {
    }

    void PropertyIntSpinCtrl::focusInEvent(QFocusEvent* event)
    {
        QCoreApplication::sendEvent(m_spinBox, event);
        // With the whole text selected, the first key typed replaces the old number.
        m_spinBox->selectAll();
    }

    void RegisterIntSpinBoxHandlers()
    {
        const auto registerOne = &BuiltInPropertyHandlers::Register;
        // long and long long are distinct C++ types even where their widths agree, so both need a
        // handler of their own, as do their unsigned forms.
        registerOne(new IntSpinBoxHandler<signed char>());
        registerOne(new IntSpinBoxHandler<unsigned char>());
        registerOne(new IntSpinBoxHandler<short>());
        registerOne(new IntSpinBoxHandler<unsigned short>());
        registerOne(new IntSpinBoxHandler<int>());
        registerOne(new IntSpinBoxHandler<unsigned int>());
        registerOne(new IntSpinBoxHandler<long long>());
        registerOne(new IntSpinBoxHandler<unsigned long long>());
        registerOne(new IntSpinBoxHandler<long>());
        registerOne(new IntSpinBoxHandler<unsigned long>());
    }
} // namespace VqToolsFramework
