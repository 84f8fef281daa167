/*
 * Edits a colour as hexadecimal digits, RRGGBB or, with alpha editing on, RRGGBBAA. Typed text
 * runs through textChanged, which parses it, stores the components that differ and emits a signal
 * for each of those. The setters go the other way: they store a component and let initEditValue
 * rewrite the text, which is read back through the same slot with this widget's signals blocked.
 * Focus or a first text change opens an edit with valueChangeBegan, and losing focus or finishing
 * the text closes it with valueChangeEnded; m_valueChanging keeps further typing from opening it
 * again.
 */
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorHexEdit.h>

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace VqQtComponents
{
    namespace
    {
        constexpr int EditWidth = 52;

        quint32 byteOf(double component)
        {
            // Over-bright and negative components have no 8-bit digits of their own, nor has one
            // that is not a number: each shows as the nearest byte (none for NaN), bounded before
            // any conversion to an integer, which would be undefined beyond the integer's range.
            if (!(component > 0.0))
            {
                return 0;
            }
            if (component >= 1.0)
            {
                return 255;
            }
            // Rounds to the nearest byte: 0.5 gives 127.5 and so 128, shown as 80.
            return static_cast<quint32>(qRound(component * 255.0));
        }
    } // namespace

    ColorHexEdit::ColorHexEdit(QWidget* parent)
        : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_label = new QLabel(tr("#"), this);
        layout->addWidget(m_label);

        // The text is set before the connections below, so it opens no edit and announces no
        // colour.
        m_edit = new QLineEdit(QStringLiteral("000000"), this);
        m_edit->setObjectName(QStringLiteral("colorhexedit"));
        // Fewer digits than six are accepted, so a colour is read at each keystroke. An empty
        // field is only unfinished input: it may stand while typing, but the line edit does not
        // report editingFinished for it.
        m_validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9A-Fa-f]{1,6}$")), m_edit);
        m_edit->setValidator(m_validator);
        m_edit->setFixedWidth(EditWidth);
        // QLineEdit has no signal for gaining focus, so eventFilter watches its focus events.
        m_edit->installEventFilter(this);
        // With this policy a right click emits customContextMenuRequested instead of opening the
        // line edit's own menu.
        m_edit->setContextMenuPolicy(Qt::CustomContextMenu);
        layout->addWidget(m_edit);
        layout->addStretch();

        connect(m_edit, &QLineEdit::textChanged, this, &ColorHexEdit::textChanged);
        connect(m_edit, &QLineEdit::editingFinished, this, &ColorHexEdit::endValueChange);
        connect(m_edit, &QWidget::customContextMenuRequested, this, &ColorHexEdit::showContextMenu);
    }

    double ColorHexEdit::red() const { return m_red; }
    double ColorHexEdit::green() const { return m_green; }
    double ColorHexEdit::blue() const { return m_blue; }
    double ColorHexEdit::alpha() const { return m_alpha; }

    void ColorHexEdit::setLabelVisible(bool visible)
    {
        m_label->setVisible(visible);
    }

    std::array<double, 4> ColorHexEdit::convertTextToColorValues(const QString& text, bool editAlpha, double alpha)
    {
        bool ok = false;
        quint64 value = text.toULongLong(&ok, 16);
        if (!ok)
        {
            // Empty text does not parse, so clearing the field reads as black with the alpha
            // passed in.
            value = 0;
        }
        const int length = text.size();
        quint64 r = 0, g = 0, b = 0;
        double a = alpha;
        // Up to six digits are plain RGB aligned to the right, even with alpha editing on, and
        // alpha stays as given: "F0" is red 0, green 0, blue 240.
        if (!editAlpha || length <= 6)
        {
            r = (value >> 16) & 255;
            g = (value >> 8) & 255;
            b = value & 255;
        }
        else if (length == 7)
        {
            r = (value >> 20) & 255;
            g = (value >> 12) & 255;
            b = (value >> 4) & 255;
            a = static_cast<double>(value & 15) / 255.0;
        }
        else
        {
            // Eight digits carry alpha last: "FF800040" gives red 255, green 128, blue 0 and alpha
            // 64 / 255, about 0.25.
            r = (value >> 24) & 255;
            g = (value >> 16) & 255;
            b = (value >> 8) & 255;
            a = static_cast<double>(value & 255) / 255.0;
        }
        return { static_cast<double>(r) / 255.0, static_cast<double>(g) / 255.0, static_cast<double>(b) / 255.0, a };
    }

    void ColorHexEdit::textChanged(const QString& text)
    {
        // Focus normally has opened the edit already. After Return has closed it, the field keeps
        // its focus, and the next keystroke opens a new edit here.
        if (!m_valueChanging)
        {
            m_valueChanging = true;
            Q_EMIT valueChangeBegan();
        }
        const std::array<double, 4> values = convertTextToColorValues(text, m_editAlpha, m_alpha);
        const bool redDiffers = !qFuzzyCompare(values[0], m_red);
        const bool greenDiffers = !qFuzzyCompare(values[1], m_green);
        const bool blueDiffers = !qFuzzyCompare(values[2], m_blue);
        // Without alpha editing, or with six digits or fewer, the parsed alpha is m_alpha itself,
        // so no change is seen.
        const bool alphaDiffers = !qFuzzyCompare(values[3], m_alpha);
        // All of them are stored before any is announced, so listeners read a whole colour.
        if (redDiffers)
        {
            m_red = values[0];
        }
        if (greenDiffers)
        {
            m_green = values[1];
        }
        if (blueDiffers)
        {
            m_blue = values[2];
        }
        if (alphaDiffers)
        {
            m_alpha = values[3];
        }
        if (redDiffers)
        {
            Q_EMIT redChanged(m_red);
        }
        if (greenDiffers)
        {
            Q_EMIT greenChanged(m_green);
        }
        if (blueDiffers)
        {
            Q_EMIT blueChanged(m_blue);
        }
        if (alphaDiffers)
        {
            Q_EMIT alphaChanged(m_alpha);
        }
    }

    void ColorHexEdit::initEditValue()
    {
        const quint32 r = byteOf(m_red);
        const quint32 g = byteOf(m_green);
        const quint32 b = byteOf(m_blue);
        const quint32 value = m_editAlpha ? (r << 24) | (g << 16) | (b << 8) | byteOf(m_alpha) : (r << 16) | (g << 8) | b;
        bool ok = false;
        const quint64 shown = m_edit->text().toULongLong(&ok, 16);
        // The numbers are compared, not the strings, so a short or lower-case entry is not
        // rewritten under the user's cursor: "ff" already stands for 0000FF.
        if (ok && shown == value)
        {
            return;
        }
        // Padded with zeros to the full width, so pure blue shows as 0000FF and not FF.
        const QString text = QStringLiteral("%1").arg(value, m_editAlpha ? 8 : 6, 16, QLatin1Char('0')).toUpper();
        // The text read back stores the components as their 8-bit values, announcing nothing.
        const QSignalBlocker blocker(this);
        // The blocker silences this widget but not m_edit, so textChanged still runs before
        // setText returns. After setRed(0.5) the text holds 80 for red and m_red becomes 128 /
        // 255, about 0.502; green and blue are rounded to bytes in the same pass.
        m_edit->setText(text);
    }

    void ColorHexEdit::setRed(double red)
    {
        if (!qFuzzyCompare(red, m_red))
        {
            m_red = red;
            // The text changes only if the digits do: from 1.0 to 2.0 red stays FF and m_red keeps
            // 2.0, while from 0.0 to 2.0 the new text is read back and stores 1.0.
            initEditValue();
        }
    }

    void ColorHexEdit::setGreen(double green)
    {
        if (!qFuzzyCompare(green, m_green))
        {
            m_green = green;
            initEditValue();
        }
    }

    void ColorHexEdit::setBlue(double blue)
    {
        if (!qFuzzyCompare(blue, m_blue))
        {
            m_blue = blue;
            initEditValue();
        }
    }

    void ColorHexEdit::setAlpha(double alpha)
    {
        if (!qFuzzyCompare(alpha, m_alpha))
        {
            m_alpha = alpha;
            // Six digits have no place for alpha, so the text stands; the stored alpha still goes
            // into "Copy Value (With Alpha)".
            if (m_editAlpha)
            {
                initEditValue();
            }
        }
    }

    void ColorHexEdit::setEditAlpha(bool editAlpha)
    {
        // Stored first, because the setText below runs textChanged, which must already read the
        // text under the new setting. Switching alpha on leaves six digits standing; they still
        // read as RGB and keep the alpha.
        m_editAlpha = editAlpha;
        // The field shows eight digits with alpha. A line edit whose text its validator refuses
        // stops validating keystrokes at all, so six digits only would let any text in: a
        // ninth digit shifting every component, or a letter reading as black.
        m_validator->setRegularExpression(
            QRegularExpression(editAlpha ? QStringLiteral("^[0-9A-Fa-f]{1,8}$") : QStringLiteral("^[0-9A-Fa-f]{1,6}$")));
        // Eight digits left standing would escape the six-digit check the same way: they give way to the six of
        // the colour now, whether or not they read as the same value.
        if (!editAlpha && m_edit->text().size() > 6)
        {
            const QSignalBlocker blocker(this);
            // Built here rather than through initEditValue, which skips equal numbers: "00000000"
            // reads as 0, just like the 000000 of black, and would keep its eight digits.
            const quint32 value = (byteOf(m_red) << 16) | (byteOf(m_green) << 8) | byteOf(m_blue);
            m_edit->setText(QStringLiteral("%1").arg(value, 6, 16, QLatin1Char('0')).toUpper());
        }
    }

    void ColorHexEdit::beginValueChange()
    {
        // Set before the signal, so a text change made by a listener does not announce a second
        // beginning.
        m_valueChanging = true;
        Q_EMIT valueChangeBegan();
    }

    void ColorHexEdit::endValueChange()
    {
        m_valueChanging = false;
        Q_EMIT valueChangeEnded();
    }

    bool ColorHexEdit::eventFilter(QObject* watched, QEvent* event)
    {
        if (watched == m_edit)
        {
            if (event->type() == QEvent::FocusIn)
            {
                beginValueChange();
            }
            else if (event->type() == QEvent::FocusOut)
            {
                // Leaving the field closes the edit even when its text is not acceptable, such as
                // an empty one, for which editingFinished stays silent.
                endValueChange();
            }
        }
        // The filter only observes: the base class returns false, so the line edit still handles
        // its focus events itself.
        return QWidget::eventFilter(watched, event);
    }

    void ColorHexEdit::showContextMenu(const QPoint& position)
    {
        // The caller owns this menu. As popup returns at once, it cannot be deleted at the end of
        // this method; WA_DeleteOnClose does it when the menu closes.
        QMenu* menu = m_edit->createStandardContextMenu();
        if (!menu)
        {
            return;
        }
        if (QApplication::clipboard())
        {
            // The first standard entry, or null for an empty menu, in which case insertAction
            // appends. Inserting each item before it keeps the order: with alpha, plain,
            // separator, then the standard entries.
            QAction* first = menu->actions().value(0);
            QAction* withAlpha = new QAction(tr("Copy Value (With Alpha)"), menu);
            connect(withAlpha, &QAction::triggered, this, [this] {
                // Built from the stored components in RRGGBBAA order, whether or not the field
                // itself shows alpha.
                const quint32 value = (byteOf(m_red) << 24) | (byteOf(m_green) << 16) | (byteOf(m_blue) << 8) | byteOf(m_alpha);
                QApplication::clipboard()->setText(QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')));
            });
            QAction* plain = new QAction(tr("Copy Value"), menu);
            // Copies the text as it stands, so a half-typed "F" is copied as "F" and not as
            // 00000F.
            connect(plain, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(m_edit->text()); });
            menu->insertAction(first, withAlpha);
            menu->insertAction(first, plain);
            menu->insertSeparator(first);
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_edit->mapToGlobal(position));
    }
} // namespace VqQtComponents
