/*
 * Lets a colour property be edited as text or in a picker opened from a swatch, and moves the
 * result between the control and the stored value. m_color, held in the property's colour space,
 * is the current value: SetColor redraws the swatch and text from it, and user edits update it
 * before valueChanged is emitted, which the handlers turn into a write request. Picker colours are
 * converted on the way in and out. Signals raised by the text field's and picker's handlers go
 * through m_telling, because a listener may destroy the control.
 */
#include <VqToolsFramework/UI/PropertyEditor/PropertyColorCtrl.h>
#include <VqToolsFramework/UI/PropertyEditor/BuiltInPropertyHandlers.h>

#include <VqQtComponents/Components/Utilities/ClosedInCall.h>

#include <VqQtComponents/Components/Utilities/ColorUtilities.h>
#include <VqQtComponents/Components/Widgets/ColorPicker.h>

#include <VqCore/Debug/Report.h>

#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include <cmath>
#include <utility>

namespace VqToolsFramework
{
    PropertyColorCtrl::PropertyColorCtrl(QWidget* parent)
        : QWidget(parent)
    {
        // A control's own configuration edits without alpha until an attribute says otherwise.
        m_configuration.m_colorPickerDialogConfiguration = ColorEditorConfiguration::ColorPickerWithoutAlpha;
        auto* layout = new QHBoxLayout(this);
        layout->setAlignment(Qt::AlignLeft);
        layout->setContentsMargins(1, 0, 1, 0);
        layout->setSpacing(2);
        m_textEdit = new QLineEdit(this);
        m_textEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_textEdit->setMinimumWidth(100);
        m_textEdit->setFixedHeight(18);
        // m_alphaChannelEnabled is still false at this point, so the first validator takes exactly
        // three numbers.
        m_textEdit->setValidator(CreateTextEditValidator());
        m_swatchButton = new QToolButton(this);
        m_swatchButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_swatchButton->setIconSize(QSize(32, 16));
        m_swatchButton->setFixedSize(34, 18);
        layout->addWidget(m_swatchButton);
        layout->addWidget(m_textEdit);
        setFocusProxy(m_swatchButton);
        setFocusPolicy(m_swatchButton->focusPolicy());
        connect(m_swatchButton, &QToolButton::clicked, this, &PropertyColorCtrl::openColorDialog);
        connect(m_textEdit, &QLineEdit::editingFinished, this, &PropertyColorCtrl::OnEditingFinished);
        // Return makes the line edit emit both returnPressed and editingFinished, so the slot runs
        // twice. The value is still told once: after the first pass the text is either unmodified,
        // through setText, or equal to m_color.
        connect(m_textEdit, &QLineEdit::returnPressed, this, &PropertyColorCtrl::OnEditingFinished);
        connect(m_textEdit, &QLineEdit::textEdited, this, &PropertyColorCtrl::OnTextEdited);
        m_textEdit->installEventFilter(this);
    }

    PropertyColorCtrl::~PropertyColorCtrl()
    {
        m_telling.releaseWithOwner(this);
        // The text field, swatch and dialog go after this destructor, in QWidget's, and the field finishes
        // its edit as it loses the focus: none of it may reach this control, whose own part is gone by then.
        m_textEdit->disconnect(this);
        m_swatchButton->disconnect(this);
        // A picker is held from its creation until OnDialogFinished clears the pointer, so a
        // non-null value here means one that has not yet finished and could still signal this
        // control.
        if (m_dialog)
        {
            m_dialog->disconnect(this);
        }
    }

    bool PropertyColorCtrl::event(QEvent* event)
    {
        // The hold call sees the event first; when it returns true the event counts as handled and
        // QWidget does not get it.
        return VqQtComponents::ClosedInCall::hold(this, event) || QWidget::event(event);
    }

    bool PropertyColorCtrl::eventFilter(QObject* watched, QEvent* event)
    {
        // The line edit ends no edit on text its validator does not accept; leaving such text must still
        // put the current colour back, so that the field never shows a colour the property does not hold.
        if (watched == m_textEdit && event->type() == QEvent::FocusOut && !m_textEdit->hasAcceptableInput())
        {
            OnEditingFinished();
        }
        // The base filter lets the event pass, so the field still handles its own loss of focus
        // after the colour has been put back.
        return QWidget::eventFilter(watched, event);
    }

