/*
 * Drives widget styling from one table of kinds: the constructor walks its loaders to fill the
 * shared configuration records, and polish and unpolish walk its hooks, passing those records,
 * until a hook reports that it took the widget. Changing a style class, or emitting
 * settingsReloaded for a registered widget, sends the widget through unpolish and then polish by
 * way of its own style. Two file-wide slots remember the widget in work, so that a nested request
 * for the same one ends at once. The style has to be constructed before it polishes the
 * application, because the application's link colour comes from the loaded text record. The static
 * helpers for classes, flags, icons and pixmaps keep their state in dynamic widget properties or
 * Qt's pixmap cache, so they need no instance.
 */
#include <VqQtComponents/Components/Style.h>

#include <VqQtComponents/Components/ConfigReaders.h>
#include <VqQtComponents/Components/StyleConfigLoading.h>
#include <VqQtComponents/Components/StyleData.h>
#include <VqQtComponents/Components/Utilities/ToolTipText.h>
#include <VqQtComponents/Components/Widgets/StyledBusyLabel.h>
#include <VqQtComponents/Components/Widgets/TabBar.h>
#include <VqQtComponents/Components/Widgets/TableView.h>
#include <VqQtComponents/Components/Widgets/VectorInput.h>

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRegularExpression>

// Resources compiled into a static library are registered only when asked for by name,
// and Q_INIT_RESOURCE must stand outside any namespace.
static void registerComponentResources()
{
    // The initializer of a function-local static runs once, on the first call, so each entry point
    // may call this function freely and later calls cost almost nothing.
    static const bool registered = [] {
        // The argument is the base name of a .qrc file, not a path; renaming that file without
        // changing the name here breaks the link.
        Q_INIT_RESOURCE(VqQtComponents);
        Q_INIT_RESOURCE(StyleWidgets);
        Q_INIT_RESOURCE(VqQtComponentWidgets);
        return true;
    }();
    (void)registered;
}

namespace VqQtComponents
{
    namespace
    {
        const char* const ClassProperty = "class";
        const char* const RemoveAllStylingProperty = "RemoveAllStyling";

        // Polishing a widget may make a hook polish it again (a class added during polish);
        // the guards turn that into an immediate return instead of a recursion.
        QWidget* s_widgetBeingPolished = nullptr;
        // Separate from the polish slot, so an unpolish asked for while the same widget is being
        // polished still runs in full; only the polish that follows it returns at once.
        QWidget* s_widgetBeingUnpolished = nullptr;

        // Puts a widget in a slot for the length of a scope and restores the earlier one on every
        // way out. If polishing A leads to polishing its child B, the slot goes from null to A to
        // B, then back to A and to null. The slot names the innermost widget only.
        class GuardedWidget
        {
        public:
            // The old value is saved in the initializer list, before the body overwrites the slot;
            // the reference lets one class serve both slots.
            GuardedWidget(QWidget*& slot, QWidget* widget)
                : m_slot(slot)
                , m_previous(slot)
            {
                m_slot = widget;
            }
            ~GuardedWidget() { m_slot = m_previous; }

        private:
            QWidget*& m_slot;
            QWidget* m_previous;
        };

        using Data = Style::Data;
        using Hook = bool (*)(Style* style, QWidget* widget, const Data& data);
        using Loader = void (*)(Style* style, QFileSystemWatcher* watcher, Data& data, const QString& fileName);

        // Config is a pointer to a member of Data, fixed at compile time. Each instantiation is
        // therefore a plain function with the Hook signature that picks its own record out of
        // Data, and the table needs no captured state.
        template<class Widget, auto Config>
        bool polishWith(Style* style, QWidget* widget, const Data& data)
        {
            return Widget::polish(style, widget, data.*Config);
        }

        template<class Widget, auto Config>
        bool unpolishWith(Style* style, QWidget* widget, const Data& data)
        {
            return Widget::unpolish(style, widget, data.*Config);
        }

        // Hands over the address of the record, not a copy, so that a later reload can write to
        // the same place the hooks read from. Data must therefore not move while its watcher is
        // alive; the style holds it through a unique_ptr.
        template<class Widget, auto Config>
        void loadInto(Style* style, QFileSystemWatcher* watcher, Data& data, const QString& fileName)
        {
            loadWidgetConfig<Widget>(style, watcher, &(data.*Config), fileName);
        }

