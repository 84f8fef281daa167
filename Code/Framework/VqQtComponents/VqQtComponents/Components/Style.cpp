#include <VqQtComponents/Components/Style.h>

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
    static const bool registered = [] {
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
        QWidget* s_widgetBeingUnpolished = nullptr;

        class GuardedWidget
        {
        public:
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

        using Hook = bool (*)(Style* style, QWidget* widget, const Style::Data& data);

        // The order decides which hook gets a widget that several would take. One line per hook,
        // each under its comment, so that hooks added side by side merge cleanly.
        const Hook PolishChain[] = {
            // push button
            [](Style* s, QWidget* w, const Style::Data& d) { return PushButton::polish(s, w, d.pushButton); },
            // check box
            [](Style* s, QWidget* w, const Style::Data& d) { return CheckBox::polish(s, w, d.checkBox); },
            // radio button
            [](Style* s, QWidget* w, const Style::Data& d) { return RadioButton::polish(s, w, d.radioButton); },
            // slider
            [](Style* s, QWidget* w, const Style::Data& d) { return Slider::polish(s, w, d.slider); },
            // card
            [](Style* s, QWidget* w, const Style::Data& d) { return Card::polish(s, w, d.card); },
            // colour picker
            [](Style* s, QWidget* w, const Style::Data& d) { return ColorPicker::polish(s, w, d.colorPicker); },
            // eyedropper
            [](Style* s, QWidget* w, const Style::Data& d) { return Eyedropper::polish(s, w, d.eyedropper); },
            // breadcrumbs
            [](Style* s, QWidget* w, const Style::Data& d) { return BreadCrumbs::polish(s, w, d.breadCrumbs); },
            // palette view
            [](Style* s, QWidget* w, const Style::Data& d) { return PaletteView::polish(s, w, d.paletteView); },
            // vector element
            [](Style* s, QWidget* w, const Style::Data& d) { return VectorElement::polish(s, w, d.spinBox); },
            // spin box
            [](Style* s, QWidget* w, const Style::Data& d) { return SpinBox::polish(s, w, d.spinBox); },
            // line edit
            [](Style* s, QWidget* w, const Style::Data& d) { return LineEdit::polish(s, w, d.lineEdit); },
            // browse edit
            [](Style* s, QWidget* w, const Style::Data& d) { return BrowseEdit::polish(s, w, d.browseEdit, d.lineEdit); },
            // combo box
            [](Style* s, QWidget* w, const Style::Data& d) { return ComboBox::polish(s, w, d.comboBox); },
            // asset folder thumbnail view
            [](Style* s, QWidget* w, const Style::Data& d) { return AssetFolderThumbnailView::polish(s, w, d.scrollBar, d.assetFolderThumbnailView); },
            // filtered search widget
            [](Style* s, QWidget* w, const Style::Data& d) { return FilteredSearchWidget::polish(s, w, d.filteredSearchWidget); },
            // table view
            [](Style* s, QWidget* w, const Style::Data& d) { return TableView::polish(s, w, d.scrollBar, d.tableView); },
            // title bar
            [](Style* s, QWidget* w, const Style::Data& d) { return TitleBar::polish(s, w, d.titleBar); },
            // tab bar
            [](Style* s, QWidget* w, const Style::Data& d) { return TabBar::polish(s, w, d.tabWidget); },
            // tab widget
            [](Style* s, QWidget* w, const Style::Data& d) { return TabWidget::polish(s, w, d.tabWidget); },
            // menu
            [](Style* s, QWidget* w, const Style::Data& d) { return Menu::polish(s, w, d.menu); },
            // tool button
            [](Style* s, QWidget* w, const Style::Data& d) { return ToolButton::polish(s, w, d.toolButton); },
            // busy label
            [](Style* s, QWidget* w, const Style::Data&) { return StyledBusyLabel::polish(s, w); },
            // tool bar
            [](Style* s, QWidget* w, const Style::Data& d) { return ToolBar::polish(s, w, d.toolBar); },
            // tree view
            [](Style* s, QWidget* w, const Style::Data& d) { return TreeView::polish(s, w, d.scrollBar, d.treeView); },
            // dialog button box
            [](Style* s, QWidget* w, const Style::Data&) { return DialogButtonBox::polish(s, w); },
            // scroll bar
            [](Style* s, QWidget* w, const Style::Data& d) { return ScrollBar::polish(s, w, d.scrollBar); },
        };

        const Hook UnpolishChain[] = {
            // card
            [](Style* s, QWidget* w, const Style::Data& d) { return Card::unpolish(s, w, d.card); },
            // vector element
            [](Style* s, QWidget* w, const Style::Data& d) { return VectorElement::unpolish(s, w, d.spinBox); },
            // spin box
            [](Style* s, QWidget* w, const Style::Data& d) { return SpinBox::unpolish(s, w, d.spinBox); },
            // line edit
            [](Style* s, QWidget* w, const Style::Data& d) { return LineEdit::unpolish(s, w, d.lineEdit); },
            // browse edit
            [](Style* s, QWidget* w, const Style::Data& d) { return BrowseEdit::unpolish(s, w, d.browseEdit, d.lineEdit); },
            // combo box
            [](Style* s, QWidget* w, const Style::Data& d) { return ComboBox::unpolish(s, w, d.comboBox); },
            // filtered search widget
            [](Style* s, QWidget* w, const Style::Data& d) { return FilteredSearchWidget::unpolish(s, w, d.filteredSearchWidget); },
            // table view
            [](Style* s, QWidget* w, const Style::Data& d) { return TableView::unpolish(s, w, d.scrollBar, d.tableView); },
            // title bar
            [](Style* s, QWidget* w, const Style::Data& d) { return TitleBar::unpolish(s, w, d.titleBar); },
            // tab bar
            [](Style* s, QWidget* w, const Style::Data& d) { return TabBar::unpolish(s, w, d.tabWidget); },
            // tab widget
            [](Style* s, QWidget* w, const Style::Data& d) { return TabWidget::unpolish(s, w, d.tabWidget); },
            // menu
            [](Style* s, QWidget* w, const Style::Data& d) { return Menu::unpolish(s, w, d.menu); },
            // busy label
            [](Style* s, QWidget* w, const Style::Data&) { return StyledBusyLabel::unpolish(s, w); },
            // scroll bar
            [](Style* s, QWidget* w, const Style::Data& d) { return ScrollBar::unpolish(s, w, d.scrollBar); },
        };

        template<std::size_t Count>
        void runChain(const Hook (&chain)[Count], Style* style, QWidget* widget, const Style::Data& data)
        {
            for (Hook hook : chain)
            {
                if (hook(style, widget, data))
                {
                    return;
                }
            }
        }

        QStringList splitClasses(const QVariant& classes)
        {
            // Empty parts at the ends are kept; they match no non-empty name.
            static const QRegularExpression blanks(QStringLiteral("\\s+"));
            return classes.toString().split(blanks);
        }

        void repolish(QWidget* widget)
        {
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
        }
    } // namespace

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

        QFileSystemWatcher* watcher = &m_data->configWatcher;
        Data& d = *m_data;
        // One line per widget kind under its comment, in the order of the records.
        // push button
        loadWidgetConfig<PushButton>(this, watcher, &d.pushButton, QStringLiteral("PushButtonConfig.ini"));
        // radio button
        loadWidgetConfig<RadioButton>(this, watcher, &d.radioButton, QStringLiteral("RadioButtonConfig.ini"));
        // check box
        loadWidgetConfig<CheckBox>(this, watcher, &d.checkBox, QStringLiteral("CheckBoxConfig.ini"));
        // progress bar
        loadWidgetConfig<ProgressBar>(this, watcher, &d.progressBar, QStringLiteral("ProgressBarConfig.ini"));
        // slider
        loadWidgetConfig<Slider>(this, watcher, &d.slider, QStringLiteral("SliderConfig.ini"));
        // card
        loadWidgetConfig<Card>(this, watcher, &d.card, QStringLiteral("CardConfig.ini"));
        // colour picker
        loadWidgetConfig<ColorPicker>(this, watcher, &d.colorPicker, QStringLiteral("ColorPickerConfig.ini"));
        // eyedropper
        loadWidgetConfig<Eyedropper>(this, watcher, &d.eyedropper, QStringLiteral("EyedropperConfig.ini"));
        // palette view
        loadWidgetConfig<PaletteView>(this, watcher, &d.paletteView, QStringLiteral("ColorPicker/PaletteViewConfig.ini"));
        // line edit
        loadWidgetConfig<LineEdit>(this, watcher, &d.lineEdit, QStringLiteral("LineEditConfig.ini"));
        // combo box
        loadWidgetConfig<ComboBox>(this, watcher, &d.comboBox, QStringLiteral("ComboBoxConfig.ini"));
        // browse edit
        loadWidgetConfig<BrowseEdit>(this, watcher, &d.browseEdit, QStringLiteral("BrowseEditConfig.ini"));
        // breadcrumbs
        loadWidgetConfig<BreadCrumbs>(this, watcher, &d.breadCrumbs, QStringLiteral("BreadCrumbsConfig.ini"));
        // spin box
        loadWidgetConfig<SpinBox>(this, watcher, &d.spinBox, QStringLiteral("SpinBoxConfig.ini"));
        // scroll bar
        loadWidgetConfig<ScrollBar>(this, watcher, &d.scrollBar, QStringLiteral("ScrollBarConfig.ini"));
        // tab widget
        loadWidgetConfig<TabWidget>(this, watcher, &d.tabWidget, QStringLiteral("TabWidgetConfig.ini"));
        // table view
        loadWidgetConfig<TableView>(this, watcher, &d.tableView, QStringLiteral("TableViewConfig.ini"));
        // text
        loadWidgetConfig<Text>(this, watcher, &d.text, QStringLiteral("TextConfig.ini"));
        // filtered search widget
        loadWidgetConfig<FilteredSearchWidget>(this, watcher, &d.filteredSearchWidget, QStringLiteral("FilteredSearchWidgetConfig.ini"));
        // asset folder thumbnail view
        loadWidgetConfig<AssetFolderThumbnailView>(this, watcher, &d.assetFolderThumbnailView, QStringLiteral("AssetFolderThumbnailViewConfig.ini"));
        // title bar
        loadWidgetConfig<TitleBar>(this, watcher, &d.titleBar, QStringLiteral("TitleBarConfig.ini"));
        // menu
        loadWidgetConfig<Menu>(this, watcher, &d.menu, QStringLiteral("MenuConfig.ini"));
        // tool button
        loadWidgetConfig<ToolButton>(this, watcher, &d.toolButton, QStringLiteral("ToolButtonConfig.ini"));
        // dock bar button
        loadWidgetConfig<DockBarButton>(this, watcher, &d.dockBarButton, QStringLiteral("DockBarButtonConfig.ini"));
        // status bar
        loadWidgetConfig<StatusBar>(this, watcher, &d.statusBar, QStringLiteral("StatusBarConfig.ini"));
        // drag and drop
        loadWidgetConfig<DragAndDrop>(this, watcher, &d.dragAndDrop, QStringLiteral("DragAndDropConfig.ini"));
        // tool bar
        loadWidgetConfig<ToolBar>(this, watcher, &d.toolBar, QStringLiteral("ToolBarConfig.ini"));
        // tree view
        loadWidgetConfig<TreeView>(this, watcher, &d.treeView, QStringLiteral("TreeViewConfig.ini"));

        // Taken once: later reloads of these files do not change them.
        VectorElement::initStaticVars(d.spinBox.labelSize);
        Slider::initStaticVars(d.slider.verticalToolTipOffset, d.slider.horizontalToolTipOffset);
    }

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

    bool Style::eventFilter(QObject* watched, QEvent* event)
    {
        if (event->type() == QEvent::ToolTipChange && watched->isWidgetType())
        {
            Internal::FixToolTipText(static_cast<QWidget*>(watched));
        }
        return false;
    }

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
            runChain(PolishChain, this, widget, *m_data);
        }
        QProxyStyle::polish(widget);
    }

    void Style::unpolish(QWidget* widget)
    {
        if (widget == s_widgetBeingUnpolished)
        {
            return;
        }
        GuardedWidget guard(s_widgetBeingUnpolished, widget);
        if (widget && hasStyle(widget))
        {
            runChain(UnpolishChain, this, widget, *m_data);
        }
        QProxyStyle::unpolish(widget);
    }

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

    void Style::repolishOnSettingsChange(QWidget* widget)
    {
        if (m_data->repolishSet.contains(widget))
        {
            return;
        }
        m_data->repolishSet.insert(widget);
        connect(widget, &QObject::destroyed, this, &Style::repolishWidgetDestroyed);
        connect(this, &Style::settingsReloaded, widget, [widget]() { repolish(widget); });
    }

    void Style::repolishOnSettingsChange(QStyle* style, QWidget* widget)
    {
        if (auto* frameworkStyle = qobject_cast<Style*>(style))
        {
            frameworkStyle->repolishOnSettingsChange(widget);
        }
    }

    void Style::repolishWidgetDestroyed(QObject* object)
    {
        // The object is half destroyed already; only its address is used.
        m_data->repolishSet.remove(static_cast<QWidget*>(object));
    }

    bool Style::hasStyle(const QWidget* widget)
    {
        return !widget || !widget->property(RemoveAllStylingProperty).isValid();
    }

    void Style::flagToIgnore(QWidget* widget)
    {
        widget->setProperty(RemoveAllStylingProperty, true);
    }

    void Style::removeFlagToIgnore(QWidget* widget)
    {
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

    void Style::addClass(QWidget* widget, const QString& className)
    {
        const QVariant classes = widget->property(ClassProperty);
        if (!classes.isValid())
        {
            widget->setProperty(ClassProperty, className);
        }
        else
        {
            widget->setProperty(ClassProperty, QStringLiteral("%1 %2").arg(classes.toString(), className));
        }
        repolish(widget);
    }

    void Style::removeClass(QWidget* widget, const QString& className)
    {
        const QVariant classes = widget->property(ClassProperty);
        if (!classes.isValid())
        {
            return;
        }
        QStringList parts = splitClasses(classes);
        bool removed = false;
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

    QPixmap Style::cachedPixmap(const QString& path)
    {
        registerComponentResources();
        QPixmap pixmap;
        if (!QPixmapCache::find(path, &pixmap))
        {
            pixmap = QPixmap(path);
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
        if (m_style)
        {
            m_style->m_drawnWidget = m_previous.data();
        }
    }
} // namespace VqQtComponents