    QRegularExpressionValidator* PropertyColorCtrl::CreateTextEditValidator()
    {
        // The group "number and comma" repeats 2 or 3 times and one more number follows, so
        // exactly three or four numbers match. The alternatives cap each at 255: "255, 128, 0"
        // passes without alpha, while "256,0,0" fails because no alternative covers 256.
        const QString pattern = QStringLiteral("^\\s*((25[0-5]|2[0-4]\\d|1\\d\\d|\\d\\d?)\\s*,\\s*){%1}(25[0-5]|2[0-4]\\d|1\\d\\d|\\d\\d?)\\s*$")
                                    .arg(m_alphaChannelEnabled ? 3 : 2);
        return new QRegularExpressionValidator(QRegularExpression(pattern), this);
    }

    void PropertyColorCtrl::setAlphaChannelEnabled(bool enabled)
    {
        if (enabled == m_alphaChannelEnabled)
        {
            return;
        }
        m_alphaChannelEnabled = enabled;
        // The old validator is a child of this control and would otherwise stay until the control
        // goes. It is deleted only after the field has its replacement. The text itself keeps its
        // old number count until the next SetColor.
        const QValidator* previous = m_textEdit->validator();
        m_textEdit->setValidator(CreateTextEditValidator());
        delete previous;
    }

    void PropertyColorCtrl::SetColorEditorConfiguration(const ColorEditorConfiguration& configuration)
    {
        m_configuration = configuration;
        // This sets the same flag as the AlphaChannel attribute, so whichever of the two
        // attributes is consumed last decides whether alpha can be edited.
        setAlphaChannelEnabled(configuration.m_colorPickerDialogConfiguration == ColorEditorConfiguration::ColorPickerWithAlpha);
    }

    VQ::Color PropertyColorCtrl::TransformColor(const VQ::Color& color, uint32_t fromColorSpaceId, uint32_t toColorSpaceId) const
    {
        // Without a callback the colour comes back unchanged, even when the two space ids differ.
        return m_configuration.m_transformColorCallback ? m_configuration.m_transformColorCallback(color, fromColorSpaceId, toColorSpaceId) : color;
    }

    QColor PropertyColorCtrl::TransformColor(const QColor& color, uint32_t fromColorSpaceId, uint32_t toColorSpaceId) const
    {
        return VqQtComponents::toQColor(TransformColor(VqQtComponents::fromQColor(color), fromColorSpaceId, toColorSpaceId));
    }

    void PropertyColorCtrl::setValue(QColor val)
    {
        SetColor(val, true);
    }

    // Expects a colour in the property's own space and converts it separately for the swatch and
    // the picker; the text shows it unconverted. It emits neither valueChanged nor editingFinished
    // itself, so callers acting for the user must do that after it returns.
    void PropertyColorCtrl::SetColor(const QColor& color, bool updateDialogColor)
    {
        if (!color.isValid())
        {
            return;
        }
        // The comparison has to come before the two assignments, which would make it equal every
        // time. m_color must in turn be set before the picker is updated, because a change the
        // picker reports back is compared with it.
        const bool changed = color != m_lastSetColor;
        m_lastSetColor = color;
        m_color = color;

        QPixmap swatch(m_swatchButton->iconSize());
        swatch.fill(TransformColor(m_color, m_configuration.m_propertyColorSpaceId, m_configuration.m_colorSwatchColorSpaceId));
        {
            // The inner block ends the painter before the pixmap is turned into an icon; a pixmap
            // should not be copied while it is being painted on.
            QPainter painter(&swatch);
            painter.setPen(QColor(QStringLiteral("#333333")));
            // A one-pixel outline reaches one pixel past the rectangle's width and height, so a 32
            // by 16 swatch needs a 31 by 15 rectangle to keep its right and bottom edges visible.
            painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
        }
        m_swatchButton->setIcon(QIcon(swatch));

        // Callers that pass on a colour coming from the picker clear the flag, so that it is not
        // sent back, converted a second time, while the user is still dragging.
        if (m_dialog && changed && updateDialogColor)
        {
            m_dialog->setCurrentColor(VqQtComponents::fromQColor(
                TransformColor(m_color, m_configuration.m_propertyColorSpaceId, m_configuration.m_colorPickerDialogColorSpaceId)));
        }
        // The text is written even when the colour is unchanged: OnEditingFinished relies on this
        // to replace unacceptable text. Setting it also clears the field's modified flag.
        m_textEdit->setText(VqQtComponents::MakePropertyDisplayStringInts(m_color, m_alphaChannelEnabled));
    }

