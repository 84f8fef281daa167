#pragma once
// The styled number fields. Both use a line edit of their own (undo and redo go to
// the application's global undo while the field has no local history), hide their
// suffix while focused, offer "&Step up" and "Step &down" in their context menu,
// and bracket one user gesture (a drag, an arrow press, a run of wheel events or
// arrow keys, typing) in valueChangeBegan() and valueChangeEnded(); the gestures
// are recognised by the shared SpinBoxWatcher the style installs, and a step made
// outside any gesture counts as a gesture of its own. The real box keeps more
// decimals than it shows while not focused. The statics are the style's hooks for
// every QSpinBox and QDoubleSpinBox it polishes. GUI thread only.

#include <QCursor>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QSpinBox>

#include <optional>

class QMenu;
class QProxyStyle;
class QSettings;
class QStyleOption;
class QStyleOptionComplex;

namespace VqQtComponents
{
    class SpinBoxWatcher;

    namespace internal
    {
        //! The line edit inside the library's spin boxes.
        class SpinBoxLineEdit : public QLineEdit
        {
            Q_OBJECT
        public:
            explicit SpinBoxLineEdit(QWidget* parent);

        Q_SIGNALS:
            void globalUndoTriggered();
            void globalRedoTriggered();
            void selectAllTriggered();
            void cutTriggered();
            void copyTriggered();
            void pasteTriggered();
            void deleteTriggered();

        protected:
            bool event(QEvent* event) override;
            void keyPressEvent(QKeyEvent* event) override;
            void paintEvent(QPaintEvent* event) override;
        };
    } // namespace internal

    class SpinBox : public QSpinBox
    {
        Q_OBJECT
        Q_PROPERTY(bool undoAvailable READ isUndoAvailable)
        Q_PROPERTY(bool redoAvailable READ isRedoAvailable)
    public:
        struct Config
        {
            int pixelsPerStep = 10;              //!< "PixelsPerStep": drag distance per step
            QCursor scrollCursor;                //!< "ScrollCursor"
            QCursor scrollCursorLeft;            //!< "ScrollCursorLeft"
            QCursor scrollCursorLeftMax;         //!< "ScrollCursorLeftMax"
            QCursor scrollCursorRight;           //!< "ScrollCursorRight"
            QCursor scrollCursorRightMax;        //!< "ScrollCursorRightMax"
            int labelSize = 16;                  //!< "LabelSize": room for a label inside the box's left edge
            bool autoSelectAllOnClickFocus = true; //!< "AutoSelectAllOnClickFocus"
        };
        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();

        static bool polish(QProxyStyle* style, QWidget* widget, const Config& config);
        static bool unpolish(QProxyStyle* style, QWidget* widget, const Config& config);
        //! How wide a step arrow at rest is drawn.
        static constexpr int RestingArrowWidth = 5;
        //! Where the step arrows at rest lie, given the up and down buttons' rectangles.
        static QRect restingArrowStrip(const QRect& up, const QRect& down);
        //! One step arrow at rest in the strip, in the text colour of the button's state.
        static void drawStepArrow(QPainter* painter, const QRect& strip, bool up, bool enabled, const QPalette& palette);
        //! The buttons' arrows alone at rest, their panels too while hovered, pressed-looking while a
        //! gesture steps the value.
        static bool drawSpinBox(const QProxyStyle* style, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget, const Config& config);
        //! The edit field, stopping before the arrows only while they show.
        static QRect editFieldRect(const QProxyStyle* style, const QStyleOptionComplex* option, const QWidget* widget,
                                   const Config& config);
        static void setHasError(QAbstractSpinBox* spinBox, bool hasError);
        static void setButtonSymbolsForStyle(QAbstractSpinBox* spinBox);
        static void initializeWatcher();
        static void uninitializeWatcher();

        explicit SpinBox(QWidget* parent = nullptr);

        //! As QSpinBox::setValue, and records the value as the box's last value.
        void setValue(int value);
        //! As QSpinBox::setSuffix; while focused the suffix is only recorded and shows at the blur.
        void setSuffix(const QString& suffix);
        virtual void setLastValue(int value);
        int lastValue() const;
        //! false: the field shows no text until a value is set or typed (mixed values).
        void setInitialValueWasSetting(bool set);
        bool isUndoAvailable() const;
        bool isRedoAvailable() const;
        //! Qt's size for the text shown now rather than for the longest text of the range.
        QSize sizeHint() const override;
        //! The room of the text shown: a row that cannot give it scrolls instead of cutting the number.
        QSize minimumSizeHint() const override;
        void stepBy(int steps) override;