        //! A kind of widget the style knows: how it polishes and unpolishes one, and where its
        //! record comes from. A kind may lack any of them (a tab bar shares the tab widget's record).
        struct StyledKind
        {
            // Returns true when it took the widget, which ends the walk; false passes the widget
            // on to the next row.
            Hook polish = nullptr;
            Hook unpolish = nullptr;
            // Left null by rows that share another row's record or have none, so that a shared
            // record is loaded by one row only.
            Loader load = nullptr;
            // Read only together with load, so a row that sets a loader must name a file too. The
            // name may hold a subfolder, as the palette view's does.
            const char* configFile = nullptr;
        };

        // The order decides which kind gets a widget that several would take. One row per kind, so
        // that kinds added side by side merge cleanly.
        const StyledKind StyledKinds[] = {
            { polishWith<PushButton, &Data::pushButton>, nullptr, loadInto<PushButton, &Data::pushButton>, "PushButtonConfig.ini" },
            { polishWith<CheckBox, &Data::checkBox>, nullptr, loadInto<CheckBox, &Data::checkBox>, "CheckBoxConfig.ini" },
            { polishWith<RadioButton, &Data::radioButton>, nullptr, loadInto<RadioButton, &Data::radioButton>, "RadioButtonConfig.ini" },
            { polishWith<Slider, &Data::slider>, nullptr, loadInto<Slider, &Data::slider>, "SliderConfig.ini" },
            { polishWith<Card, &Data::card>, unpolishWith<Card, &Data::card>, loadInto<Card, &Data::card>, "CardConfig.ini" },
            { polishWith<ColorPicker, &Data::colorPicker>, nullptr, loadInto<ColorPicker, &Data::colorPicker>, "ColorPickerConfig.ini" },
            { polishWith<Eyedropper, &Data::eyedropper>, nullptr, loadInto<Eyedropper, &Data::eyedropper>, "EyedropperConfig.ini" },
            { polishWith<BreadCrumbs, &Data::breadCrumbs>, nullptr, loadInto<BreadCrumbs, &Data::breadCrumbs>, "BreadCrumbsConfig.ini" },
            { polishWith<PaletteView, &Data::paletteView>, nullptr, loadInto<PaletteView, &Data::paletteView>, "ColorPicker/PaletteViewConfig.ini" },
            { polishWith<VectorElement, &Data::spinBox>, unpolishWith<VectorElement, &Data::spinBox> },
            { polishWith<SpinBox, &Data::spinBox>, unpolishWith<SpinBox, &Data::spinBox>, loadInto<SpinBox, &Data::spinBox>, "SpinBoxConfig.ini" },
            { polishWith<LineEdit, &Data::lineEdit>, unpolishWith<LineEdit, &Data::lineEdit>, loadInto<LineEdit, &Data::lineEdit>, "LineEditConfig.ini" },
            { [](Style* s, QWidget* w, const Data& d) { return BrowseEdit::polish(s, w, d.browseEdit, d.lineEdit); },
                [](Style* s, QWidget* w, const Data& d) { return BrowseEdit::unpolish(s, w, d.browseEdit, d.lineEdit); },
                loadInto<BrowseEdit, &Data::browseEdit>, "BrowseEditConfig.ini" },
            { polishWith<ComboBox, &Data::comboBox>, unpolishWith<ComboBox, &Data::comboBox>, loadInto<ComboBox, &Data::comboBox>, "ComboBoxConfig.ini" },
            { [](Style* s, QWidget* w, const Data& d) { return AssetFolderThumbnailView::polish(s, w, d.scrollBar, d.assetFolderThumbnailView); },
                nullptr, loadInto<AssetFolderThumbnailView, &Data::assetFolderThumbnailView>, "AssetFolderThumbnailViewConfig.ini" },
            { polishWith<FilteredSearchWidget, &Data::filteredSearchWidget>, unpolishWith<FilteredSearchWidget, &Data::filteredSearchWidget>,
                loadInto<FilteredSearchWidget, &Data::filteredSearchWidget>, "FilteredSearchWidgetConfig.ini" },
            { [](Style* s, QWidget* w, const Data& d) { return TableView::polish(s, w, d.scrollBar, d.tableView); },
                [](Style* s, QWidget* w, const Data& d) { return TableView::unpolish(s, w, d.scrollBar, d.tableView); },
                loadInto<TableView, &Data::tableView>, "TableViewConfig.ini" },
            { polishWith<TitleBar, &Data::titleBar>, unpolishWith<TitleBar, &Data::titleBar>, loadInto<TitleBar, &Data::titleBar>, "TitleBarConfig.ini" },
            { polishWith<TabBar, &Data::tabWidget>, unpolishWith<TabBar, &Data::tabWidget> },
            { polishWith<TabWidget, &Data::tabWidget>, unpolishWith<TabWidget, &Data::tabWidget>, loadInto<TabWidget, &Data::tabWidget>, "TabWidgetConfig.ini" },
            { polishWith<Menu, &Data::menu>, unpolishWith<Menu, &Data::menu>, loadInto<Menu, &Data::menu>, "MenuConfig.ini" },
            { polishWith<ToolButton, &Data::toolButton>, nullptr, loadInto<ToolButton, &Data::toolButton>, "ToolButtonConfig.ini" },
            { [](Style* s, QWidget* w, const Data&) { return StyledBusyLabel::polish(s, w); },
                [](Style* s, QWidget* w, const Data&) { return StyledBusyLabel::unpolish(s, w); } },
            { polishWith<ToolBar, &Data::toolBar>, nullptr, loadInto<ToolBar, &Data::toolBar>, "ToolBarConfig.ini" },
            { [](Style* s, QWidget* w, const Data& d) { return TreeView::polish(s, w, d.scrollBar, d.treeView); },
                nullptr, loadInto<TreeView, &Data::treeView>, "TreeViewConfig.ini" },
            { [](Style* s, QWidget* w, const Data&) { return DialogButtonBox::polish(s, w); } },
            { polishWith<ScrollBar, &Data::scrollBar>, unpolishWith<ScrollBar, &Data::scrollBar>, loadInto<ScrollBar, &Data::scrollBar>, "ScrollBarConfig.ini" },
            { nullptr, nullptr, loadInto<ProgressBar, &Data::progressBar>, "ProgressBarConfig.ini" },
            { nullptr, nullptr, loadInto<Text, &Data::text>, "TextConfig.ini" },
            { nullptr, nullptr, loadInto<DockBarButton, &Data::dockBarButton>, "DockBarButtonConfig.ini" },
            { nullptr, nullptr, loadInto<StatusBar, &Data::statusBar>, "StatusBarConfig.ini" },
            { nullptr, nullptr, loadInto<DragAndDrop, &Data::dragAndDrop>, "DragAndDropConfig.ini" },
        };

