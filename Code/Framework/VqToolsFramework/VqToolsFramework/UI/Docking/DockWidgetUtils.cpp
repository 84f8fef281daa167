/*
 * Handles a main window's docks from two sides: its live child widgets and the bytes of a saved
 * state. The live functions share getDockWindowGroups and containsDockWidget to find group windows
 * and tell ghosts from groups in use. For saved bytes, processSavedState checks the header and
 * sends each section to a reader, and readDockAreaItem descends through nested tabs and sequences
 * to collect names. Sections carry no length, so each reader must consume exactly its own bytes,
 * or the next marker is read from the wrong place.
 */
#include <VqToolsFramework/UI/Docking/DockWidgetUtils.h>

#include <QByteArray>
#include <QDataStream>
#include <QDebug>
#include <QDockWidget>
#include <QMainWindow>
#include <QTabBar>
#include <QTimer>

namespace VqToolsFramework::DockWidgetUtils
{
    namespace
    {
        // The class is private to Qt, so it cannot be named in a qobject_cast and is recognised by
        // its meta-object's class name.
        constexpr const char* GroupWindowClassName = "QDockWidgetGroupWindow";

        // Section and item markers of QMainWindow's saved state.
        constexpr qint8 ToolBarStateMarker = qint8(0xFE);
        // Same value as SequenceMarker; the two are told apart by place, this one starting a
        // section and the other standing inside a dock area.
        constexpr qint8 ToolBarStateMarkerEx = qint8(0xFC);
        constexpr qint8 DockWidgetStateMarker = qint8(0xFD);
        constexpr qint8 FloatingDockWidgetTabMarker = qint8(0xF9);
        constexpr qint8 TabMarker = qint8(0xFA);
        constexpr qint8 SequenceMarker = qint8(0xFC);
        constexpr qint8 WidgetMarker = qint8(0xFB);
        constexpr int VersionMarker = 255;

        // Bits of a dock's flags byte: 3 means visible and floating, 1 visible and docked. They
        // are used for debug output alone.
        constexpr int FlagVisible = 1;
        constexpr int FlagFloating = 2;

        // Reads past the end give zeros, which would let a count read from a damaged state
        // drive a loop of billions of empty steps: every loop checks the stream is still whole.
        bool fine(const QDataStream& stream)
        {
            return stream.status() == QDataStream::Ok;
        }

        // Moves past count 32-bit values, so a count of 4 consumes 16 bytes. The result also
        // covers earlier reads, because a QDataStream keeps its first error until it is reset.
        bool skipInts(QDataStream& stream, int count)
        {
            qint32 value = 0;
            for (int i = 0; i < count; ++i)
            {
                stream >> value;
            }
            return fine(stream);
        }

        //! Nested sequences deeper than any main window's layout: a damaged or crafted state may nest them
        //! without end, and each level costs the walk a frame of its stack.
        constexpr int MaxSequenceDepth = 64;

        // Reads one tab group or sequence with everything nested in it, appending dock names in
        // stream order. It consumes its own leading marker, so callers must not read that first.
        bool readDockAreaItem(QDataStream& stream, QStringList& names, int depth = 0)
        {
            // The outermost item has depth 0, so depths 0 to 63 are read and a 65th level is
            // refused.
            if (depth >= MaxSequenceDepth)
            {
                return false;
            }
            qint8 marker = 0;
            stream >> marker;
            if (!fine(stream) || (marker != TabMarker && marker != SequenceMarker))
            {
                return false;
            }
            // A tab group has one more int here than a sequence; leaving it in place would shift
            // every later read.
            if (marker == TabMarker && !skipInts(stream, 1))
            {
                return false;
            }
            qint8 orientation = 0;
            qint32 count = 0;
            stream >> orientation >> count;
            if (!fine(stream))
            {
                return false;
            }
            // A zero or negative count gives an empty item, which is accepted.
            for (qint32 i = 0; i < count; ++i)
            {
                qint8 itemMarker = 0;
                stream >> itemMarker;
                // This check bounds the loop: with a count of two billion in a truncated state,
                // the first read past the end stops it.
                if (!fine(stream))
                {
                    return false;
                }
                if (itemMarker == WidgetMarker)
                {
                    QString name;
                    qint8 flags = 0;
                    stream >> name >> flags;
                    if (!fine(stream))
                    {
                        return false;
                    }
                    qDebug() << "    DockWidgetUtils::processSavedState WidgetMarker name=" << name
                             << "; floating=" << bool(flags & FlagFloating) << "; visible=" << bool(flags & FlagVisible);
                    // Appended before the rest of the entry is read, so the name stays in the list
                    // even if the state breaks off right after it.
                    names.append(name);
                    // Four ints follow whatever the flags say, so floating and docked entries are
                    // skipped alike.
                    if (!skipInts(stream, 4))
                    {
                        return false;
                    }
                }
                else if (itemMarker == SequenceMarker)
                {
                    qDebug() << "DockWidgetUtils::processSavedState SequenceMarker";
                    // The nested item brings its own marker after the four ints, which the
                    // recursive call reads. The short circuit keeps a broken stream from
                    // descending further.
                    if (!skipInts(stream, 4) || !readDockAreaItem(stream, names, depth + 1))
                    {
                        return false;
                    }
                }
            }
            return true;
        }