    QColor PropertyColorCtrl::convertFromString(const QString& string)
    {
        const QStringList parts = string.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (parts.size() != 3 && parts.size() != 4)
        {
            VQ_Assert(false, "Invalid input string for RGB field!");
            return QColor();
        }
        // toInt gives 0 for text that is not a number, so "a,b,c" would read as black; the caller
        // must validate first. "255, 128, 0" splits into three parts and gives 255, 128, 0 with
        // alpha 255.
        const int red = parts[0].trimmed().toInt();
        const int green = parts[1].trimmed().toInt();
        const int blue = parts[2].trimmed().toInt();
        // A fourth number counts only while alpha is enabled. Otherwise it is ignored, without a
        // range check, and the colour is opaque.
        const int alpha = m_alphaChannelEnabled && parts.size() == 4 ? parts[3].trimmed().toInt() : 255;
        auto inRange = [](int value) { return value >= 0 && value <= 255; };
        if (!inRange(red) || !inRange(green) || !inRange(blue) || !inRange(alpha))
        {
            return QColor();
        }
        return QColor(red, green, blue, alpha);
    }

    void PropertyColorCtrl::OnTextEdited(const QString& newText)
    {
        // validate takes its text and position by non-const reference, hence the local copies.
        // Half-typed text such as "12," is Intermediate, not Invalid, and keeps the normal colour.
        QString text = newText;
        int position = 0;
        m_textEdit->setStyleSheet(m_textEdit->validator()->validate(text, position) == QValidator::Invalid ? QStringLiteral("color: red;") : QString());
    }

    void PropertyColorCtrl::OnEditingFinished()
    {
        // The editor may rebuild its rows as the edit ends, in the event loop of a question even, while the text
        // field's key press or focus change is still being delivered: the field outlives this control until it is.
        m_telling.run(this, m_textEdit,
            [this]
            {
                // A listener to valueChanged may delete this control, so the guard is tested
                // before the second signal is emitted from it.
                const QPointer<PropertyColorCtrl> self(this);
                QString text = m_textEdit->text();
                int position = 0;
                if (m_textEdit->validator()->validate(text, position) == QValidator::Acceptable)
                {
                    // The text shows the colour rounded to eight bits, and only the first selected object's: read
                    // back untouched, as the focus passes through, it would replace the colour of every selected object.
                    if (!m_textEdit->isModified())
                    {
                        // For example, a stored 0.503 shows as 128, and reading that back would
                        // store 128/255, about 0.502. The end of the edit is still told, without a
                        // value change.
                        emit editingFinished();
                        return;
                    }
                    const QColor color = convertFromString(text);
                    if (color.isValid() && color != m_color)
                    {
                        // The colour is set before the signal so that a handler calling value() in
                        // response already reads the new one.
                        SetColor(color, true);
                        emit valueChanged(color);
                    }
                }
                else
                {
                    // Passing the current colour back changes no value; it only rewrites the field
                    // over the text that was not accepted.
                    SetColor(m_color, true);
                }
                if (self)
                {
                    emit editingFinished();
                }
            });
    }

    void PropertyColorCtrl::onSelected(QColor color)
    {
        if (color != m_color)
        {
            SetColor(color, false);
            emit valueChanged(m_color);
        }
    }

    QWidget* PropertyColorCtrl::GetFirstInTabOrder()
    {
        return m_swatchButton;
    }

    QWidget* PropertyColorCtrl::GetLastInTabOrder()
    {
        return m_swatchButton;
    }

    void PropertyColorCtrl::openColorDialog()
    {
        // The starting colour is recorded before the picker exists, since setting the picker's
        // colour can already call OnDialogColorChanged and move m_color. OnDialogRejected restores
        // this copy.
        m_colorAtDialogOpen = m_color;
        m_lastSetColor = m_color;
        CreateColorDialog();
        if (m_dialog)
        {
            const VQ::Color start = VqQtComponents::fromQColor(
                TransformColor(m_colorAtDialogOpen, m_configuration.m_propertyColorSpaceId, m_configuration.m_colorPickerDialogColorSpaceId));
            m_dialog->setCurrentColor(start);
            m_dialog->setSelectedColor(start);
            m_dialog->show();
        }
    }