        //! Offers the widget to each kind's hook in turn until one takes it.
        void runChain(Hook StyledKind::*hook, Style* style, QWidget* widget, const Data& data)
        {
            // The walk for unpolish does not know which kind took the widget at polish. A push
            // button's row has no unpolish hook, so on unpolish the button is still offered to the
            // later rows, and each hook has to decide for itself whether the widget is its own.
            for (const StyledKind& kind : StyledKinds)
            {
                // The null test comes first because many rows leave a hook out; such a row is
                // passed over as if it had declined.
                if (kind.*hook && (kind.*hook)(style, widget, data))
                {
                    return;
                }
            }
        }

        // Splits at runs of blanks, so " primary  large" gives an empty part, "primary" and
        // "large". An empty property gives a single empty part, not an empty list.
        QStringList splitClasses(const QVariant& classes)
        {
            // Empty parts at the ends are kept; they match no non-empty name.
            static const QRegularExpression blanks(QStringLiteral("\\s+"));
            return classes.toString().split(blanks);
        }

        // Asks the widget for its style instead of using a particular Style, because a style sheet
        // or a style set on the widget may stand in between. The widget must not be null. Unpolish
        // goes first so that hooks can undo their work before it is applied again.
        void repolish(QWidget* widget)
        {
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
        }
    } // namespace