    Q_SIGNALS:
        void valueChangeBegan();
        void valueChangeEnded();
        void globalUndoTriggered();
        void globalRedoTriggered();
        void cutTriggered();
        void copyTriggered();
        void pasteTriggered();
        void deleteTriggered();
        void contextMenuAboutToShow(QMenu* menu, QAction* undoAction, QAction* redoAction);

    protected:
        void focusInEvent(QFocusEvent* event) override;
        void focusOutEvent(QFocusEvent* event) override;
        void contextMenuEvent(QContextMenuEvent* event) override;

    private:
        friend class SpinBoxWatcher;
        internal::SpinBoxLineEdit* m_lineEdit = nullptr;
        int m_lastValue = 0;
        QString m_lastSuffix;
        QSize m_lastMinimumSize{ -1, -1 };
    };

    class DoubleSpinBox : public QDoubleSpinBox
    {
        Q_OBJECT
        Q_PROPERTY(bool undoAvailable READ isUndoAvailable)
        Q_PROPERTY(bool redoAvailable READ isRedoAvailable)
        Q_PROPERTY(Options options READ options WRITE setOptions)
        Q_PROPERTY(int displayDecimals READ displayDecimals WRITE setDisplayDecimals)
    public:
        enum Option
        {
            //! Set exactly while the options value is 0 (the default): integral values keep ".0".
            SHOW_ONE_DECIMAL_PLACE_ALWAYS = 0,
        };
        Q_DECLARE_FLAGS(Options, Option)
        Q_FLAG(Options)

        //! Range 0 to 100, 7 decimals, 3 of them shown while not focused.
        explicit DoubleSpinBox(QWidget* parent = nullptr);

        //! Sets the value, records the value the box then holds as the last value and shows its full text as the tooltip.
        void setValue(double value);
        //! As QDoubleSpinBox::setSuffix; while focused the suffix is only recorded and shows at the blur.
        void setSuffix(const QString& suffix);
        virtual void setLastValue(double value);
        double lastValue() const;
        void setInitialValueWasSetting(bool set);

        int displayDecimals() const;
        void setDisplayDecimals(int decimals);
        Options options() const;
        void setOptions(Options options);

        //! The value's text: the display decimals when truncated, else all decimals.
        QString stringValue(double value, bool truncated = false) const;
        QString textFromValue(double value) const override;
        void updateToolTip(double value);
        //! Whether this box is the styled spin box being edited (it has the keyboard focus).
        bool isEditing() const;
        bool isUndoAvailable() const;
        bool isRedoAvailable() const;
        //! Qt's size for the text shown now rather than for the longest text of the range.
        QSize sizeHint() const override;
        //! The room of the text shown: a row that cannot give it scrolls instead of cutting the number.
        QSize minimumSizeHint() const override;
        void stepBy(int steps) override;

    Q_SIGNALS:
        void valueChangeBegan();
        void valueChangeEnded();
        void globalUndoTriggered();
        void globalRedoTriggered();
        void cutTriggered();
        void copyTriggered();
        void pasteTriggered();
        void deleteTriggered();
        void contextMenuAboutToShow(QMenu* menu, QAction* undoAction, QAction* redoAction);

    protected:
        void focusInEvent(QFocusEvent* event) override;
        void focusOutEvent(QFocusEvent* event) override;
        void contextMenuEvent(QContextMenuEvent* event) override;

    private:
        void refreshText();

        friend class SpinBoxWatcher;
        internal::SpinBoxLineEdit* m_lineEdit = nullptr;
        double m_lastValue = 0.0;
        //! The value given last when it is not finite: the box holds its clamp of it and shows it.
        std::optional<double> m_nonFinite;
        QString m_lastSuffix;
        QSize m_lastMinimumSize{ -1, -1 };
        int m_displayDecimals = 3;
        Options m_options;
    };
} // namespace VqQtComponents

Q_DECLARE_OPERATORS_FOR_FLAGS(VqQtComponents::DoubleSpinBox::Options)