    void PropertyColorCtrl::CreateColorDialog()
    {
        // One picker serves at a time. Its alpha mode and colour space labels are fixed when it is
        // created, so a later configuration reaches only the next picker.
        if (m_dialog)
        {
            return;
        }
        using VqQtComponents::ColorPicker;
        m_dialog = new ColorPicker(m_alphaChannelEnabled ? ColorPicker::ConfigurationRGBA : ColorPicker::ConfigurationRGB, QString(), this);
        m_dialog->setWindowTitle(tr("Select Color"));
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
        const uint32_t valueSpace = m_configuration.m_propertyColorSpaceId;
        const uint32_t dialogSpace = m_configuration.m_colorPickerDialogColorSpaceId;
        // The picker shows a second, converted value only when it works in another space than the
        // property. The comment needs both space names; the label for the second value falls back
        // to "Output".
        if (valueSpace != dialogSpace)
        {
            m_dialog->setAlternateColorspaceEnabled(true);
            auto nameOf = [this](uint32_t id)
            {
                const auto found = m_configuration.m_colorSpaceNames.find(id);
                return found != m_configuration.m_colorSpaceNames.end() ? QString::fromUtf8(found->second.c_str()) : QString();
            };
            const QString dialogName = nameOf(dialogSpace);
            const QString valueName = nameOf(valueSpace);
            if (!dialogName.isEmpty() && !valueName.isEmpty())
            {
                m_dialog->setComment(QStringLiteral("Mixing space: %1 | Final space: %2").arg(dialogName, valueName));
            }
            m_dialog->setAlternateColorspaceName(valueName.isEmpty() ? QStringLiteral("Output") : valueName);
        }
        connect(m_dialog, &ColorPicker::currentColorChanged, this, &PropertyColorCtrl::OnDialogColorChanged);
        connect(m_dialog, &ColorPicker::rejected, this, &PropertyColorCtrl::OnDialogRejected);
        connect(m_dialog, &ColorPicker::finished, this, &PropertyColorCtrl::OnDialogFinished);
        if (QLayout* layout = m_dialog->layout())
        {
            const QSize hint = layout->sizeHint();
            // Centres the picker on the cursor using its layout's size hint, as it has not been
            // shown yet. With a hint of 400 by 300 and the cursor at (1000, 600), the top left
            // corner goes to (800, 450).
            m_dialog->move(QCursor::pos() - QPoint(int(std::lround(hint.width() * 0.5)), int(std::lround(hint.height() * 0.5))));
        }
    }

    // The picker is this control's child and tells of its colour and its closing from inside its own input; the
    // editor may give the control up on either, in the event loop of a question even: the picker outlives the
    // control until its input is done.

    void PropertyColorCtrl::OnDialogColorChanged(const VQ::Color& color)
    {
        // The picker reports in its own space. Converting first keeps m_color, the comparison
        // below and the emitted value all in the property's space.
        const VQ::Color value = TransformColor(color, m_configuration.m_colorPickerDialogColorSpaceId, m_configuration.m_propertyColorSpaceId);
        if (m_dialog)
        {
            m_dialog->setAlternateColorspaceValue(value);
        }
        const QColor shown = VqQtComponents::toQColor(value);
        if (shown != m_color)
        {
            // Each differing colour is told at once, which makes the edit live; the property
            // therefore already holds the new value before the picker is accepted.
            SetColor(shown, false);
            m_telling.run(this, m_dialog, [this] { emit valueChanged(m_color); });
        }
    }

    void PropertyColorCtrl::OnDialogRejected()
    {
        // Because live edits have already been passed on, cancelling has to send the starting
        // colour as one more change. If the colour is back where it began, there is nothing to
        // send.
        if (m_color != m_colorAtDialogOpen)
        {
            SetColor(m_colorAtDialogOpen, false);
            m_telling.run(this, m_dialog, [this] { emit valueChanged(m_color); });
        }
    }

    void PropertyColorCtrl::OnDialogFinished()
    {
        // Closed, the picker deletes itself.
        VqQtComponents::ColorPicker* dialog = std::exchange(m_dialog, nullptr);
        m_telling.run(this, dialog, [this] { emit editingFinished(); });
    }

    void VQColorPropertyHandler::ConsumeAttribute(PropertyColorCtrl* widget, VQ::u32 attrib, PropertyAttributeReader* attrValue, const char* debugName)
    {
        if (attrib == AlphaChannelId)
        {
            bool alpha = false;
            // The flag changes only on a successful read; after a failed one the control keeps its
            // alpha mode, and the warning is given once per process.
            if (attrValue->Read(alpha))
            {
                widget->setAlphaChannelEnabled(alpha);
            }
            else
            {
                static bool warned = false;
                VQ_Warning("VQColorPropertyHandler", warned, "Failed to read 'AlphaChannel' attribute from property '%s'; expected `bool' type",
                    debugName ? debugName : "");
                warned = true;
            }
        }
        else if (attrib == ColorEditorConfigurationId)
        {
            ColorEditorConfiguration configuration;
            configuration.m_colorPickerDialogConfiguration = ColorEditorConfiguration::ColorPickerWithoutAlpha;
            // A failed read leaves the control's present configuration in place and, unlike the
            // alpha attribute, gives no warning.
            if (attrValue->Read(configuration))
            {
                widget->SetColorEditorConfiguration(configuration);
            }
        }
    }