    // Resources are registered and the shared watchers started before any configuration is loaded.
    // The static values at the end are copied from records the loop has just filled, so they have
    // to stay after it.
    Style::Style(QStyle* style)
        : QProxyStyle(style)
        , m_data(std::make_unique<Data>())
    {
        registerComponentResources();
        // Shared watchers of the widget kinds, counted so that several styles may exist.
        SpinBox::initializeWatcher();
        LineEdit::initializeWatcher();
        ScrollBar::initializeWatcher();
        ComboBox::initializeWatcher();
        TreeView::initializeWatcher();

        // One file watcher, kept inside Data, serves the configuration files of all kinds.
        QFileSystemWatcher* watcher = &m_data->configWatcher;
        Data& d = *m_data;
        for (const StyledKind& kind : StyledKinds)
        {
            if (kind.load)
            {
                kind.load(this, watcher, d, QString::fromLatin1(kind.configFile));
            }
        }

        // Taken once: later reloads of these files do not change them.
        VectorElement::initStaticVars(d.spinBox.labelSize);
        Slider::initStaticVars(d.slider.verticalToolTipOffset, d.slider.horizontalToolTipOffset);
    }

    // Pairs each initializeWatcher call of the constructor with one uninitializeWatcher call. The
    // watchers are counted, so a kind added to one list has to be added to the other or the count
    // never comes out even.
    Style::~Style()
    {
        SpinBox::uninitializeWatcher();
        LineEdit::uninitializeWatcher();
        ScrollBar::uninitializeWatcher();
        ComboBox::uninitializeWatcher();
        TreeView::uninitializeWatcher();
        m_data.reset();
    }

    const Style::Data& Style::data() const
    {
        return *m_data;
    }

    // Installed on the application by polish(QApplication*), so it sees the events of every object
    // there, not just widgets; the isWidgetType test is what makes the static_cast valid.
    // ToolTipChange arrives after the new text is set, so the text can be adjusted in place.
    // Returning false lets every event go on to its receiver.
    bool Style::eventFilter(QObject* watched, QEvent* event)
    {
        if (event->type() == QEvent::ToolTipChange && watched->isWidgetType())
        {
            Internal::FixToolTipText(static_cast<QWidget*>(watched));
        }
        return false;
    }

    // With no polish under way the slot is null, so a null widget matches it and returns here too.
    // The title bar handler is told about widgets flagged to be left unstyled as well, since the
    // flag is tested only afterwards and holds back the hooks alone.
    void Style::polish(QWidget* widget)
    {
        if (widget == s_widgetBeingPolished)
        {
            return;
        }
        GuardedWidget guard(s_widgetBeingPolished, widget);
        if (TitleBarOverdrawHandler* handler = TitleBarOverdrawHandler::getInstance())
        {
            handler->onWidgetPolished(widget);
        }
        if (widget && hasStyle(widget))
        {
            runChain(&StyledKind::polish, this, widget, *m_data);
        }
        // Runs whether or not a hook took the widget: the hooks add to the base style's polish and
        // do not replace it.
        QProxyStyle::polish(widget);
    }

    // Tests the same flag as polish. A widget flagged between the two calls is not offered to the
    // unpolish hooks, and what a polish hook did to it stays.
    void Style::unpolish(QWidget* widget)
    {
        if (widget == s_widgetBeingUnpolished)
        {
            return;
        }
        GuardedWidget guard(s_widgetBeingUnpolished, widget);
        if (widget && hasStyle(widget))
        {
            runChain(&StyledKind::unpolish, this, widget, *m_data);
        }
        QProxyStyle::unpolish(widget);
    }

    // Takes the application's current palette, changes the link brush for all colour groups and
    // keeps the result, which standardPalette() returns from then on. Installing the event filter
    // here is what starts the tooltip handling.
    void Style::polish(QApplication* application)
    {
        m_data->palette = QGuiApplication::palette();
        // Taken now only: a later reload of the text configuration leaves the application palette.
        m_data->palette.setBrush(QPalette::All, QPalette::Link, QBrush(m_data->text.hyperlinkColor));
        QApplication::setPalette(m_data->palette);
        application->installEventFilter(this);
        QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
        QProxyStyle::polish(application);
    }

    void Style::unpolish(QApplication* application)
    {
        QProxyStyle::unpolish(application);
    }

