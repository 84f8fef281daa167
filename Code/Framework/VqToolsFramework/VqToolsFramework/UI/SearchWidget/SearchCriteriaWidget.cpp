/*
 * Lets the user build a search filter out of chips and reports it through SearchCriteriaChanged. A
 * typed line is split, its tag completed and checked, and a chip appended; a loaded file replaces
 * all chips at once. The chips in m_criteriaLayout are the sole record of the criteria, so
 * collecting, saving and showing the controls each walk that layout through ForEachCriteria.
 * Changes follow one order: alter the chips, call UpdateControls, then CollectAndEmitCriteria
 * once. m_suppressCriteriaChanged keeps the toggle button and the operator box from answering when
 * code, not the user, sets them.
 */
#include <VqToolsFramework/UI/SearchWidget/SearchCriteriaWidget.h>

#include <VqToolsFramework/UI/SearchWidget/SearchCriteriaButton.h>

#include <VqCore/IO/FileIO.h>
#include <VqCore/IO/SystemFile.h>
#include <VqCore/Utils/WholeFile.h>

#include <VqQtComponents/Components/Widgets/FlowLayout.h>
#include <VqQtComponents/Components/Widgets/MessageBoxes.h>

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QPointer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace VqToolsFramework
{
    namespace
    {
        // The parent owns the button, so callers need not delete it. The object name and the
        // "iconButton" property are there for style sheets and lookups to select on.
        QPushButton* MakeIconButton(QWidget* parent, const char* objectName, const QString& icon, const QString& toolTip)
        {
            auto* button = new QPushButton(parent);
            button->setObjectName(QLatin1String(objectName));
            button->setIcon(QIcon(icon));
            button->setToolTip(toolTip);
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            button->setFixedSize(24, 24);
            button->setProperty("iconButton", QStringLiteral("true"));
            return button;
        }
    } // namespace

    SearchCriteriaWidget::SearchCriteriaWidget(QWidget* parent)
        : QWidget(parent)
    {
        m_mainLayout = new QVBoxLayout(this);
        m_mainLayout->setSizeConstraint(QLayout::SetMinimumSize);
        m_mainLayout->setContentsMargins(0, 0, 0, 0);
        m_mainLayout->setSpacing(3);

        m_filterText = new QLineEdit(this);
        m_filterText->setObjectName(QStringLiteral("filterText"));
        m_filterText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_filterText->setFixedHeight(24);
        m_filterText->setPlaceholderText(tr("Add a search filter..."));

        m_tagMenu = new QMenu(tr("Filter by:"), this);
        // The filter places and sizes the menu at the moment it is shown; see eventFilter.
        m_tagMenu->installEventFilter(this);
        m_tagMenuButton = new QPushButton(this);
        m_tagMenuButton->setObjectName(QStringLiteral("tagMenuButton"));
        m_tagMenuButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_tagMenuButton->setFixedSize(24, 24);
        m_tagMenuButton->setFlat(true);
        m_tagMenuButton->setContentsMargins(0, 0, 0, 0);
        m_tagMenuButton->setToolTip(tr("Set the default filter tag (for when one isn't explicitly specified)."));
        m_tagMenuButton->setMenu(m_tagMenu);

        auto* textRow = new QHBoxLayout();
        textRow->setSizeConstraint(QLayout::SetMinimumSize);
        textRow->setContentsMargins(0, 0, 0, 0);
        textRow->setSpacing(0);
        textRow->addWidget(m_filterText);
        textRow->addWidget(m_tagMenuButton);

        QPushButton* loadButton = MakeIconButton(this, "loadButton", QStringLiteral("UI/Icons/toolbar/libraryLoad.png"), tr("Load a saved filter"));
        m_saveButton = MakeIconButton(this, "saveButton", QStringLiteral("UI/Icons/toolbar/librarySave.png"), tr("Save the current filter"));
        // Nothing to save yet; UpdateControls enables it once a chip exists.
        m_saveButton->setEnabled(false);

        m_topRowLayout = new QHBoxLayout();
        m_topRowLayout->setSpacing(3);
        m_topRowLayout->addLayout(textRow);
        m_topRowLayout->addWidget(loadButton);
        m_topRowLayout->addWidget(m_saveButton);

        m_filterToggleButton = MakeIconButton(this, "filterToggleButton", QStringLiteral("Icons/animation/filter_16.png"), tr("Toggle all filters on/off"));
        m_filterToggleButton->setCheckable(true);
        m_filterToggleButton->setChecked(true);
        m_filterToggleButton->hide();

        m_operatorComboBox = new QComboBox(this);
        m_operatorComboBox->setObjectName(QStringLiteral("operatorComboBox"));
        m_operatorComboBox->setFixedSize(48, 24);
        m_operatorComboBox->addItem(tr("and"));
        m_operatorComboBox->addItem(tr("or"));
        // The entries must stand in the order of FilterOperatorType's values, because index and
        // value are cast into each other here, in OnToggleOperator and in SetOperatorQuietly.
        m_operatorComboBox->setCurrentIndex(static_cast<int>(FilterOperatorType::Or));
        m_operatorComboBox->hide();
        m_operatorComboBox->setToolTip(tr("Set the filter operator.\n\"And\" filters items that match all criteria.\n\"Or\" filters items that many any of the criteria."));

        m_clearButton = MakeIconButton(this, "clearButton", QStringLiteral("Icons/animation/close.png"), tr("Clear all filters"));
        m_clearButton->hide();

        // Made without a parent because adding it to bottomRow below hands it over to that layout.
        m_criteriaLayout = new FlowLayout(nullptr, -1, -1, -1);
        m_criteriaLayout->setAlignment(Qt::AlignLeft);
        m_criteriaLayout->setSpacing(3);
        // The toggle button and the operator box flow in the same layout as the chips, ahead of
        // them, which is why ForEachCriteria has to tell chips from other widgets.
        m_criteriaLayout->addWidget(m_filterToggleButton);
        m_criteriaLayout->addWidget(m_operatorComboBox);

        auto* bottomRow = new QHBoxLayout();
        bottomRow->setSizeConstraint(QLayout::SetMinimumSize);
        bottomRow->setContentsMargins(0, 0, 0, 0);
        bottomRow->addLayout(m_criteriaLayout, 1);
        bottomRow->addWidget(m_clearButton, 0, Qt::AlignRight);

        m_mainLayout->addLayout(m_topRowLayout);
        m_mainLayout->addLayout(bottomRow);

        // Connected last, so that setting the toggle button and the operator box above runs no
        // handler on a half-built widget.
        connect(m_clearButton, &QPushButton::clicked, this, &SearchCriteriaWidget::OnClearClicked);
        connect(m_operatorComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SearchCriteriaWidget::OnToggleOperator);
        connect(m_filterText, &QLineEdit::editingFinished, this, &SearchCriteriaWidget::OnEditingFinished);
        connect(loadButton, &QPushButton::clicked, this, &SearchCriteriaWidget::OnLoadFilterClicked);
        connect(m_saveButton, &QPushButton::clicked, this, &SearchCriteriaWidget::OnSaveFilterClicked);
        connect(m_tagMenu, &QMenu::triggered, this, &SearchCriteriaWidget::OnDefaultTagMenuClicked);
        connect(m_filterToggleButton, &QPushButton::toggled, this, &SearchCriteriaWidget::OnFilterButtonToggled);
    }

    SearchCriteriaWidget::~SearchCriteriaWidget()
    {
        // Closing the window takes the focus from a text box that may hold an unfinished line; its
        // editing-finished must not add a chip to, or emit from, a widget that is being destroyed.
        disconnect(m_filterText, nullptr, this, nullptr);
    }

    // Stores the tags and picks the default. A default missing from the list is put first: "name",
    // "type" with the default "id" become "id", "name", "type". Without a default the first tag
    // serves; with neither, the earlier default stays. The caller's list is not changed.
    void SearchCriteriaWidget::SetAcceptedTags(QStringList& tags, QString defaultTag)
    {
        m_acceptedTags = tags;
        if (!defaultTag.isEmpty())
        {
            if (!m_acceptedTags.contains(defaultTag, Qt::CaseSensitive))
            {
                m_acceptedTags.prepend(defaultTag);
            }
            m_defaultTag = defaultTag;
        }
        else if (!m_acceptedTags.isEmpty())
        {
            m_defaultTag = m_acceptedTags.front();
        }
        UpdatePlaceholder();

        // Clearing also deletes the old actions, which the menu owns, so the tags can be set again
        // at any time without entries piling up.
        m_tagMenu->clear();
        for (const QString& tag : m_acceptedTags)
        {
            QAction* action = m_tagMenu->addAction(QStringLiteral("Create filters by \"") + tag + QStringLiteral("\""));
            action->setData(tag);
            action->setCheckable(true);
            action->setChecked(tag == defaultTag);
        }
    }

    void SearchCriteriaWidget::OnDefaultTagMenuClicked(QAction* action)
    {
        // The tag is read from the action's data, since its caption is a whole sentence around it.
        m_defaultTag = action->data().toString();
        UpdatePlaceholder();
        SelectTextEntryBox();
        for (QAction* entry : m_tagMenu->actions())
        {
            // Every entry is set anew: a click on the entry already checked has just unchecked it,
            // and this checks it again, so exactly one stays marked.
            entry->setChecked(entry == action);
        }
    }

    void SearchCriteriaWidget::UpdatePlaceholder()
    {
        if (!m_defaultTag.isEmpty())
        {
            m_filterText->setPlaceholderText(tr("Add a search filter (default search is '") + m_defaultTag + tr("')..."));
        }
    }

    // Turns the typed line into a chip: split it, fill in the default tag, complete the tag from
    // the accepted ones, then add it.
    void SearchCriteriaWidget::OnEditingFinished()
    {
        // Leaving the box ends the editing too, so an empty line is ordinary and passes without a
        // warning.
        if (m_filterText->text().isEmpty())
        {
            return;
        }
        QString tag;
        QString text;
        SearchCriteriaButton::SplitTagAndText(m_filterText->text(), tag, text);
        if (tag.isEmpty())
        {
            // Filled in before the check below, so the default tag goes through the same matching
            // as a typed one.
            tag = m_defaultTag;
        }
        if (!m_acceptedTags.isEmpty())
        {
            // A typed tag may be shortened, and the first accepted tag that starts with it wins:
            // with "name" and "node" accepted, "n: x" becomes "name: x". The case counts, so "N:
            // x" matches neither and brings the warning.
            const auto accepted = std::find_if(m_acceptedTags.cbegin(), m_acceptedTags.cend(),
                [&tag](const QString& candidate) { return candidate.startsWith(tag, Qt::CaseSensitive); });
            if (accepted == m_acceptedTags.cend())
            {
                // Cleared first: the box takes the focus, and the second editing-finished that brings must find nothing to add.
                m_filterText->clear();
                QString message = tr("This search field accepts the following search tags:");
                for (const QString& candidate : m_acceptedTags)
                {
                    message += tr("\n") + candidate;
                    if (candidate == m_defaultTag)
                    {
                        message += tr(" (default)");
                    }
                }
                // The host may close the widget while the box waits; the box goes with it.
                const QPointer<SearchCriteriaWidget> alive(this);
                VqQtComponents::ShowPlainMessage(QMessageBox::Warning, this, tr("Invalid Search Filter Type"), message, QMessageBox::Ok);
                if (alive)
                {
                    SelectTextEntryBox();
                }
                return;
            }
            tag = *accepted;
        }
        AddSearchCriteria(text, tag);
    }

    // Takes the tag as it is given; completing and checking it is done by OnEditingFinished before
    // the call.
    void SearchCriteriaWidget::AddSearchCriteria(QString text, QString tag)
    {
        // A line such as "name:" has a tag but no text. It adds no chip and stays in the box, so
        // the user can go on typing.
        if (text.isEmpty())
        {
            return;
        }
        AppendCriteria(tag, text);
        m_filterText->clear();
        UpdateControls();
        CollectAndEmitCriteria();
    }

    // Shared by typed and loaded criteria. It neither updates the controls nor emits, so that
    // loading many chips leads to one signal; each caller does both afterwards. The widget is the
    // chip's parent and owns it.
    void SearchCriteriaWidget::AppendCriteria(const QString& tag, const QString& text)
    {
        auto* chip = new SearchCriteriaButton(tag, text, this);
        connect(chip, &SearchCriteriaButton::CloseRequested, this, &SearchCriteriaWidget::RemoveCriteria);
        connect(chip, &SearchCriteriaButton::RequestUpdate, this, &SearchCriteriaWidget::CollectAndEmitCriteria);
        m_criteriaLayout->addWidget(chip);
    }

    void SearchCriteriaWidget::RemoveCriteria(SearchCriteriaButton* criteria)
    {
        RemoveCriteriaWithEmit(criteria, true);
    }

    // With emitChange false the caller owes the signal: removing several chips would otherwise
    // report every stage between the full and the empty list.
    void SearchCriteriaWidget::RemoveCriteriaWithEmit(SearchCriteriaButton* criteria, bool emitChange)
    {
        // The chip lives on until the deferred delete. Cut off here, a late signal from it can
        // neither remove it a second time nor start another collection.
        disconnect(criteria, &SearchCriteriaButton::CloseRequested, this, &SearchCriteriaWidget::RemoveCriteria);
        disconnect(criteria, &SearchCriteriaButton::RequestUpdate, this, &SearchCriteriaWidget::CollectAndEmitCriteria);
        m_criteriaLayout->removeWidget(criteria);
        // The removal may come from the chip's own close button, still inside its click handling,
        // so the chip goes when control returns to the event loop; out of the layout and hidden,
        // it no longer counts or shows.
        criteria->hide();
        criteria->deleteLater();
        // Must come after the chip has left the layout, because HasCriteria counts what is in
        // there; otherwise removing the last chip would leave the controls showing.
        UpdateControls();
        if (emitChange)
        {
            CollectAndEmitCriteria();
        }
    }

    void SearchCriteriaWidget::RemoveAllCriteria()
    {
        // Removing chips during the walk works because ForEachCriteria goes from the end to the
        // front.
        ForEachCriteria([this](SearchCriteriaButton* chip) { RemoveCriteriaWithEmit(chip, false); });
    }

    // Call it after every change to the set of chips. Switched-off chips count too, so the toggle
    // that can bring them back stays in reach.
    void SearchCriteriaWidget::UpdateControls()
    {
        const bool hasCriteria = HasCriteria();
        m_filterToggleButton->setVisible(hasCriteria);
        m_operatorComboBox->setVisible(hasCriteria);
        m_clearButton->setVisible(hasCriteria);
        m_saveButton->setEnabled(hasCriteria);
    }

    // Calls back for each chip, the last one first: chips A, B, C come as C, B, A. Emitted lists
    // and saved filters have this order, and LoadFilter reverses it, so the direction cannot be
    // changed here alone.
    void SearchCriteriaWidget::ForEachCriteria(VQStd::function<void(SearchCriteriaButton*)> callback) const
    {
        const char* const chipClass = SearchCriteriaButton::staticMetaObject.className();
        // Counting down lets the callback take the current chip out of the layout: only higher
        // indices shift, and those are done. Counting up would skip the chip after each one
        // removed.
        for (int index = m_criteriaLayout->count() - 1; index >= 0; --index)
        {
            QWidget* widget = m_criteriaLayout->itemAt(index)->widget();
            // The static cast below rests on this test. Items without a widget are passed over, as
            // are the toggle button and the operator box, and so would be a class derived from the
            // chip, since the class name has to be the same.
            if (widget != nullptr && qstrcmp(widget->metaObject()->className(), chipClass) == 0)
            {
                callback(static_cast<SearchCriteriaButton*>(widget));
            }
        }
    }

    bool SearchCriteriaWidget::HasCriteria() const
    {
        bool found = false;
        ForEachCriteria([&found](SearchCriteriaButton*) { found = true; });
        return found;
    }

    // Gathers the criteria of the enabled chips and sends them with the operator. When no chip is
    // enabled the list goes out empty, which tells listeners that the filter is gone.
    void SearchCriteriaWidget::CollectAndEmitCriteria()
    {
        QStringList criteriaList;
        bool anyEnabled = false;
        ForEachCriteria(
            [&](SearchCriteriaButton* chip)
            {
                if (chip->IsFilterEnabled())
                {
                    criteriaList.append(chip->Criteria());
                    anyEnabled = true;
                }
            });
        // Setting the button emits toggled, and OnFilterButtonToggled would then give every chip
        // the button's state: switching on one chip while the others are off would switch on all
        // of them.
        m_suppressCriteriaChanged = true;
        // The button shows whether at least one chip is on. With one of three on it is checked,
        // and a click on it switches that one off rather than the other two on.
        m_filterToggleButton->setChecked(anyEnabled);
        m_suppressCriteriaChanged = false;
        Q_EMIT SearchCriteriaChanged(criteriaList, m_filterOperator);
    }

    void SearchCriteriaWidget::OnClearClicked()
    {
        m_filterText->clear();
        RemoveAllCriteria();
        // RemoveAllCriteria stays silent, so this single signal reports the empty list.
        CollectAndEmitCriteria();
    }

    // Stores the operator even while signals are suppressed; only the report is left out then.
    void SearchCriteriaWidget::OnToggleOperator(int index)
    {
        m_filterOperator = static_cast<FilterOperatorType>(index);
        if (!m_suppressCriteriaChanged)
        {
            CollectAndEmitCriteria();
        }
    }

    // For LoadFilter, which sets the operator when the old chips are gone and the new ones not yet
    // added: a signal at that point would report an empty filter.
    void SearchCriteriaWidget::SetOperatorQuietly(FilterOperatorType filterOperator)
    {
        m_filterOperator = filterOperator;
        m_suppressCriteriaChanged = true;
        m_operatorComboBox->setCurrentIndex(static_cast<int>(filterOperator));
        m_suppressCriteriaChanged = false;
    }

    void SearchCriteriaWidget::OnFilterButtonToggled()
    {
        if (m_suppressCriteriaChanged)
        {
            return;
        }
        // The button has already changed when toggled arrives, so this is the new state. Setting
        // it on the chips emits nothing, and the one collection below reports them together.
        const bool enabled = m_filterToggleButton->isChecked();
        ForEachCriteria([enabled](SearchCriteriaButton* chip) { chip->SetFilterEnabled(enabled); });
        CollectAndEmitCriteria();
    }

    bool SearchCriteriaWidget::eventFilter(QObject* object, QEvent* event)
    {
        if (object == m_tagMenu && event->type() == QEvent::Show)
        {
            // The menu drops down under the whole text row, as wide as the box and its button together.
            m_tagMenu->move(m_filterText->mapToGlobal(QPoint(0, m_filterText->height())));
            // A box 200 pixels wide with its 24-pixel button gives a menu of 224.
            m_tagMenu->setFixedWidth(m_filterText->width() + m_tagMenuButton->width());
            return true;
        }
        return false;
    }

    bool SearchCriteriaWidget::filterTextHasFocus() const
    {
        return m_filterText->hasFocus();
    }

    void SearchCriteriaWidget::SelectTextEntryBox()
    {
        m_filterText->setFocus(Qt::OtherFocusReason);
        // With the old text selected, typing replaces it.
        m_filterText->selectAll();
    }

    QString SearchCriteriaWidget::FilterFolder() const
    {
        VQ::IO::FileIOBase* fileIO = VQ::IO::FileIOBase::GetInstance();
        char resolved[1024] = {};
        if (fileIO == nullptr || !fileIO->ResolvePath("@user@/filters", resolved, sizeof(resolved)))
        {
            // Without a resolvable user folder the dialog starts where the platform puts it.
            return QString();
        }
        // Creates the folder on first use, so that the dialogs have a place to open in before a
        // filter was ever saved.
        if (!fileIO->Exists(resolved))
        {
            fileIO->CreatePath(resolved);
        }
        return QString::fromUtf8(resolved);
    }

    // Runs the dialog and returns the chosen path, or an empty string when there is nothing to go
    // on with. The load dialog is a child of this widget, the save dialog has no parent.
    QString SearchCriteriaWidget::ChooseFilterFile(bool save)
    {
        // The widget may close while the dialog waits (its panel closed by the host): the load dialog, its
        // child, goes with it (on the stack it would be deleted twice), and a file chosen in the save dialog,
        // which has no parent, is not written for a widget that is gone.
        const QPointer<SearchCriteriaWidget> alive(this);
        const QPointer<QFileDialog> dialog = new QFileDialog(save ? nullptr : this);
        if (save)
        {
            dialog->setWindowTitle(tr("Save Filter"));
            dialog->setWindowFilePath(FilterFolder());
        }
        else
        {
            dialog->setWindowTitle(QStringLiteral("Load Filter"));
            dialog->setDirectory(FilterFolder());
        }
        dialog->setNameFilter(tr("Search Filter Files (*.sff)"));
        dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        if (save)
        {
            dialog->setViewMode(QFileDialog::Detail);
            // A name typed without an ending gets this one: "boxes" becomes "boxes.sff", which the
            // name filter then finds when loading.
            dialog->setDefaultSuffix(QStringLiteral("sff"));
        }
        // Runs an event loop of its own, in which this widget and the dialog may both be
        // destroyed; from here on each is used only after its guarded pointer has been asked.
        const bool accepted = dialog->exec() == QDialog::Accepted;
        const QStringList chosen = dialog ? dialog->selectedFiles() : QStringList();
        delete dialog.data();
        // A cancelled dialog and a widget gone meanwhile both give an empty string. The callers
        // test for just that before they touch a member, so this result is what keeps them off a
        // destroyed widget.
        return alive && accepted && !chosen.isEmpty() ? chosen.front() : QString();
    }

    void SearchCriteriaWidget::OnLoadFilterClicked()
    {
        const QString path = ChooseFilterFile(false);
        if (!path.isEmpty())
        {
            // The temporary byte array behind the pointer lives until the call returns; LoadFilter
            // must not keep the pointer for longer.
            LoadFilter(path.toUtf8().constData());
        }
    }

    void SearchCriteriaWidget::OnSaveFilterClicked()
    {
        const QString path = ChooseFilterFile(true);
        if (!path.isEmpty())
        {
            SaveFilter(path.toUtf8().constData());
        }
    }

    // Writes the operator and every chip, switched-off ones included. Whether a chip was on is not
    // part of Criteria, so all of them come back enabled after a load.
    void SearchCriteriaWidget::SaveFilter(const char* path)
    {
        VQStd::vector<VQStd::string> criteria;
        ForEachCriteria([&criteria](SearchCriteriaButton* chip) { criteria.push_back(chip->Criteria().toUtf8().constData()); });
        const VQStd::string text = WriteSearchFilter(m_filterOperator, criteria);
        // A filter goes only into a folder that is there, and replaces the one saved before only once it is whole: a
        // full disk keeps the filter the user had.
        VQ::Utils::WriteNativeFile(
            std::as_bytes(std::span<const char>(text.data(), text.size())), VQ::IO::PathView(path), VQ::Utils::MissingFolders::Refuse);
    }

    // The present chips are touched only after the file has been read and parsed in full, so a
    // file that fails on the way leaves the filter as it was.
    void SearchCriteriaWidget::LoadFilter(const char* path)
    {
        if (!VQ::IO::SystemFile::Exists(path))
        {
            return;
        }
        // A saved filter holds a line per chip. A file far past that is none the widget wrote, and a buffer of its
        // length may not be had at all: such a file counts as unreadable.
        constexpr VQ::u64 LargestFilterFile = 16u << 20;
        const VQ::u64 length = VQ::IO::SystemFile::Length(path);
        // The limit is 16 * 1048576 = 16777216 bytes, and a file of exactly that length is still
        // read.
        if (length == 0 || length > LargestFilterFile)
        {
            return;
        }
        VQStd::string text(length, '\0');
        // The length was taken before the read, so a file that shrank in between gives fewer bytes
        // and counts as unreadable.
        if (VQ::IO::SystemFile::Read(path, text.data(), length) != length)
        {
            return;
        }
        SearchFilter filter;
        switch (ReadSearchFilter(text, filter))
        {
        // A file that cannot be read is passed over silently; the message below is for one that
        // was read but holds something else.
        case SearchFilterReadResult::Unreadable:
            return;
        case SearchFilterReadResult::NotASearchFilter:
            VqQtComponents::ShowPlainMessage(QMessageBox::Warning, this, tr("Invalid Search Filter File"),
                tr("The filter you have tried to load is invalid.\nIt does not start with a <SearchFilter> tag."));
            return;
        case SearchFilterReadResult::Read:
            break;
        }

        m_filterText->clear();
        RemoveAllCriteria();
        // A file that names no operator leaves the current one in force.
        if (filter.m_operator)
        {
            SetOperatorQuietly(*filter.m_operator);
        }
        bool rejected = false;
        // A saved filter lists the last chip first: appending from the end of the file puts the chips back where
        // they were, so that saving and loading again does not reverse them each time.
        for (auto it = filter.m_criteria.rbegin(); it != filter.m_criteria.rend(); ++it)
        {
            const VQStd::string& criterion = *it;
            QString tag;
            QString criteriaText;
            SearchCriteriaButton::SplitTagAndText(QString::fromUtf8(criterion.data(), static_cast<int>(criterion.size())), tag, criteriaText);
            // The whole tag has to match here: the completion of shortened tags in
            // OnEditingFinished does not apply to files. Without accepted tags every criterion is
            // taken.
            if (m_acceptedTags.isEmpty() || m_acceptedTags.contains(tag, Qt::CaseSensitive))
            {
                AppendCriteria(tag, criteriaText);
            }
            else
            {
                rejected = true;
            }
        }
        if (rejected)
        {
            // The message waits in an event loop of its own, during which the host may close this
            // widget; its members must not be used afterwards unless it is still there.
            const QPointer<SearchCriteriaWidget> alive(this);
            VqQtComponents::ShowPlainMessage(QMessageBox::Warning, this, tr("Incompatible Search Criteria"),
                tr("The filter you have loaded contains tags\nthat are not supported by this window.\nThey have been ignored."));
            if (!alive)
            {
                return;
            }
        }
        // AppendCriteria left both steps to its caller. They run once for the whole file, also
        // when it held no usable criterion, so that the controls hide and listeners learn that the
        // old filter is gone.
        UpdateControls();
        CollectAndEmitCriteria();
    }
} // namespace VqToolsFramework