    namespace
    {
        //! The channel to store: the control's, unless the field holds one it cannot show (beyond 0..1, or NaN) and
        //! the control still has what it makes of it. Read in, such a channel becomes a half float (1e5 turns
        //! infinite); through the picker, its nearest end (NaN 0). Written back, it would replace the field's value
        //! when the picker is merely opened or another channel is edited.
        float ChannelToStore(float held, qreal shown)
        {
            // NaN fails both comparisons and so takes the path below together with values outside
            // the range.
            if (held >= 0.0f && held <= 1.0f)
            {
                return float(shown);
            }
            QColor asRead;
            asRead.setRedF(held);
            const qreal read = asRead.redF();
            const qreal end = held > 1.0f ? 1.0 : 0.0;
            const bool untouched = shown == end || shown == read || (std::isnan(shown) && std::isnan(read));
            // With 2.0 held, a shown 1.0 (the picker's end) or 2.0 (as read in) keeps 2.0, while a
            // shown 0.25 is a real edit and is stored. NaN never equals itself, so it needs its
            // own test.
            return untouched ? held : float(shown);
        }
    } // namespace

    void VQColorPropertyHandler::WriteGUIValuesIntoProperty(std::size_t, PropertyColorCtrl* widget, VQ::Color& instance, InstanceDataNode*)
    {
        const QColor color = widget->value();
        // Without its alpha component the control neither shows nor takes alpha (typed text and an RGB picker make
        // it opaque): each object keeps its own.
        const float alpha = widget->IsAlphaChannelEnabled() ? ChannelToStore(instance.GetA(), color.alphaF()) : instance.GetA();
        // Each new channel depends on the one already held, so the old value is read in full
        // before the assignment replaces it.
        instance = VQ::Color(ChannelToStore(instance.GetR(), color.redF()), ChannelToStore(instance.GetG(), color.greenF()),
            ChannelToStore(instance.GetB(), color.blueF()), alpha);
    }

    bool VQColorPropertyHandler::ReadValuesIntoGUI(std::size_t, PropertyColorCtrl* widget, const VQ::Color& instance, InstanceDataNode*)
    {
        QColor color;
        color.setRedF(instance.GetR());
        color.setGreenF(instance.GetG());
        color.setBlueF(instance.GetB());
        color.setAlphaF(instance.GetA());
        // SetColor sends no valueChanged of its own, so loading a value does not by itself request
        // a write back into the property.
        widget->SetColor(color, true);
        return false;
    }

    void Vector3ColorPropertyHandler::WriteGUIValuesIntoProperty(std::size_t, PropertyColorCtrl* widget, VQ::Vector3& instance, InstanceDataNode*)
    {
        const QColor color = widget->value();
        // A Vector3 has no place for alpha, so the control's alpha is dropped here, and reading
        // supplies a fixed 1.0.
        instance = VQ::Vector3(ChannelToStore(instance.GetX(), color.redF()), ChannelToStore(instance.GetY(), color.greenF()),
            ChannelToStore(instance.GetZ(), color.blueF()));
    }

    bool Vector3ColorPropertyHandler::ReadValuesIntoGUI(std::size_t, PropertyColorCtrl* widget, const VQ::Vector3& instance, InstanceDataNode*)
    {
        QColor color;
        color.setRedF(instance.GetX());
        color.setGreenF(instance.GetY());
        color.setBlueF(instance.GetZ());
        color.setAlphaF(1.0);
        widget->SetColor(color, true);
        return false;
    }

    void RegisterColorPropertyHandlers()
    {
        // Both handlers report the same name through ColorHandlerCommon and differ in value type;
        // only the VQ::Color one declares itself a default handler.
        BuiltInPropertyHandlers::Register(new Vector3ColorPropertyHandler());
        BuiltInPropertyHandlers::Register(new VQColorPropertyHandler());
    }
} // namespace VqToolsFramework