        // Tool bar names are of no interest, but the section must be walked to reach the ones
        // after it.
        bool readToolBars(QDataStream& stream, bool extended)
        {
            qint32 lines = 0;
            stream >> lines;
            for (qint32 line = 0; line < lines && fine(stream); ++line)
            {
                qint32 position = 0;
                qint32 toolBars = 0;
                stream >> position >> toolBars;
                // Positions 0 to 3 stand for the four sides of the main window; anything else
                // means the reader is out of step or the data is damaged.
                if (!fine(stream) || position < 0 || position > 3)
                {
                    return false;
                }
                for (qint32 t = 0; t < toolBars; ++t)
                {
                    QString objectName;
                    qint8 shown = 0;
                    stream >> objectName >> shown;
                    // The extended section stores four ints per tool bar, the older one three. A
                    // failed read of the name or the shown byte is caught here too.
                    if (!skipInts(stream, extended ? 4 : 3))
                    {
                        return false;
                    }
                }
            }
            // The outer loop also ends when the stream fails, so its status decides between
            // finished and broken.
            return fine(stream);
        }

        // With no areas the section is 28 bytes: the count, then six ints.
        bool readDockAreas(QDataStream& stream, QStringList& names)
        {
            qint32 areas = 0;
            stream >> areas;
            // If the stream fails, the loop ends and the skips after it return false.
            for (qint32 i = 0; i < areas && fine(stream); ++i)
            {
                // The area's position, then its size.
                if (!skipInts(stream, 3) || !readDockAreaItem(stream, names))
                {
                    return false;
                }
            }
            // The central widget's size, then the four corners' areas.
            return skipInts(stream, 2) && skipInts(stream, 4);
        }

        // The QDebug is passed by value, but copies share one buffer, so the fields land on the
        // caller's line.
        void debugDockWidgetFields(QDebug debug, QDockWidget* dock)
        {
            debug << "geometry=" << dock->geometry() << "title=" << dock->windowTitle() << "isFloating=" << dock->isWindow();
        }
    } // namespace

    // Searches depth first, starting with the object itself, and stops at the first dock widget
    // found.
    bool containsDockWidget(QObject* object)
    {
        if (!object)
        {
            return false;
        }
        if (qobject_cast<QDockWidget*>(object))
        {
            return true;
        }
        for (QObject* child : object->children())
        {
            if (containsDockWidget(child))
            {
                return true;
            }
        }
        return false;
    }

    bool isDockWidgetWindowGroup(QWidget* widget)
    {
        // Compares the exact class name, so a class derived from the group window would not match.
        return widget && qstrcmp(widget->metaObject()->className(), GroupWindowClassName) == 0;
    }

    bool isInDockWidgetWindowGroup(QDockWidget* dockWidget)
    {
        return dockWidget && isDockWidgetWindowGroup(dockWidget->parentWidget());
    }

    QList<QWidget*> getDockWindowGroups(QMainWindow* mainWindow)
    {
        QList<QWidget*> groups;
        if (!mainWindow)
        {
            return groups;
        }
        for (QObject* child : mainWindow->children())
        {
            QWidget* widget = qobject_cast<QWidget*>(child);
            // Children that are not widgets, such as layouts and timers, arrive here as null and
            // are turned down by the test.
            if (isDockWidgetWindowGroup(widget))
            {
                groups.append(widget);
            }
        }
        return groups;
    }

    void deleteWindowGroups(QMainWindow* mainWindow, bool onlyGhosts)
    {
        // The groups come as a separate list, so deleting one, which removes it from the main
        // window's children, does not disturb this loop.
        for (QWidget* group : getDockWindowGroups(mainWindow))
        {
            if (onlyGhosts && containsDockWidget(group))
            {
                continue;
            }
            // Each child moved out leaves the group's own child list, which must not be the one walked.
            const QObjectList children = group->children();
            for (QObject* child : children)
            {
                if (qobject_cast<QDockWidget*>(child) || qobject_cast<QTabBar*>(child))
                {
                    // setParent hides the widget, so a dock handed back stays hidden until
                    // something shows it.
                    static_cast<QWidget*>(child)->setParent(mainWindow);
                }
            }
            // Children that were not moved out are destroyed with the group.
            delete group;
        }
    }

    void correctVisibility(QDockWidget* dockWidget)
    {
        // Also turns away null and docks without a parent, so the group below is never null. Only
        // the group is shown; the dock's own hidden state is not changed.
        if (!isInDockWidgetWindowGroup(dockWidget))
        {
            return;
        }
        QWidget* group = dockWidget->parentWidget();
        if (!group->isVisible())
        {
            group->show();
        }
    }

