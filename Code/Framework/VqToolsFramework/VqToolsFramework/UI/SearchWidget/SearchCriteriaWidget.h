#pragma once
// An editor search box for tagged searches. The user types 'tag: text' and,
// when editing finishes, the line becomes one criterion chip; chips are
// switched off and on by a click and removed by their close button. The
// widget filters nothing itself: every change ends in SearchCriteriaChanged
// with the enabled criteria, newest first, and the "and"/"or" operator, and
// the owner builds its filter from that list.
//
// The owner may restrict the tags (SetAcceptedTags): a typed tag is then
// completed to the first accepted tag it begins with, and refused with a
// warning when none does. The set can be saved to and loaded from filter
// files (SearchFilterFile.h) in the user's "@user@/filters" folder.
//
// Failures: a missing, empty, unreadable or malformed filter file, and a file
// that cannot be written, change nothing and are not reported; a file with a
// foreign root element and criteria with unaccepted tags are reported in a
// warning box. GUI thread only; all connections are direct.

#include <VqToolsFramework/UI/SearchWidget/SearchFilterFile.h>

#include <VqCore/std/containers.h>

#include <QString>
#include <QStringList>
#include <QWidget>

class FlowLayout;
class QAction;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace VqToolsFramework
{
    class SearchCriteriaButton;

    class SearchCriteriaWidget : public QWidget
    {
        Q_OBJECT
    public:
        explicit SearchCriteriaWidget(QWidget* parent = nullptr);
        ~SearchCriteriaWidget() override;

        //! An empty list accepts any tag. A default tag missing from the list is put in front of it;
        //! without one the first accepted tag becomes the default.
        void SetAcceptedTags(QStringList& tags, QString defaultTag);
        //! Adds one chip; an empty text adds nothing.
        void AddSearchCriteria(QString text, QString tag);
        void RemoveCriteriaWithEmit(SearchCriteriaButton* criteria, bool emitChange);
        //! True when a chip exists, enabled or not.
        bool HasCriteria() const;
        //! Visits the chips newest first, so the callback may remove the chip it is given.
        void ForEachCriteria(VQStd::function<void(SearchCriteriaButton*)> callback) const;

        //! Replaces the chips with the file's criteria (UTF-8 path).
        void LoadFilter(const char* path);
        //! Writes every chip, disabled ones too, newest first (UTF-8 path).
        void SaveFilter(const char* path);

        bool filterTextHasFocus() const;
        void SelectTextEntryBox();

        bool eventFilter(QObject* object, QEvent* event) override;

    Q_SIGNALS:
        void SearchCriteriaChanged(QStringList& criteriaList, FilterOperatorType filterOperator);

    public Q_SLOTS:
        void RemoveCriteria(SearchCriteriaButton* criteria);
        void CollectAndEmitCriteria();
        void OnClearClicked();
        void OnSaveFilterClicked();
        void OnLoadFilterClicked();
        void OnFilterButtonToggled();
        void OnDefaultTagMenuClicked(QAction* action);

    private:
        void OnToggleOperator(int index);
        void OnEditingFinished();
        void AppendCriteria(const QString& tag, const QString& text);
        void RemoveAllCriteria();
        void UpdateControls();
        void UpdatePlaceholder();
        void SetOperatorQuietly(FilterOperatorType filterOperator);
        //! The user's filter folder, created when missing; empty when it cannot be resolved.
        QString FilterFolder() const;
        //! The file chosen in a save or load dialog; empty when cancelled or when the widget closed meanwhile.
        QString ChooseFilterFile(bool save);

        QVBoxLayout* m_mainLayout = nullptr;
        QHBoxLayout* m_topRowLayout = nullptr;
        FlowLayout* m_criteriaLayout = nullptr;
        QLineEdit* m_filterText = nullptr;
        QPushButton* m_tagMenuButton = nullptr;
        QMenu* m_tagMenu = nullptr;
        QPushButton* m_saveButton = nullptr;
        QPushButton* m_filterToggleButton = nullptr;
        QComboBox* m_operatorComboBox = nullptr;
        QPushButton* m_clearButton = nullptr;
        bool m_suppressCriteriaChanged = false;
        FilterOperatorType m_filterOperator = FilterOperatorType::Or;
        QStringList m_acceptedTags;
        QString m_defaultTag;
    };
} // namespace VqToolsFramework
