#pragma once
// A one-line text field with a push button attached at its right end, which the
// caller uses to open a browser or picker. It wraps a plain QLineEdit, so the
// library's line-edit features (clear button, error message, validator,
// placeholder) work on the inner field, and one frame is drawn around field and
// button, from "BrowseEditConfig.ini" (the line edit's keys). During drag and drop
// it can be marked as a valid or invalid drop target. GUI thread only.

#include <VqQtComponents/Components/Widgets/LineEdit.h>

#include <QFrame>
#include <QIcon>
#include <memory>

class QLineEdit;
class QPushButton;
class QValidator;

namespace VqQtComponents
{
    class Style;

    class BrowseEdit : public QFrame
    {
        Q_OBJECT
        Q_PROPERTY(bool acceptableInput READ hasAcceptableInput NOTIFY hasAcceptableInputChanged)
    public:
        //! "BrowseEditConfig.ini" holds the line edit's keys, with the line edit's defaults.
        using Config = LineEdit::Config;

        explicit BrowseEdit(QWidget* parent = nullptr);
        ~BrowseEdit() override;

        //! The button shows exactly while it has an icon.
        void setAttachedButtonIcon(const QIcon& icon);
        QIcon attachedButtonIcon() const;
        void setClearButtonEnabled(bool enable);
        bool isClearButtonEnabled() const;
        void setLineEditReadOnly(bool readOnly);
        bool isLineEditReadOnly() const;
        void setPlaceholderText(const QString& text);
        QString placeholderText() const;
        void setText(const QString& text);
        QString text() const;
        //! The tool tip while the input is not acceptable.
        void setErrorToolTip(const QString& text);
        QString errorToolTip() const;
        //! Sets the validator; the acceptable-input flag follows silently.
        void setValidator(const QValidator* validator);
        const QValidator* validator() const;
        bool hasAcceptableInput() const;
        QLineEdit* lineEdit() const;

        static void applyDropTargetStyle(BrowseEdit* edit, bool valid);
        static void removeDropTargetStyle(BrowseEdit* edit);

        static LineEdit::Config loadConfig(QSettings& settings);
        static LineEdit::Config defaultConfig();
        static bool polish(Style* style, QWidget* widget, const LineEdit::Config& browseEditConfig,
                           const LineEdit::Config& lineEditConfig);
        static bool unpolish(Style* style, QWidget* widget, const LineEdit::Config& browseEditConfig,
                             const LineEdit::Config& lineEditConfig);
        static bool drawFrame(const Style* style, const QStyleOption* option, QPainter* painter, const QWidget* widget,
                              const LineEdit::Config& config);

    Q_SIGNALS:
        void attachedButtonTriggered();
        void editingFinished();
        void returnPressed();
        void textChanged(const QString& text);
        void textEdited(const QString& text);
        void hasAcceptableInputChanged(bool acceptable);

    protected:
        bool event(QEvent* event) override;
        bool eventFilter(QObject* watched, QEvent* event) override;

    private Q_SLOTS:
        void onTextChanged(const QString& text);

    private:
        struct Data;
        std::unique_ptr<Data> m_data;
    };
} // namespace VqQtComponents
