#pragma once
// The editor's colour-picker dialog. It edits one colour, the current colour,
// through linked controls (a colour grid, gradient sliders for alpha, hue and
// value, tabbed RGB, HSL and HSV sliders, a numeric RGBA edit, a hex edit and an
// eyedropper), shows it beside a reference colour, the selected colour, keeps a
// quick palette, and records every committed colour change on its own undo
// stack: a whole drag or editing pass is one step.
//
// Three configurations decide which controls the user gets (with alpha,
// without alpha, hue and saturation only). Callers listen to its signals or run
// it through getColor, which returns the caller's colour unless OK is chosen.
// Its layout constants come from "ColorPickerConfig.ini" through polish.
// GUI thread only.

#include <VqQtComponents/Components/StyledDialog.h>
#include <VqQtComponents/Components/Utilities/ClosedInCall.h>
#include <VqQtComponents/Components/Utilities/ColorUtilities.h>
#include <VqQtComponents/Components/Widgets/ColorPicker/ColorGrid.h>
#include <VqQtComponents/Components/Widgets/LogicalTabOrderingWidget.h>

#include <QSharedPointer>
#include <QSize>
#include <QVector>

#include <QHash>

class QAction;
class QActionGroup;
class QDialogButtonBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QSettings;
class QToolButton;
class QUndoStack;

namespace VqQtComponents
{
    class ColorHexEdit;
    class ColorPreview;
    class ColorRGBAEdit;
    class ColorValidator;
    class ColorWarning;
    class Eyedropper;
    class GradientSlider;
    class HSLSliders;
    class HSVSliders;
    class Palette;
    class PaletteCard;
    class PaletteCardCollection;
    class QuickPaletteCard;
    class RGBSliders;
    class Style;
    class TabWidget;

    namespace Internal
    {
        class ColorController;

        //! How a palette card is shown when it is added.
        struct ColorLibrarySettings
        {
            bool expanded = true;
        };
    } // namespace Internal

    class ColorPicker : public LogicalTabOrderingWidget<StyledDialog>
    {
        Q_OBJECT
        Q_PROPERTY(VQ::Color selectedColor READ selectedColor WRITE setSelectedColor NOTIFY selectedColorChanged)
        Q_PROPERTY(VQ::Color currentColor READ currentColor WRITE setCurrentColor NOTIFY currentColorChanged)
    public:
        enum Configuration
        {
            ConfigurationRGBA = 0,
            ConfigurationRGB = 1,
            ConfigurationHueSaturation = 2,
        };
        Q_ENUM(Configuration)

        struct Config
        {
            int padding;
            int spacing;
            QSize colorGridMinimumSize;
            int buttonBoxTopPadding;
        };
        static Config loadConfig(QSettings& settings);
        static Config defaultConfig();
        //! For a colour picker: applies the layout constants; false for any other widget.
        static bool polish(Style* style, QWidget* widget, const Config& config);

        //! The enumerator's name ("ConfigurationRGBA", ...).
        static QString configurationName(Configuration configuration);

        //! An empty name keeps the state under "ColorPicker".
        ColorPicker(Configuration configuration, const QString& name = {}, QWidget* parent = nullptr);
        ~ColorPicker() override;

        //! Runs a picker modally: the chosen colour on OK, the given one otherwise.
        static VQ::Color getColor(
            Configuration configuration, const VQ::Color& color, const QString& title, const QString& name = {},
            const QStringList& paletteFolders = {}, QWidget* parent = nullptr);

        VQ::Color currentColor() const;
        VQ::Color selectedColor() const;

        void setConfiguration(Configuration configuration);
        Configuration configuration() const;

        void setComment(QString comment);
        void setAlternateColorspaceEnabled(bool enabled);
        void setAlternateColorspaceName(const QString& name);
        void setAlternateColorspaceValue(const VQ::Color& color);

        //! Shows the warning with the message as its tool tip.
        void warnColorAdjusted(const QString& message);

        QUndoStack* undoStack() const;
        QMenu* settingsMenu() const;
        PaletteCardCollection* paletteCardCollection() const;

        //! Imports every ".pal" file below the folder, expanded; files that do not load are skipped.
        void importPalettesFromFolder(const QString& folder);

        void done(int result) override;

    Q_SIGNALS:
        void selectedColorChanged(const VQ::Color& color);
        void currentColorChanged(const VQ::Color& color);

    public Q_SLOTS:
        void setSelectedColor(const VQ::Color& color);
        void setCurrentColor(const VQ::Color& color);
        void importPalette();
        void newPalette();
        void removePaletteCardRequested(QSharedPointer<PaletteCard> card);

    protected:
        bool event(QEvent* event) override;
        bool eventFilter(QObject* watched, QEvent* event) override;
        void contextMenuEvent(QContextMenuEvent* event) override;
        void hideEvent(QHideEvent* event) override;

        void beginDynamicColorChange();
        void endDynamicColorChange();
        void setColorGridMode(ColorGrid::Mode mode);
        void initializeValidation(ColorValidator* validator);

    private:
        class CurrentColorChangedCommand;
        class PaletteAddedCommand;
        class PaletteRemovedCommand;

        //! The palette file behind a card; no file name for a palette never saved.
        struct ColorLibrary
        {
            QString fileName;
            QSharedPointer<Palette> palette;
        };

