#pragma once
// The look and behaviour the style gives every QLineEdit it polishes: a rounded
// frame whose border follows the state (normal, hovered, focused, in error, drop
// target), the placeholder colour, a trailing clear button and error icon laid out
// by the library, an error state fed by the validator or an outside flag (with a
// tool tip), select-all on the first click, a leading search icon and drop-target
// highlights.
//
// LineEdit has no instances. Per-line-edit state lives in dynamic properties of the
// QLineEdit ("HasError", "HasExternalError", "_errorMessage", "_errorIconEnabled",
// "EnableClearButtonWhenReadOnly", "_storedWaHoverState", "HasSearchAction") and in
// child tool buttons named "ClearToolButton", "ErrorToolButton" and
// "SearchToolButton"; the live behaviour comes from one event filter shared by all
// line edits (LineEditWatcher), created and released, counted, by the style.
//
// Every hook takes any widget and declines (false, a null rectangle) for one that is
// no QLineEdit. GUI thread only.

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStyle>

class QLineEdit;
class QPainter;
class QProxyStyle;
class QSettings;
class QStyleOption;
class QToolButton;

namespace VqQtComponents
{
    class LineEditWatcher;
    class Style;

    class LineEdit
    {
    public:
        struct Config
        {
            int borderRadius;
            QColor borderColor;
            QColor placeHolderTextColor;
            QColor hoverBorderColor;
            QColor hoverBackgroundColor;
            int hoverLineWidth;
            QColor focusedBorderColor;
            int focusedLineWidth;
            QColor errorBorderColor;
            int errorLineWidth;
            QString clearImage;
            QString clearImageDisabled;
            QSize clearImageSize;
            QString errorImage;
            QSize errorImageSize;
            int iconSpacing;
            int iconMargin;
            bool autoSelectAllOnClickFocus;
            int dropFrameOffset;
            int dropFrameRadius;

            //! Border width for the state; 0 for an option that is no frame option.
            int getLineWidth(const QStyleOption* option, bool hasError, bool isDropTarget) const;
            //! Border colour for the state; invalid for an option that is no frame option.
            QColor getBorderColor(const QStyleOption* option, bool hasError, bool isDropTarget) const;
            //! Panel colour: the hover background with focus or as drop target, else the palette's.
            QColor getBackgroundColor(const QStyleOption* option, bool hasError, bool isDropTarget,
                                      const QWidget* widget) const;
        };

        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();

        static bool polish(QProxyStyle* style, QWidget* widget, const Config& config);
        static bool unpolish(QProxyStyle* style, QWidget* widget, const Config& config);
        static bool drawFrame(const Style* style, const QStyleOption* option, QPainter* painter, const QWidget* widget,
                              const Config& config);
        static QRect lineEditContentsRect(const Style* style, QStyle::SubElement element, const QStyleOption* option,
                                          const QWidget* widget, const Config& config);
        static QIcon clearButtonIcon(const QStyleOption* option, const QWidget* widget, const Config& config);

        static void applySearchStyle(QLineEdit* lineEdit);
        static void removeSearchStyle(QLineEdit* lineEdit);
        static void applyDropTargetStyle(QLineEdit* lineEdit, bool valid);
        static void removeDropTargetStyle(QLineEdit* lineEdit);
        //! The tool tip while in error; nothing is repainted.
        static void setErrorMessage(QLineEdit* lineEdit, const QString& error);
        //! Declares the content wrong (or right again) from outside; repolishes the line edit.
        static void setExternalError(QLineEdit* lineEdit, bool hasExternalError);
        static void setErrorIconEnabled(QLineEdit* lineEdit, bool enabled);
        static bool errorIconEnabled(QLineEdit* lineEdit);
        //! Qt's clear button, named "ClearToolButton" on first use; null without a clear action.
        static QToolButton* getClearButton(const QLineEdit* lineEdit);
        static void setEnableClearButtonWhenReadOnly(QLineEdit* lineEdit, bool enabled);
        static void applyErrorStyle(QLineEdit* lineEdit, const Config& config);
        static void removeErrorStyle(QLineEdit* lineEdit);

        //! Counted: the shared watcher lives from the first initialisation to the last release.
        static void initializeWatcher();
        static void uninitializeWatcher();

    };
} // namespace VqQtComponents