    // Two passes: group windows with their children, then docks directly under the main window. A
    // dock in a group is a child of that group, so it appears in the first pass alone.
    void dumpDockWidgets(QMainWindow* mainWindow)
    {
        if (!mainWindow)
        {
            return;
        }
        qDebug() << "dumpDockWidgets START";
        for (QWidget* group : getDockWindowGroups(mainWindow))
        {
            {
                // A QDebug writes its line when destroyed, so this one must end before the children's.
                QDebug line = qDebug();
                line << "    Got one QDockWidgetGroupWindow. visible=" << group->isVisible() << "; enabled =" << group->isEnabled();
                if (!containsDockWidget(group))
                {
                    line << "; ghost";
                }
            }
            for (QObject* child : group->children())
            {
                if (QWidget* widget = qobject_cast<QWidget*>(child))
                {
                    qDebug() << "        * " << widget << "visible=" << widget->isVisible() << "enabled=" << widget->isEnabled();
                }
                // A dock gets this second line besides the general widget line above.
                if (QDockWidget* dock = qobject_cast<QDockWidget*>(child))
                {
                    QDebug dockLine = qDebug();
                    dockLine << "        ";
                    debugDockWidgetFields(dockLine, dock);
                    dockLine << "area=" << mainWindow->dockWidgetArea(dock);
                }
            }
        }
        for (QObject* child : mainWindow->children())
        {
            if (QDockWidget* dock = qobject_cast<QDockWidget*>(child))
            {
                QDebug line = qDebug();
                line << "    Got one QDockWidget. Visible=" << dock->isVisible();
                debugDockWidgetFields(line, dock);
                line << "enabled=" << dock->isEnabled() << "area=" << mainWindow->dockWidgetArea(dock);
            }
        }
        qDebug() << "dumpDockWidgets END";
    }

    bool processSavedState(const QByteArray& savedState, QStringList& names)
    {
        if (savedState.isEmpty())
        {
            return false;
        }
        qDebug() << "DockWidgetUtils::processSavedState";
        QDataStream stream(savedState);
        qint32 marker = 0;
        qint32 version = 0;
        stream >> marker >> version;
        // The header is 255 followed by version 0, the default of saveState; a state saved with
        // another version number is refused. A header with nothing after it succeeds and adds no
        // names.
        if (!fine(stream) || marker != VersionMarker || version != 0)
        {
            return false;
        }
        // The end is accepted only between sections; a state cut short inside one fails in its
        // reader.
        while (!stream.atEnd())
        {
            qint8 section = 0;
            stream >> section;
            // Stays false for an unknown marker: without a length the section cannot be skipped,
            // so the walk has to stop.
            bool ok = false;
            switch (section)
            {
            case ToolBarStateMarker:
            case ToolBarStateMarkerEx:
                qDebug() << "DockWidgetUtils::processSavedState ToolbarMarker";
                ok = readToolBars(stream, section == ToolBarStateMarkerEx);
                break;
            case DockWidgetStateMarker:
                qDebug() << "DockWidgetUtils::processSavedState DockWidgetStateMarker";
                ok = readDockAreas(stream, names);
                break;
            case FloatingDockWidgetTabMarker:
                qDebug() << "DockWidgetUtils::processSavedState FloatingDockWidgetTabMarker";
                // A floating group holds four ints and a single item, with no count of areas.
                // Several groups are read as repeated sections.
                ok = skipInts(stream, 4) && readDockAreaItem(stream, names);
                break;
            default:
                qDebug() << "Error" << int(section);
                break;
            }
            if (!ok)
            {
                return false;
            }
        }
        qDebug() << "DockWidgetUtils::processSavedState END";
        return true;
    }

    void startPeriodicDebugDump(QMainWindow* mainWindow)
    {
        if (!mainWindow)
        {
            return;
        }
        auto* timer = new QTimer(mainWindow);
        // The main window is also the connection's context object, so the lambda cannot run after
        // it is gone. Each call adds another timer, so calling twice doubles the output.
        QObject::connect(timer, &QTimer::timeout, mainWindow, [mainWindow] { dumpDockWidgets(mainWindow); });
        timer->start(5000);
    }

    bool hasInvalidDockWidgets(QMainWindow* mainWindow)
    {
        if (!mainWindow)
        {
            return false;
        }
        for (QObject* child : mainWindow->children())
        {
            QDockWidget* dock = qobject_cast<QDockWidget*>(child);
            // Floating docks are passed over without asking for their area. Docks inside group
            // windows are not direct children and are not examined.
            if (dock && !dock->isWindow() && mainWindow->dockWidgetArea(dock) == Qt::NoDockWidgetArea)
            {
                return true;
            }
        }
        return false;
    }
} // namespace VqToolsFramework::DockWidgetUtils
