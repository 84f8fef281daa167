#pragma once
// A top-level frame that hosts one widget, its guest, and gives it the library's
// own window decoration: the custom title bar across the top and a 1-pixel
// frame on the other sides. The wrapper takes over the guest's role as a
// window: it copies the stay-on-top flag and a few attributes, shows the
// guest's title, derives its size limits from the guest's, follows the guest's
// show and hide, forwards closing to it, resizes from its edges and can keep
// its geometry in a QSettings store.
//
// A second guest, or a null one, is refused with a debug line. A stored
// geometry that is empty, short, refused by Qt or not written by saveGeometry
// makes restoreGeometryFromSettings return false; callers then centre the
// window. GUI thread only.

#include <QFlags>
#include <QFrame>
#include <QMargins>
#include <QPointer>

class QSettings;
class QStyleOption;

namespace VqQtComponents
{
    class TitleBar;

    class WindowDecorationWrapper : public QFrame
    {
        Q_OBJECT
    public:
        enum Option
        {
            //! The first widget child added after construction (not the title bar) becomes the guest.
            OptionAutoAttach = 1,
            //! The title-bar buttons follow the guest's window flags and size limits.
            OptionAutoTitleBarButtons = 2,
            //! No title bar and no platform flags; the guest is only re-parented.
            OptionNoTitleBar = 4,
        };
        Q_DECLARE_FLAGS(Options, Option)

        explicit WindowDecorationWrapper(Options options = {}, QWidget* parent = nullptr);
        ~WindowDecorationWrapper() override;

        static Qt::WindowFlags specialFlagsForOS();
        static bool handleNativeEvent(const QByteArray& eventType, void* message, long* result, const QWidget* widget);
        static void drawFrame(const QStyleOption* option, QPainter* painter, const QWidget* widget);

        void setGuest(QWidget* guest);
        QWidget* guest() const;
        bool isAttached() const;
        TitleBar* titleBar() const;

        bool autoAttachEnabled() const;
        bool autoTitleBarButtonsEnabled() const;

        //! (1, h, 1, 1) with a title bar of height h, else (0, 0, 0, 0).
        QMargins margins() const;
        //! (2, h + 1) with a title bar of height h, else (0, 0).
        QSize nonContentsSize() const;
        static int resizeMargin();

        void enableSaveRestoreGeometry(
            const QString& organization, const QString& application, const QString& key, bool autoRestoreOnShow = false);
        void enableSaveRestoreGeometry(const QString& key, bool autoRestoreOnShow = false);
        void enableSaveRestoreGeometry(QSettings* settings, const QString& key, bool autoRestoreOnShow = false);
        bool saveRestoreGeometryEnabled() const;
        void saveGeometryToSettings();
        bool restoreGeometryFromSettings();
        //! Restores the stored geometry, or shows the window centred on its screen's available area.
        void showFromSettings();

        bool canResize() const;
        bool canResizeHeight() const;
        bool canResizeWidth() const;
        bool isTopResizeArea(const QPoint& position) const;
        bool isBottomResizeArea(const QPoint& position) const;
        bool isLeftResizeArea(const QPoint& position) const;
        bool isRightResizeArea(const QPoint& position) const;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override;
        void childEvent(QChildEvent* event) override;
        void mousePressEvent(QMouseEvent* event) override;
        void mouseReleaseEvent(QMouseEvent* event) override;
        void mouseMoveEvent(QMouseEvent* event) override;
        void resizeEvent(QResizeEvent* event) override;
        void closeEvent(QCloseEvent* event) override;
        void showEvent(QShowEvent* event) override;
        void hideEvent(QHideEvent* event) override;
        bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
        void changeEvent(QEvent* event) override;

    private:
        int titleBarHeight() const;
        QRect guestRect() const;
        void onWindowTitleChanged(const QString& title);
        void onGuestDestroyed();
        void applyFlagsAndAttributes();
        void updateTitleBarButtons();
        void updateConstraints();
        void adjustTitleBarGeometry();
        void adjustWrapperGeometry();
        void adjustWidgetGeometry();
        QWidget* topLevelParent() const;
        void centerInParent();
        void centerOnAvailableGeometry();
        void showGuestWindow();
        void updateResizeCursor(const QPoint& position);
        //! Starts a resize from a left-button press at the position (wrapper coordinates); false outside the zones.
        bool startResize(const QPoint& position);
        bool resizingAnyEdge() const;
        void resizeByHand(const QPoint& globalPosition);
        void stopResize();

        bool m_initialized = false;
        Options m_options;
        TitleBar* m_titleBar = nullptr;
        QWidget* m_guest = nullptr;
        //! The guest was destroyed and the wrapper's deferred deletion is pending.
        bool m_guestGone = false;
        // Guarded: a store handed in by the caller may be deleted before the wrapper; saving then stops.
        QPointer<QSettings> m_settings;
        QString m_settingsKey;
        bool m_centerInParent = false;
        bool m_restoringGeometry = false;
        bool m_restoreOnShowPending = false;
        bool m_savingBlocked = false;
        bool m_resizingTop = false;
        bool m_resizingBottom = false;
        bool m_resizingLeft = false;
        bool m_resizingRight = false;
        Qt::CursorShape m_savedCursor = Qt::ArrowCursor;
    };
} // namespace VqQtComponents

Q_DECLARE_OPERATORS_FOR_FLAGS(VqQtComponents::WindowDecorationWrapper::Options)
