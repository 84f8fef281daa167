#include <VqQtComponents/Components/Widgets/MessageBoxes.h>

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QSettings>
#include <QSpacerItem>

#include <algorithm>

namespace VqQtComponents
{
    QMessageBox::StandardButton ShowPlainMessage(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
    {
        // On the heap: a box on the stack would be deleted a second time when its parent is destroyed while
        // it waits. A box gone with its parent answers no button.
        const QPointer<QMessageBox> box = new QMessageBox(icon, title, text, buttons, parent);
        box->setTextFormat(Qt::PlainText);
        box->setDefaultButton(defaultButton);
        const int result = box->exec();
        if (!box)
        {
            return QMessageBox::NoButton;
        }
        delete box;
        return static_cast<QMessageBox::StandardButton>(result);
    }

    int VqMessageBox::execIfNecessary(QMessageBox::Icon icon, QWidget* parent, const QString& settingsKey,
                                      const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton, const QString& checkBoxText)
    {
        QSettings settings;
        const QVariant remembered = settings.value(settingsKey);
        // The settings file may hold anything under the key: only one of the offered buttons is taken
        // as the remembered answer; anything else asks again.
        bool isNumber = false;
        const int rememberedButton = remembered.isValid() ? remembered.toInt(&isNumber) : 0;
        if (isNumber && rememberedButton != QMessageBox::NoButton && (rememberedButton & (rememberedButton - 1)) == 0 &&
            buttons.testFlag(static_cast<QMessageBox::StandardButton>(rememberedButton)))
        {
            return rememberedButton;
        }
        // On the heap, as in ShowPlainMessage: a box gone with its parent answers no button and remembers nothing.
        const QPointer<QMessageBox> box = new QMessageBox(icon, title, text, buttons, parent);
        box->setDefaultButton(defaultButton);
        auto* checkBox = new QCheckBox(checkBoxText.isEmpty() ? QMessageBox::tr("Do not show this message again") : checkBoxText);
        box->setCheckBox(checkBox);
        const int result = box->exec();
        if (!box)
        {
            return QMessageBox::NoButton;
        }
        if (checkBox->isChecked())
        {
            settings.setValue(settingsKey, result);
        }
        delete box;
        return result;
    }

    int VqMessageBox::questionIfNecessary(QWidget* parent, const QString& settingsKey, const QString& title,
                                          const QString& text, QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton, const QString& checkBoxText)
    {
        return execIfNecessary(QMessageBox::Question, parent, settingsKey, title, text, buttons, defaultButton, checkBoxText);
    }

    int VqMessageBox::criticalIfNecessary(QWidget* parent, const QString& settingsKey, const QString& title,
                                          const QString& text, QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton, const QString& checkBoxText)
    {
        return execIfNecessary(QMessageBox::Critical, parent, settingsKey, title, text, buttons, defaultButton, checkBoxText);
    }

    int VqMessageBox::informationIfNecessary(QWidget* parent, const QString& settingsKey, const QString& title,
                                             const QString& text, QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton, const QString& checkBoxText)
    {
        return execIfNecessary(QMessageBox::Information, parent, settingsKey, title, text, buttons, defaultButton,
                               checkBoxText);
    }

    int VqMessageBox::warningIfNecessary(QWidget* parent, const QString& settingsKey, const QString& title,
                                         const QString& text, QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton, const QString& checkBoxText)
    {
        return execIfNecessary(QMessageBox::Warning, parent, settingsKey, title, text, buttons, defaultButton, checkBoxText);
    }

    FixedWidthMessageBox::FixedWidthMessageBox(int width, const QString& title, const QString& text,
                                               const QString& informativeText, const QString& detailedText,
                                               QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton, QWidget* parent)
        : QMessageBox(parent)
    {
        setWindowTitle(title);
        setText(text);
        setInformativeText(informativeText);
        setDetailedText(detailedText);
        setIcon(icon);
        setStandardButtons(buttons);
        setDefaultButton(defaultButton);
        SetWidth(width);
    }

    void FixedWidthMessageBox::SetWidth(int width)
    {
        m_width = std::max(m_width, width);
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        {
            grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                          grid->columnCount());
            m_widenedLayout = grid;
        }
    }

    void FixedWidthMessageBox::WidenLayout()
    {
        if (layout() != m_widenedLayout)
        {
            SetWidth(m_width);
        }
    }

    bool FixedWidthMessageBox::event(QEvent* event)
    {
        // The message box builds a new layout whenever its icon, texts or style change (a style sheet does so when
        // it polishes the box, or when the box moves into a window frame), and the new one has no spacer: the box
        // would shrink to its text. The spacer is put back before the box sizes itself to its layout.
        if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
        {
            WidenLayout();
        }
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::StyleChange)
        {
            WidenLayout();
        }
        return handled;
    }
} // namespace VqQtComponents