        bool importPaletteFromFile(const QString& fileName, const Internal::ColorLibrarySettings& settings);
        void addPalette(
            QSharedPointer<Palette> palette, const QString& fileName, const QString& title, const Internal::ColorLibrarySettings& settings);
        void addPaletteCard(QSharedPointer<PaletteCard> card, ColorLibrary library);
        void removePaletteCard(QSharedPointer<PaletteCard> card);
        void savePalette(QSharedPointer<PaletteCard> card, bool saveAs);
        bool saveColorLibrary(ColorLibrary& library, bool saveAs);
        //! The file chosen in a palette file dialog; empty when cancelled or when the picker went meanwhile.
        QString askForPaletteFile(const QString& caption, const QString& start, bool save);
        bool saveChangedPalettes();
        void refreshCardMargins();
        int colorLibraryIndex(const Palette* palette) const;
        void paletteContextMenuRequested(QSharedPointer<PaletteCard> card, const QPoint& position);
        void showPreviewContextMenu(const QPoint& position, const VQ::Color& color);
        void readSettings();
        void writeSettings() const;
        QString settingsGroup() const;

        void applyConfigurationRGBA();
        void applyConfigurationRGB();
        void applyConfigurationHueSaturation();
        void clearPickerGrid();
        void initContextMenu(Configuration configuration);
        QWidget* makePaddedSeparator(QWidget* parent);
        QWidget* makeSeparator(QWidget* parent);
        void quickPaletteContextMenuRequested(const QPoint& position);
        void swatchSizeActionToggled(bool checked, int size);
        void setQuickPaletteVisibility(bool visible);
        void recordColorChange();
        void applyConfig(const Config& config);

        Configuration m_configuration;
        QString m_name;
        Config m_config;
        Internal::ColorController* m_currentColorController = nullptr;
        VQ::Color m_selectedColor;
        bool m_hasSelectedColor = false;
        QSharedPointer<Palette> m_quickPalette;
        QuickPaletteCard* m_quickPaletteCard = nullptr;
        QHash<QSharedPointer<PaletteCard>, ColorLibrary> m_colorLibraries;
        QUndoStack* m_undoStack = nullptr;
        QScrollArea* m_scrollArea = nullptr;
        //! The field whose input is changing the colour, which outlives a picker closed by whoever hears the change.
        ClosedInCall::FromChild m_fieldCall;
        QWidget* m_containerWidget = nullptr;
        QGridLayout* m_pickerGrid = nullptr;
        QHBoxLayout* m_rgbaLayout = nullptr;
        QHBoxLayout* m_quickPaletteLayout = nullptr;
        GradientSlider* m_alphaSlider = nullptr;
        ColorGrid* m_colorGrid = nullptr;
        GradientSlider* m_hueSlider = nullptr;
        GradientSlider* m_valueSlider = nullptr;
        QToolButton* m_eyedropperButton = nullptr;
        QToolButton* m_toggleHueGridButton = nullptr;
        ColorPreview* m_preview = nullptr;
        ColorWarning* m_warning = nullptr;
        ColorRGBAEdit* m_rgbaEdit = nullptr;
        ColorHexEdit* m_hexEdit = nullptr;
        TabWidget* m_slidersTabWidget = nullptr;
        HSLSliders* m_hslSliders = nullptr;
        HSVSliders* m_hsvSliders = nullptr;
        RGBSliders* m_rgbSliders = nullptr;
        QWidget* m_quickPaletteSeparator = nullptr;
        QWidget* m_paletteCardSeparator = nullptr;
        PaletteCardCollection* m_paletteCardCollection = nullptr;
        QMenu* m_menu = nullptr;
        Eyedropper* m_eyedropper = nullptr;
        QAction* m_showLinearValuesAction = nullptr;
        QAction* m_showHexAction = nullptr;
        QActionGroup* m_swatchSizeGroup = nullptr;
        bool m_dynamicColorChange = false;
        // Set while an undo or redo of a colour step changes the colour (see the controller's connection).
        bool m_runningColorCommand = false;
        VQ::Color m_previousColor;
        // The colour last shown outside a drag or an editing pass: what a change undoes to while no colour
        // has been committed yet.
        VQ::Color m_shownColor;
        QAction* m_undoAction = nullptr;
        QAction* m_redoAction = nullptr;
        QAction* m_importPaletteAction = nullptr;
        QAction* m_newPaletteAction = nullptr;
        QAction* m_toggleQuickPaletteAction = nullptr;
        QDialogButtonBox* m_dialogButtonBox = nullptr;
        double m_defaultVForHsMode = 0.85;
        double m_defaultLForHsMode = 0.85;
        QWidget* m_hexSeparator = nullptr;
        QWidget* m_commentSeparator = nullptr;
        QLabel* m_commentLabel = nullptr;
        QGridLayout* m_alternateColorspaceLayout = nullptr;
        QLabel* m_alternateIntLabel = nullptr;
        QLabel* m_alternateFloatLabel = nullptr;
        QLineEdit* m_alternateIntEdit = nullptr;
        QLineEdit* m_alternateFloatEdit = nullptr;
        QString m_paletteFileDialogPath;
        QVector<QWidget*> m_separators;
    };
} // namespace VqQtComponents