    void Style::polish(QPalette& palette)
    {
        QProxyStyle::polish(palette);
    }

    QPalette Style::standardPalette() const
    {
        return m_data->palette;
    }

    // The set is what prevents double registration: Qt cannot recognize a repeated connection to a
    // lambda, and hooks may register again at each repolish. Without it every reload would add
    // connections and repolish the widget several times.
    void Style::repolishOnSettingsChange(QWidget* widget)
    {
        if (m_data->repolishSet.contains(widget))
        {
            return;
        }
        m_data->repolishSet.insert(widget);
        connect(widget, &QObject::destroyed, this, &Style::repolishWidgetDestroyed);
        // The widget is the context object of the connection, so Qt drops the connection when the
        // widget dies and the lambda never runs on a dead pointer.
        connect(this, &Style::settingsReloaded, widget, [widget]() { repolish(widget); });
    }

    void Style::repolishOnSettingsChange(QStyle* style, QWidget* widget)
    {
        if (auto* frameworkStyle = qobject_cast<Style*>(style))
        {
            frameworkStyle->repolishOnSettingsChange(widget);
        }
    }

    // Forgetting the address matters because a new widget may be allocated at the same one; a
    // stale entry would make its registration return early and it would miss all reloads.
    void Style::repolishWidgetDestroyed(QObject* object)
    {
        // The object is half destroyed already; only its address is used.
        m_data->repolishSet.remove(static_cast<QWidget*>(object));
    }

    // Only the presence of the property counts, not its value: a widget whose property is set to
    // false is left unstyled too.
    bool Style::hasStyle(const QWidget* widget)
    {
        return !widget || !widget->property(RemoveAllStylingProperty).isValid();
    }

    // Does not repolish. Set the flag before the widget is first polished, so that no hook has
    // touched it yet.
    void Style::flagToIgnore(QWidget* widget)
    {
        widget->setProperty(RemoveAllStylingProperty, true);
    }

    void Style::removeFlagToIgnore(QWidget* widget)
    {
        // Setting an invalid QVariant removes a dynamic property altogether, which is what
        // hasStyle() tests for.
        widget->setProperty(RemoveAllStylingProperty, QVariant());
    }

    bool Style::hasClass(const QWidget* widget, const QString& className)
    {
        const QVariant classes = widget->property(ClassProperty);
        if (!classes.isValid())
        {
            return false;
        }
        for (const QString& part : splitClasses(classes))
        {
            if (part.compare(className, Qt::CaseInsensitive) == 0)
            {
                return true;
            }
        }
        return false;
    }

    // Repolishes even when the name was there before. Called from a polish hook for the widget in
    // work, the polish half of that repolish returns at once through the guard.
    void Style::addClass(QWidget* widget, const QString& className)
    {
        const QVariant classes = widget->property(ClassProperty);
        if (!classes.isValid())
        {
            widget->setProperty(ClassProperty, className);
        }
        else
        {
            // The two-argument form of arg() fills both places in one pass, so a percent sign
            // followed by a digit in the existing classes is not taken for a placeholder.
            widget->setProperty(ClassProperty, QStringLiteral("%1 %2").arg(classes.toString(), className));
        }
        repolish(widget);
    }

    // Removing "a" from "a b A" leaves "b". When the last name goes, the property stays as an
    // empty string and is still valid, so a later addClass() appends after a blank, which the
    // splitting copes with.
    void Style::removeClass(QWidget* widget, const QString& className)
    {
        const QVariant classes = widget->property(ClassProperty);
        if (!classes.isValid())
        {
            return;
        }
        QStringList parts = splitClasses(classes);
        bool removed = false;
        // Runs backwards so that removing an entry does not shift those still to be looked at.
        for (int i = parts.size() - 1; i >= 0; --i)
        {
            if (parts[i].compare(className, Qt::CaseInsensitive) == 0)
            {
                parts.removeAt(i);
                removed = true;
            }
        }
        if (!removed)
        {
            return;
        }
        widget->setProperty(ClassProperty, parts.join(QLatin1Char(' ')));
        repolish(widget);
    }

