#pragma once
// A folder path shown as a row of links separated by an angle mark, with a
// back and forward history of visited paths, editing of the path as text when
// allowed, and the leading segments that do not fit hidden behind a menu
// button. The segments are HTML links in a rich-text label; the last segment is
// plain text. Colours come from "BreadCrumbsConfig.ini" through polish. A
// handler of its signals may navigate again or delete the crumbs (a panel
// closing on the chosen folder); what follows the signal then stops.
// GUI thread only.

#include <QFrame>
#include <QPointer>
#include <QStack>
#include <QStringList>
#include <QVector>

class QAbstractButton;
class QIcon;
class QLabel;
class QLineEdit;
class QMenu;
class QSettings;
class QStackedWidget;
class QToolButton;

namespace VqQtComponents
{
    class Style;

    enum class NavigationButton
    {
        BackButton = 0,
        ForwardButton = 1,
        ListViewButton = 2,
    };

    class BreadCrumbs : public QFrame
    {
        Q_OBJECT
        Q_PROPERTY(bool editable READ isEditable WRITE setEditable)
    public:
        struct Config
        {
            QString disabledLinkColor;
            QString linkColor;
        };
        static Config defaultConfig();
        static Config loadConfig(QSettings& settings);
        //! For breadcrumbs: takes the colours and redraws; false for any other widget.
        static bool polish(Style* style, QWidget* widget, const Config& config);

        explicit BreadCrumbs(QWidget* parent = nullptr);
        ~BreadCrumbs() override;

        bool isBackAvailable() const;
        bool isForwardAvailable() const;
        bool isUpAvailable() const;
        QString currentPath() const;
        QString fullPath() const;

        void setDefaultIcon(const QString& iconPath);
        void setIconAt(int index, const QString& iconPath);
        QIcon iconAt(int index) const;

        bool isEditable() const;
        void setEditable(bool editable);
        bool isEditing() const;
        bool getPushPathOnLinkActivation() const;
        void setPushPathOnLinkActivation(bool pushPathOnLinkActivation);

        //! A row of the back and forward buttons, for the caller to place.
        QWidget* createBackForwardToolBar();
        QToolButton* createButton(NavigationButton type);
        QWidget* createSeparator();

        //! The leading segments the label leaves out, in path order.
        QStringList truncatedPaths() const;

        QSize sizeHint() const override;
        bool event(QEvent* event) override;
        bool eventFilter(QObject* watched, QEvent* event) override;

    Q_SIGNALS:
        void pathChanged(const QString& fullPath);
        void pathEdited(const QString& requestedPath);
        void linkClicked(const QString& linkPath, int linkIndex);
        void backAvailabilityChanged(bool enabled);
        void forwardAvailabilityChanged(bool enabled);

    public Q_SLOTS:
        void pushPath(const QString& fullPath);
        void pushFullPath(const QString& newFullPath, const QString& newPath);
        bool back();
        bool forward();
        void startEditing();
        void onLinkActivated(const QString& link);
        void confirmEdit();
        void cancelEdit();

    protected:
        void resizeEvent(QResizeEvent* event) override;
        void changeEvent(QEvent* event) override;

    private:
        void setCurrentPath(const QString& newPath);
        //! False when a pathChanged handler deleted the crumbs.
        bool changePath(const QString& newPath);
        void fillLabel();
        QString generateIconHtml(int index) const;
        void showTruncatedPathsMenu();
        void getButtonStates(bool states[2]) const;
        void emitButtonSignals(const bool previousStates[2]);
        static QString buildPathFromList(const QStringList& fullPath, int pos);

        QLabel* m_label;
        QLineEdit* m_lineEdit;
        QToolButton* m_menuButton;
        QStackedWidget* m_stack;
        QString m_currentPath;
        QString m_fullPath;
        QStack<QString> m_backPaths;
        QStack<QString> m_forwardPaths;
        Config m_config;
        QStringList m_truncatedPaths;
        QPointer<QMenu> m_contextMenu;
        bool m_pushPathOnLinkActivation = true;
        bool m_editable = false;
        //! The button of the crumbs whose click is being delivered.
        QPointer<QAbstractButton> m_buttonInClick;
        int m_segmentCount = 0;
        QString m_defaultIcon;
        QVector<QString> m_icons;
    };
} // namespace VqQtComponents