    QIcon Style::icon(const QString& name)
    {
        registerComponentResources();
        const QString path = QStringLiteral(":/stylesheet/img/UI20/toolbar/%1.svg").arg(name);
        // Checked up front because a QIcon built from a missing file does not report it; the
        // warning would otherwise be lost and the icon would just draw nothing.
        if (QFile::exists(path))
        {
            return QIcon(path);
        }
        qWarning() << "Style::icon: Couldn't find " << path;
        return QIcon();
    }

    void Style::initializeResources()
    {
        registerComponentResources();
    }

    // The path itself is the key in the application-wide cache. A file changed on disk is not read
    // again while its entry lives, and Qt may evict entries at any time, in which case the next
    // call loads the image anew. The pixmap is returned even if the cache refuses it.
    QPixmap Style::cachedPixmap(const QString& path)
    {
        registerComponentResources();
        QPixmap pixmap;
        if (!QPixmapCache::find(path, &pixmap))
        {
            pixmap = loadPixmapFile(path);
            QPixmapCache::insert(path, pixmap);
        }
        return pixmap;
    }

    QColor Style::dropZoneColorOnHover()
    {
        return QColor(23, 163, 205);
    }

    void Style::prepPainter(QPainter* painter)
    {
        painter->save();
        painter->restore();
    }

    // The pen is centred on the path, so half its width falls outside; a caller that must stay
    // within a rectangle has to inset the path by that half.
    void Style::drawFrame(QPainter* painter, const QPainterPath& path, const QPen& pen, const QBrush& brush)
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(pen);
        painter->setBrush(brush);
        painter->drawPath(path);
        painter->restore();
    }

    void Style::fixProxyStyle(QProxyStyle* proxyStyle, QStyle* baseStyle)
    {
        // setBaseStyle reparents the base to the proxy; the application must keep owning its style.
        QObject* applicationStyleParent = QApplication::style() ? QApplication::style()->parent() : nullptr;
        proxyStyle->setBaseStyle(baseStyle);
        // The parent was read before setBaseStyle, as afterwards it would be the proxy. A base
        // that is not the application's style keeps the proxy as its parent and is deleted with
        // it.
        if (baseStyle == QApplication::style())
        {
            baseStyle->setParent(applicationStyleParent);
        }
    }

    QPainterPath Style::borderLineEditRect(const QRect& contentsRect, int borderWidth, int borderRadius) const
    {
        const int inset = borderRadius - borderWidth;
        const QRectF rect = contentsRect.adjusted(inset, inset, -inset, -inset);
        QPainterPath path;
        if (borderRadius == -1)
        {
            path.addRect(rect);
        }
        else
        {
            path.addRoundedRect(rect, borderRadius + borderWidth, borderRadius + borderWidth);
        }
        return path;
    }

    // Moves each side in by the border width: a 100 by 20 rectangle at the origin with a border of
    // 1 gives 98 by 18 at (1, 1). Exactly -1 selects square corners.
    QPainterPath Style::lineEditRect(const QRect& contentsRect, int borderWidth, int borderRadius) const
    {
        const QRectF rect = contentsRect.adjusted(borderWidth, borderWidth, -borderWidth, -borderWidth);
        QPainterPath path;
        if (borderRadius == -1)
        {
            path.addRect(rect);
        }
        else
        {
            path.addRoundedRect(rect, borderRadius, borderRadius);
        }
        return path;
    }

    // Acts only when the widget's style is itself a Style; one that merely wraps a Style fails the
    // cast, m_style stays null and the destructor does nothing. Guards have to end in reverse
    // order of creation, as each one restores what it found.
    Style::DrawWidgetSentinel::DrawWidgetSentinel(const QWidget* widget)
    {
        auto* style = widget ? qobject_cast<Style*>(widget->style()) : nullptr;
        if (!style)
        {
            return;
        }
        m_style = style;
        m_previous = style->m_drawnWidget;
        style->m_drawnWidget = widget;
    }

    Style::DrawWidgetSentinel::~DrawWidgetSentinel()
    {
        // Both members are QPointers: if the style died in the meantime nothing is written, and if
        // the previous widget died null is restored instead of a dangling address.
        if (m_style)
        {
            m_style->m_drawnWidget = m_previous.data();
        }
    }
} // namespace VqQtComponents
